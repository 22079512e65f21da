// What a selected id is for the inspector: an element, a text, an instance or a canvas
// item, and which elements a selection of several layers styles.

import type { Component, DesignDocument, ElementNode, InstanceNode, Item, Node, Page, TextNode } from "../../document/model";
import { findItem, isSvgOrInside } from "../editing/queries";

export type SelectionTarget =
  | { kind: "element"; node: ElementNode; parent: ElementNode | null }
  | { kind: "text"; node: TextNode; style: ElementNode | null; parent: ElementNode | null }
  | { kind: "instance"; node: InstanceNode; component: Component | undefined }
  | { kind: "item"; page: Page; index: number; item: Item; component: Component | undefined };

// Conditions and fragments draw no box of their own, so the element around them is the parent that lays a layer out.
function parentElement(doc: DesignDocument, node: Node): ElementNode | null {
  const seen = new Set<string>([node.id]);
  for (let id = node.parentId; id !== null && !seen.has(id); ) {
    seen.add(id);
    const p = doc.nodes.get(id);
    if (!p) return null;
    if (p.kind === "element") return p;
    if (p.kind !== "if" && p.kind !== "fragment") return null;
    id = p.parentId;
  }
  return null;
}

export function selectionTarget(doc: DesignDocument, id: string): SelectionTarget | undefined {
  const node = doc.nodes.get(id);
  if (!node) {
    const found = findItem(doc, id);
    return found && { kind: "item", ...found, component: doc.components.get(found.item.component) };
  }
  switch (node.kind) {
    case "element":
      return { kind: "element", node, parent: parentElement(doc, node) };
    case "text": {
      const style = parentElement(doc, node);
      return { kind: "text", node, style, parent: style && parentElement(doc, style) };
    }
    case "instance":
      return { kind: "instance", node, component: doc.components.get(node.of) };
    default:
      return undefined;
  }
}

/** The element an id styles: the element itself, or the element holding a text. */
function styledElement(doc: DesignDocument, id: string): ElementNode | undefined {
  const node = doc.nodes.get(id);
  if (node?.kind === "element") return node;
  if (node?.kind === "text") return parentElement(doc, node) ?? undefined;
  return undefined;
}

/** The elements of the ids without repeats; ids of other kinds are skipped. */
export function selectedElements(doc: DesignDocument, ids: readonly string[]): ElementNode[] {
  const out = new Map<string, ElementNode>();
  for (const id of ids) {
    const el = styledElement(doc, id);
    if (el) out.set(el.id, el);
  }
  return [...out.values()];
}

/**
 * The elements holding the selected texts, or nothing when some id is not an element with a text child
 * outside vector graphics (a text counts as its element).
 */
export function textGroup(doc: DesignDocument, ids: readonly string[]): ElementNode[] | undefined {
  const out = new Map<string, ElementNode>();
  for (const id of ids) {
    const el = styledElement(doc, id);
    if (!el || isSvgOrInside(doc, el.id)) return undefined;
    if (!el.childIds.some((c) => doc.nodes.get(c)?.kind === "text")) return undefined;
    out.set(el.id, el);
  }
  return out.size > 0 ? [...out.values()] : undefined;
}

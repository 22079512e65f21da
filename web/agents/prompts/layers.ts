// How the prompts find and name a layer: an id is a node of a component or a canvas item
// (a screen), and a screen stands for the root of its component.

import type { DesignDocument, Item, Node, Page } from "../../document/model";

export type FoundLayer =
  | { kind: "node"; node: Node }
  | { kind: "screen"; item: Item; page: Page };

export function findLayer(doc: DesignDocument, id: string): FoundLayer | null {
  const node = doc.nodes.get(id);
  if (node) return { kind: "node", node };
  for (const page of doc.pages) {
    const item = page.items.find((it) => it.id === id);
    if (item) return { kind: "screen", item, page };
  }
  return null;
}

/** The literal `data-name` of an element, else "". */
export function dataName(node: Node): string {
  if (node.kind !== "element") return "";
  const attr = node.attrs.find((a) => a.name === "data-name");
  return attr?.value.kind === "literal" ? String(attr.value.value) : "";
}

/** The name a person gave a layer, or "" when it has none. */
export function givenName(doc: DesignDocument, id: string): string {
  const found = findLayer(doc, id);
  if (!found) return "";
  if (found.kind === "screen") return found.item.name ?? found.item.component;
  if (found.node.kind === "instance") return found.node.of;
  return dataName(found.node);
}

/** A name for every layer: its given name, else what it is. */
export function layerLabel(doc: DesignDocument, id: string): string {
  const name = givenName(doc, id);
  if (name) return name;
  const found = findLayer(doc, id);
  if (found?.kind !== "node") return "Layer";
  const node = found.node;
  if (node.kind === "element") return node.tag;
  if (node.kind === "text") return node.value.trim().slice(0, 40) || "Text";
  return "Layer";
}

/** The node a layer prints from: a screen prints from its component's root. */
export function printedRoot(doc: DesignDocument, id: string): string | null {
  const found = findLayer(doc, id);
  if (!found) return null;
  if (found.kind === "node") return found.node.id;
  return doc.components.get(found.item.component)?.rootId ?? null;
}

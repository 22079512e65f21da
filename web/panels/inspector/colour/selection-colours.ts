// The colours used inside the selection, grouped so that one change rewrites every use.

import { formatHex, formatHex8, parse } from "culori";
import type { ClassEngine, SlotValue, StyleProps } from "../../../document/class-engine";
import type { DesignDocument, ElementNode, Node, NodeId, Operation } from "../../../document/model";
import { colourParts, isTokenRef, type ColourValue } from "../../../session/values";

export type ColourProp = "background" | "colour" | "borderColour" | "outline";
const PROPS: readonly ColourProp[] = ["background", "colour", "borderColour", "outline"];

export interface SelectionColour {
  key: string;
  value: ColourValue;
  uses: { id: NodeId; prop: ColourProp }[];
}

function isVector(doc: DesignDocument, node: ElementNode): boolean {
  for (let at: ElementNode | undefined = node; at; ) {
    if (at.tag === "svg") return true;
    const parent: Node | undefined = at.parentId ? doc.nodes.get(at.parentId) : undefined;
    at = parent?.kind === "element" ? parent : undefined;
  }
  return false;
}

/** Every element under each selected id: a frame's whole tree, a text layer's parent, or the node. */
export function selectionElements(doc: DesignDocument, ids: readonly string[]): ElementNode[] {
  const seen = new Set<NodeId>();
  const out: ElementNode[] = [];
  const walk = (id: NodeId) => {
    const node = doc.nodes.get(id);
    if (!node || seen.has(id)) return;
    seen.add(id);
    if (node.kind === "element") {
      if (!isVector(doc, node)) out.push(node);
      node.childIds.forEach(walk);
    }
  };
  for (const id of ids) {
    const item = doc.pages.flatMap((p) => p.items).find((i) => i.id === id);
    const root = item ? doc.components.get(item.component)?.rootId : undefined;
    const node = doc.nodes.get(id);
    if (root) walk(root);
    else if (node?.kind === "text" && node.parentId) walk(node.parentId);
    else walk(id);
  }
  return out;
}

function colourOf(props: StyleProps, prop: ColourProp): SlotValue | string | { token: string } | undefined {
  return prop === "outline" ? props.outline?.colour : props[prop];
}

/** The group a colour belongs to: a token at an alpha, an sRGB colour as hex, else its text. */
export function colourKey(value: ColourValue): string {
  const { base, alpha } = colourParts(value);
  if (isTokenRef(base)) return `token:${base.token.replace(/^--color-/, "")}/${alpha}`;
  const parsed = typeof value === "string" ? parse(value) : undefined;
  if (parsed && parsed.mode === "rgb") return (parsed.alpha ?? 1) < 1 ? formatHex8(parsed) : formatHex(parsed);
  return String(value).toLowerCase();
}

/** The base colours of the elements, in the order first seen. */
export function selectionColours(elements: readonly ElementNode[], engine: ClassEngine): SelectionColour[] {
  const groups = new Map<string, SelectionColour>();
  for (const element of elements) {
    const props = engine.read(element.className.classes).props;
    for (const prop of PROPS) {
      const raw = colourOf(props, prop);
      if (raw === undefined || typeof raw === "number" || Array.isArray(raw) || (typeof raw === "object" && "raw" in raw)) continue;
      const value: ColourValue = typeof raw === "string" ? raw : { token: raw.token };
      const key = colourKey(value);
      const group = groups.get(key) ?? { key, value, uses: [] };
      group.uses.push({ id: element.id, prop });
      groups.set(key, group);
    }
  }
  return [...groups.values()];
}

/** The colour written into every use of a row; an outline keeps its width, offset and style. */
export function recolourOps(doc: DesignDocument, engine: ClassEngine, uses: SelectionColour["uses"], colour: ColourValue): Operation[] {
  const byElement = new Map<NodeId, ColourProp[]>();
  for (const use of uses) byElement.set(use.id, [...(byElement.get(use.id) ?? []), use.prop]);
  const ops: Operation[] = [];
  for (const [id, props] of byElement) {
    const node = doc.nodes.get(id);
    if (node?.kind !== "element") continue;
    const read = engine.read(node.className.classes).props;
    const write: Record<string, unknown> = {};
    for (const prop of props) write[prop] = prop === "outline" ? { ...read.outline, colour } : colour;
    const classes = engine.write(node.className.classes, write);
    if (classes.length !== node.className.classes.length || classes.some((c, i) => c !== node.className.classes[i]))
      ops.push({ op: "patch", id, set: { className: { ...node.className, classes } } });
  }
  return ops;
}

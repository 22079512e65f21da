// Vector layers are styled by SVG attributes: what a layer's paint attributes are in effect (its own,
// else inherited up to the svg root, else the default) and the patch that changes some of them.

import type { Attr, DesignDocument, ElementNode, Literal, Operation } from "../../../document/model";
import { PRESENTATION_DEFAULTS } from "../../../session/geometry";

/** The paint attributes' defaults are the geometry's presentation defaults. */
export const PAINT_DEFAULTS = PRESENTATION_DEFAULTS;

export type PaintAttribute = keyof typeof PAINT_DEFAULTS;

const elementOf = (doc: DesignDocument, id: string | null): ElementNode | null => {
  const n = id === null ? undefined : doc.nodes.get(id);
  return n?.kind === "element" ? n : null;
};

/** A literal attribute of the element; nothing for props, styles or when absent. */
export function attrOf(node: ElementNode, name: string): Literal | undefined {
  const attr = node.attrs.find((a) => a.name === name);
  return attr?.value.kind === "literal" ? attr.value.value : undefined;
}

/** The svg element the layer belongs to: itself when it is one, else its nearest svg ancestor. */
export function svgRootOf(doc: DesignDocument, node: ElementNode): ElementNode | null {
  for (let at: ElementNode | null = node; at; at = elementOf(doc, at.parentId)) {
    if (at.tag === "svg") return at;
  }
  return null;
}

/** The attribute's value as set on the layer or the nearest ancestor up to the svg root; `opacity` is its own only. */
export function setValue(doc: DesignDocument, node: ElementNode, name: string): Literal | undefined {
  if (name === "opacity") return attrOf(node, name);
  for (let at: ElementNode | null = node; at; at = elementOf(doc, at.parentId)) {
    const own = attrOf(at, name);
    if (own !== undefined) return own;
    if (at.tag === "svg") break;
  }
  return undefined;
}

/** The attribute's effective value: set (own or inherited) or the default. */
export function effectiveValue(doc: DesignDocument, node: ElementNode, name: PaintAttribute): Literal {
  return setValue(doc, node, name) ?? PAINT_DEFAULTS[name];
}

/** The element's attributes with some set (a literal) or removed (undefined), the others kept in order. */
export function withAttrs(node: ElementNode, changes: Readonly<Record<string, Literal | undefined>>): Attr[] {
  const out: Attr[] = [];
  const done = new Set<string>();
  for (const attr of node.attrs) {
    if (!(attr.name in changes)) {
      out.push(attr);
      continue;
    }
    done.add(attr.name);
    const value = changes[attr.name];
    if (value !== undefined) out.push({ name: attr.name, value: { kind: "literal", value } });
  }
  for (const [name, value] of Object.entries(changes)) {
    if (!done.has(name) && value !== undefined) out.push({ name, value: { kind: "literal", value } });
  }
  return out;
}

const sameAttrs = (a: readonly Attr[], b: readonly Attr[]) => JSON.stringify(a) === JSON.stringify(b);

/** The patch setting and removing attributes; none when nothing changes. */
export function attrPatch(node: ElementNode, changes: Readonly<Record<string, Literal | undefined>>): Operation[] {
  const attrs = withAttrs(node, changes);
  return sameAttrs(attrs, node.attrs) ? [] : [{ op: "patch", id: node.id, set: { attrs } }];
}

/** A number attribute read from a literal ("2", 2, "2px"); nothing when it is not a finite number. */
export function numberOf(value: Literal | undefined): number | undefined {
  if (typeof value === "number") return Number.isFinite(value) ? value : undefined;
  if (typeof value !== "string") return undefined;
  const n = Number.parseFloat(value);
  return Number.isFinite(n) ? n : undefined;
}

/** Whether the layers' values of an attribute differ. */
export function differs(doc: DesignDocument, nodes: readonly ElementNode[], read: (doc: DesignDocument, node: ElementNode) => unknown): boolean {
  if (nodes.length < 2) return false;
  const first = JSON.stringify(read(doc, nodes[0]));
  return nodes.slice(1).some((n) => JSON.stringify(read(doc, n)) !== first);
}

/** The text dash field: numbers separated by blanks or commas, all finite and not negative, joined by blanks; else nothing. */
export function parseDashes(text: string): string | undefined {
  const words = text.trim().split(/[\s,]+/).filter((w) => w !== "");
  if (words.length === 0) return undefined;
  const numbers = words.map((w) => (/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(w) ? Number(w) : NaN));
  if (!numbers.every((n) => Number.isFinite(n) && n >= 0)) return undefined;
  return numbers.map(String).join(" ");
}

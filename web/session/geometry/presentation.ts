// Presentation attributes of vector shapes as this system writes them (camel-cased), their defaults, and the
// value a shape shows: its own, else the nearest ancestor's up to its `svg`.
import type { DesignDocument, Literal } from "../../document/model";

export const PRESENTATION_DEFAULTS = {
  fill: "#000000",
  fillRule: "nonzero",
  fillOpacity: 1,
  stroke: "none",
  strokeWidth: 1,
  strokeLinecap: "butt",
  strokeLinejoin: "miter",
  strokeMiterlimit: 4,
  strokeDasharray: "none",
  strokeDashoffset: 0,
  strokeOpacity: 1,
  opacity: 1,
} as const satisfies Record<string, Literal>;

export type PresentationName = keyof typeof PRESENTATION_DEFAULTS;

export const PRESENTATION_NAMES = Object.keys(PRESENTATION_DEFAULTS) as PresentationName[];

export interface ResolvedValue {
  value: Literal;
  /** Whether the shape itself carries it (else an ancestor does, or it is the default). */
  own: boolean;
  /** Whether the shape or an ancestor carries it, rather than it being the default. */
  set: boolean;
}

function literalAttr(doc: DesignDocument, id: string, name: string): Literal | undefined {
  const node = doc.nodes.get(id);
  if (!node || node.kind !== "element") return undefined;
  const attr = node.attrs.find((a) => a.name === name);
  return attr && attr.value.kind === "literal" ? attr.value.value : undefined;
}

export function resolvedPresentation(doc: DesignDocument, id: string, name: PresentationName): ResolvedValue {
  const own = literalAttr(doc, id, name);
  if (own !== undefined) return { value: own, own: true, set: true };
  if (name !== "opacity") {
    let node = doc.nodes.get(id);
    while (node && node.kind === "element" && node.tag !== "svg" && node.parentId !== null) {
      node = doc.nodes.get(node.parentId);
      if (!node || node.kind !== "element") break;
      const value = literalAttr(doc, node.id, name);
      if (value !== undefined) return { value, own: false, set: true };
    }
  }
  return { value: PRESENTATION_DEFAULTS[name], own: false, set: false };
}

export const numericValue = (value: Literal, fallback: number): number => {
  const n = typeof value === "number" ? value : parseFloat(String(value));
  return Number.isFinite(n) ? n : fallback;
};

// Gradient definitions of an svg: `linearGradient` and `radialGradient` elements read as a type, an
// angle and stops, rewritten in place when edited, and created under the root's `defs`.

import type { IdSource } from "../../../document/ids";
import type { Attr, DesignDocument, ElementNode, Literal, Node, Operation } from "../../../document/model";
import { attrOf, numberOf } from "./attrs";

export type SvgGradientType = "linear" | "radial";

export interface SvgStop {
  colour: string;
  opacity: number;
  /** 0–100. */
  at: number;
}

export interface SvgGradient {
  type: SvgGradientType;
  /** Degrees 0–359; 0 for radial. */
  angle: number;
  stops: SvgStop[];
}

export const GRADIENT_TAGS: Readonly<Record<SvgGradientType, string>> = { linear: "linearGradient", radial: "radialGradient" };
const GEOMETRY_ATTRS = ["x1", "y1", "x2", "y2", "cx", "cy", "r", "fx", "fy", "fr", "gradientUnits", "gradientTransform"];

export const gradientTypeOf = (tag: string): SvgGradientType | null =>
  tag === "linearGradient" ? "linear" : tag === "radialGradient" ? "radial" : null;

/** A fraction (× 100) or a percentage, clamped to 0–100; nothing when it is not a number. */
export function percentOf(value: Literal | undefined): number | undefined {
  if (value === undefined) return undefined;
  const text = String(value).trim();
  const n = Number.parseFloat(text);
  if (!Number.isFinite(n)) return undefined;
  const percent = text.endsWith("%") ? n : n * 100;
  return Math.min(100, Math.max(0, percent));
}

const elementsUnder = (doc: DesignDocument, root: ElementNode): ElementNode[] => {
  const out: ElementNode[] = [];
  const walk = (id: string) => {
    const n = doc.nodes.get(id);
    if (n?.kind !== "element") return;
    out.push(n);
    n.childIds.forEach(walk);
  };
  walk(root.id);
  return out;
};

/** The gradient element with this `id` attribute inside the svg; null when none is a gradient. */
export function findGradient(doc: DesignDocument, svg: ElementNode, id: string): ElementNode | null {
  return elementsUnder(doc, svg).find((e) => gradientTypeOf(e.tag) !== null && attrOf(e, "id") === id) ?? null;
}

const childElements = (doc: DesignDocument, node: ElementNode) =>
  node.childIds.map((id) => doc.nodes.get(id)).filter((n): n is ElementNode => n?.kind === "element");

const normalise = (degrees: number) => ((Math.round(degrees) % 360) + 360) % 360;

/** The definition as the gradient editor works on it. */
export function readGradient(doc: DesignDocument, element: ElementNode): SvgGradient {
  const type = gradientTypeOf(element.tag) ?? "linear";
  let angle = 0;
  if (type === "linear") {
    const coordinate = (name: string, fallback: number) => percentOf(attrOf(element, name)) ?? fallback;
    const dx = coordinate("x2", 100) - coordinate("x1", 0);
    const dy = coordinate("y2", 0) - coordinate("y1", 0);
    angle = normalise((Math.atan2(dx, -dy) * 180) / Math.PI);
  }
  const stops = childElements(doc, element)
    .filter((e) => e.tag === "stop")
    .map((stop) => ({
      colour: String(attrOf(stop, "stopColor") ?? "#000000"),
      opacity: numberOf(attrOf(stop, "stopOpacity")) ?? 1,
      at: percentOf(attrOf(stop, "offset")) ?? 0,
    }));
  return { type, angle, stops };
}

const literalAttrs = (values: Record<string, Literal>): Attr[] => Object.entries(values).map(([name, value]) => ({ name, value: { kind: "literal", value } }));

const fixed = (value: number, decimals: number) => Number(value.toFixed(decimals));

/** The linear coordinates of an angle, as fractions of the box. */
export function linearCoordinates(angle: number): Record<string, number> {
  const a = (angle * Math.PI) / 180;
  return {
    x1: fixed(0.5 - Math.sin(a) / 2, 3),
    y1: fixed(0.5 + Math.cos(a) / 2, 3),
    x2: fixed(0.5 + Math.sin(a) / 2, 3),
    y2: fixed(0.5 - Math.cos(a) / 2, 3),
  };
}

const sorted = (stops: readonly SvgStop[]) => [...stops].sort((a, b) => a.at - b.at);

function sameStops(a: readonly SvgStop[], b: readonly SvgStop[]): boolean {
  const x = sorted(a);
  const y = sorted(b);
  return x.length === y.length && x.every((s, i) => s.colour === y[i].colour && s.opacity === y[i].opacity && s.at === y[i].at);
}

function stopNodes(stops: readonly SvgStop[], where: { component: string; parentId: string }, ids: IdSource): ElementNode[] {
  return sorted(stops).map((s) => {
    const attrs = [
      { name: "offset", value: { kind: "literal" as const, value: fixed(s.at / 100, 4) } },
      { name: "stopColor", value: { kind: "literal" as const, value: s.colour } },
    ];
    if (s.opacity < 1) attrs.push({ name: "stopOpacity", value: { kind: "literal", value: fixed(s.opacity, 3) } });
    return { id: ids.next(), kind: "element", tag: "stop", component: where.component, parentId: where.parentId, className: { classes: [], parts: [] }, attrs, childIds: [] };
  });
}

/** The operations that make the element hold `next`; none when nothing differs. */
export function updateGradientOps(doc: DesignDocument, element: ElementNode, next: SvgGradient, ids: IdSource): Operation[] {
  const now = readGradient(doc, element);
  const ops: Operation[] = [];
  if (now.type !== next.type || (next.type === "linear" && now.angle !== normalise(next.angle))) {
    // The old geometry goes whole, so the coordinates are written fresh in their usual order.
    const kept = element.attrs.filter((a) => !GEOMETRY_ATTRS.includes(a.name));
    const coordinates = next.type === "linear" ? literalAttrs(linearCoordinates(next.angle)) : [];
    const tag = GRADIENT_TAGS[next.type];
    ops.push({ op: "patch", id: element.id, set: { attrs: [...kept, ...coordinates], ...(tag !== element.tag ? { tag } : {}) } });
  }
  if (!sameStops(now.stops, next.stops)) {
    const old = childElements(doc, element).filter((e) => e.tag === "stop");
    for (const stop of old) ops.push({ op: "remove", id: stop.id });
    const kept = element.childIds.length - old.length;
    stopNodes(next.stops, { component: element.component, parentId: element.id }, ids).forEach((node, i) => {
      ops.push({ op: "insert", component: element.component, parentId: element.id, index: kept + i, nodes: [node] });
    });
  }
  return ops;
}

/** `gradient`, else `gradient2`, `gradient3`, …: the first no element of the document uses as its `id`. */
export function freeGradientId(doc: DesignDocument): string {
  const used = new Set<string>();
  for (const n of doc.nodes.values()) {
    if (n.kind !== "element") continue;
    const id = attrOf(n, "id");
    if (id !== undefined) used.add(String(id));
  }
  if (!used.has("gradient")) return "gradient";
  for (let i = 2; ; i++) if (!used.has(`gradient${i}`)) return `gradient${i}`;
}

/** A new definition under the svg root's `defs` (made as its first child when missing); gives its id. */
export function createGradientOps(doc: DesignDocument, svg: ElementNode, gradient: SvgGradient, ids: IdSource): { id: string; ops: Operation[] } {
  const id = freeGradientId(doc);
  const component = svg.component;
  const defs = childElements(doc, svg).find((e) => e.tag === "defs");
  const ops: Operation[] = [];
  let parentId: string;
  if (defs) {
    parentId = defs.id;
  } else {
    parentId = ids.next();
    const made: Node = { id: parentId, kind: "element", tag: "defs", component, parentId: svg.id, className: { classes: [], parts: [] }, attrs: [], childIds: [] };
    ops.push({ op: "insert", component, parentId: svg.id, index: 0, nodes: [made] });
  }
  const elementId = ids.next();
  const coordinates = gradient.type === "linear" ? linearCoordinates(gradient.angle) : {};
  const stops = stopNodes(gradient.stops, { component, parentId: elementId }, ids);
  const element: ElementNode = {
    id: elementId, kind: "element", tag: GRADIENT_TAGS[gradient.type], component, parentId,
    className: { classes: [], parts: [] },
    attrs: [{ name: "id", value: { kind: "literal", value: id } }, ...literalAttrs(coordinates)],
    childIds: stops.map((s) => s.id),
  };
  ops.push({ op: "insert", component, parentId, index: defs ? defs.childIds.length : 0, nodes: [element, ...stops] });
  return { id, ops };
}

// SVG shapes as geometry: their outline as path data, and rewriting their attributes under a matrix while
// keeping them native shapes where the matrix allows it.
import type { Attr, ElementNode, Literal } from "../../document/model";
import {
  applyToPoint, determinant, isAxisAligned, isIdentity, multiply, parseTransform, printTransform, type Matrix,
} from "./matrix";
import { formatNumber, mapPoints, parsePath, printPath, type Point } from "./path";

export type ShapeAttrs = Readonly<Record<string, Literal | undefined>>;

/** What a rewrite does to a shape: a new tag when it changes, attributes to set and to remove. */
export interface AttrChange {
  tag?: string;
  set: Record<string, string | number>;
  remove: string[];
}

export const SHAPE_TAGS: ReadonlySet<string> = new Set(["path", "rect", "circle", "ellipse", "line", "polyline", "polygon"]);

/** The attributes that carry a shape's geometry, dropped when it becomes a `path`. */
export const GEOMETRY_ATTRS = ["x", "y", "width", "height", "rx", "ry", "cx", "cy", "r", "x1", "y1", "x2", "y2", "points"] as const;

/** The literal attributes of an element by name; attributes bound to props are left out. */
export function literalAttrs(element: ElementNode): Record<string, Literal> {
  const out: Record<string, Literal> = {};
  for (const a of element.attrs) if (a.value.kind === "literal") out[a.name] = a.value.value;
  return out;
}

/** A plain number (a unit-less length); null for percentages, units and anything else. */
function numberOf(value: Literal | undefined): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string") return null;
  const text = value.trim();
  if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?(px)?$/.test(text)) return null;
  const n = parseFloat(text);
  return Number.isFinite(n) ? n : null;
}

const num = (attrs: ShapeAttrs, name: string, fallback: number | null = 0): number | null =>
  attrs[name] === undefined ? fallback : numberOf(attrs[name]);

export function parsePoints(text: Literal | undefined): Point[] | null {
  if (typeof text !== "string") return null;
  const words = text.trim().split(/[\s,]+/).filter((w) => w !== "");
  const numbers = words.map(Number);
  if (!numbers.every(Number.isFinite)) return null;
  const points: Point[] = [];
  for (let i = 0; i + 1 < numbers.length; i += 2) points.push({ x: numbers[i], y: numbers[i + 1] });
  return points;
}

const printPoints = (points: Point[]): string =>
  points.map((p) => `${formatNumber(p.x, 3)},${formatNumber(p.y, 3)}`).join(" ");

/** The outline of a shape as path data; null for other tags or geometry that cannot be read. */
export function shapeToPathData(tag: string, attrs: ShapeAttrs): string | null {
  switch (tag) {
    case "path":
      return typeof attrs.d === "string" ? attrs.d : null;
    case "rect": {
      const x = num(attrs, "x");
      const y = num(attrs, "y");
      const w = num(attrs, "width", null);
      const h = num(attrs, "height", null);
      if (x === null || y === null || w === null || h === null || w <= 0 || h <= 0) return null;
      // A missing radius takes the other one, as SVG has it; both are limited to half the size.
      const rxRaw = num(attrs, "rx", null);
      const ryRaw = num(attrs, "ry", null);
      const rx = Math.min(Math.max(rxRaw ?? ryRaw ?? 0, 0), w / 2);
      const ry = Math.min(Math.max(ryRaw ?? rxRaw ?? 0, 0), h / 2);
      if (rx === 0 || ry === 0) return `M${x} ${y} L${x + w} ${y} L${x + w} ${y + h} L${x} ${y + h} Z`;
      const arc = (ex: number, ey: number) => `A${rx} ${ry} 0 0 1 ${ex} ${ey}`;
      return [
        `M${x + rx} ${y}`, `L${x + w - rx} ${y}`, arc(x + w, y + ry),
        `L${x + w} ${y + h - ry}`, arc(x + w - rx, y + h),
        `L${x + rx} ${y + h}`, arc(x, y + h - ry),
        `L${x} ${y + ry}`, arc(x + rx, y), "Z",
      ].join(" ");
    }
    case "circle":
    case "ellipse": {
      const cx = num(attrs, "cx");
      const cy = num(attrs, "cy");
      const rx = tag === "circle" ? num(attrs, "r", null) : num(attrs, "rx", null) ?? num(attrs, "ry", null);
      const ry = tag === "circle" ? rx : num(attrs, "ry", null) ?? num(attrs, "rx", null);
      if (cx === null || cy === null || rx === null || ry === null || rx <= 0 || ry <= 0) return null;
      return `M${cx - rx} ${cy} A${rx} ${ry} 0 1 0 ${cx + rx} ${cy} A${rx} ${ry} 0 1 0 ${cx - rx} ${cy} Z`;
    }
    case "line": {
      const [x1, y1, x2, y2] = ["x1", "y1", "x2", "y2"].map((n) => num(attrs, n));
      if (x1 === null || y1 === null || x2 === null || y2 === null) return null;
      return `M${x1} ${y1} L${x2} ${y2}`;
    }
    case "polyline":
    case "polygon": {
      const points = parsePoints(attrs.points);
      if (!points || points.length === 0) return null;
      const d = points.map((p, i) => `${i === 0 ? "M" : "L"}${p.x} ${p.y}`).join(" ");
      return tag === "polygon" ? `${d} Z` : d;
    }
    default:
      return null;
  }
}

const r3 = (v: number) => Number(formatNumber(v, 3));

/** True when the matrix keeps circles circles: equal scales, any rotation or reflection. */
function isSimilarity(m: Matrix): boolean {
  const [a, b, c, d] = m;
  const sx = Math.hypot(a, b);
  const sy = Math.hypot(c, d);
  return sx > 0 && Math.abs(sx - sy) < 1e-9 * Math.max(1, sx) && Math.abs(a * c + b * d) < 1e-9 * Math.max(1, sx * sy);
}

function composed(attrs: ShapeAttrs, m: Matrix): AttrChange {
  const own = parseTransform(typeof attrs.transform === "string" ? attrs.transform : "");
  const next = multiply(m, own);
  if (isIdentity(next)) return { set: {}, remove: attrs.transform === undefined ? [] : ["transform"] };
  return { set: { transform: printTransform(next) }, remove: [] };
}

/** Rewrites a shape's attributes so that it appears transformed by `m` in its parent's coordinates. */
export function applyMatrixToShape(tag: string, attrs: ShapeAttrs, m: Matrix): AttrChange {
  // A shape with its own transform would need the matrix conjugated into it; composing is exact and simpler.
  const own = typeof attrs.transform === "string" ? parseTransform(attrs.transform) : null;
  if (own && !isIdentity(own)) return composed(attrs, m);
  const at = (x: number, y: number) => applyToPoint(m, { x, y });
  const aligned = isAxisAligned(m);
  const sx = Math.abs(m[0]);
  const sy = Math.abs(m[3]);
  switch (tag) {
    case "rect": {
      const x = num(attrs, "x");
      const y = num(attrs, "y");
      const w = num(attrs, "width", null);
      const h = num(attrs, "height", null);
      const rx = num(attrs, "rx", null);
      const ry = num(attrs, "ry", null);
      if (!aligned || x === null || y === null || w === null || h === null) break;
      if ((attrs.rx !== undefined && rx === null) || (attrs.ry !== undefined && ry === null)) break;
      const set: Record<string, number> = {
        x: r3(m[0] < 0 ? m[0] * (x + w) + m[4] : m[0] * x + m[4]),
        y: r3(m[3] < 0 ? m[3] * (y + h) + m[5] : m[3] * y + m[5]),
        width: r3(w * sx),
        height: r3(h * sy),
      };
      if (rx !== null) set.rx = r3(rx * sx);
      if (ry !== null) set.ry = r3(ry * sy);
      return { set, remove: [] };
    }
    case "circle": {
      const cx = num(attrs, "cx");
      const cy = num(attrs, "cy");
      const r = num(attrs, "r", null);
      if (cx === null || cy === null || r === null) break;
      const c = at(cx, cy);
      if (isSimilarity(m)) return { set: { cx: r3(c.x), cy: r3(c.y), r: r3(r * Math.sqrt(Math.abs(determinant(m)))) }, remove: [] };
      if (aligned) return { tag: "ellipse", set: { cx: r3(c.x), cy: r3(c.y), rx: r3(r * sx), ry: r3(r * sy) }, remove: ["r"] };
      break;
    }
    case "ellipse": {
      const cx = num(attrs, "cx");
      const cy = num(attrs, "cy");
      const rx = num(attrs, "rx", null);
      const ry = num(attrs, "ry", null);
      if (!aligned || cx === null || cy === null || rx === null || ry === null) break;
      const c = at(cx, cy);
      return { set: { cx: r3(c.x), cy: r3(c.y), rx: r3(rx * sx), ry: r3(ry * sy) }, remove: [] };
    }
    case "line": {
      const [x1, y1, x2, y2] = ["x1", "y1", "x2", "y2"].map((n) => num(attrs, n));
      if (x1 === null || y1 === null || x2 === null || y2 === null) break;
      const p = at(x1, y1);
      const q = at(x2, y2);
      return { set: { x1: r3(p.x), y1: r3(p.y), x2: r3(q.x), y2: r3(q.y) }, remove: [] };
    }
    case "polyline":
    case "polygon": {
      const points = parsePoints(attrs.points);
      if (!points) break;
      return { set: { points: printPoints(points.map((p) => at(p.x, p.y))) }, remove: [] };
    }
    default:
      break;
  }
  return composed(attrs, m);
}

/** The shape's geometry moved through `m` as a `path`: its data transformed, its shape attributes dropped. */
export function shapeAsTransformedPath(tag: string, attrs: ShapeAttrs, m: Matrix): AttrChange | null {
  const d = shapeToPathData(tag, attrs);
  if (d === null) return null;
  const data = printPath(mapPoints(parsePath(d), (p) => applyToPoint(m, p)), 3);
  return { tag: tag === "path" ? undefined : "path", set: { d: data }, remove: GEOMETRY_ATTRS.filter((n) => attrs[n] !== undefined) };
}

/** The element's attributes after a change: removed ones dropped, set ones replaced in place or appended. */
export function changedAttrs(attrs: readonly Attr[], change: AttrChange): Attr[] {
  const remove = new Set(change.remove);
  const out: Attr[] = [];
  const seen = new Set<string>();
  for (const a of attrs) {
    if (remove.has(a.name) && !(a.name in change.set)) continue;
    if (a.name in change.set) {
      out.push({ name: a.name, value: { kind: "literal", value: change.set[a.name] } });
      seen.add(a.name);
    } else out.push(a);
  }
  for (const [name, value] of Object.entries(change.set)) if (!seen.has(name)) out.push({ name, value: { kind: "literal", value } });
  return out;
}

// The path model shared by every vector feature: reading SVG path data into anchors with handles,
// printing it back, and the few measures (bounds, segment cubics) that tools and overlays need.
import svgpath from "svgpath";
import type { Point, Rect } from "../canvas/viewport";

export type { Point, Rect } from "../canvas/viewport";

/** An anchor with absolute handle points; a null handle is a straight join on that side. */
export interface Anchor {
  x: number;
  y: number;
  in: Point | null;
  out: Point | null;
}

export interface Subpath {
  closed: boolean;
  anchors: Anchor[];
}

export type Path = Subpath[];

export interface AnchorRef {
  subpath: number;
  index: number;
}

/** A cubic as [start, first control, second control, end]. */
export type Cubic = [Point, Point, Point, Point];

const SAME = 1e-6;

const near = (a: Point, b: Point): boolean => Math.abs(a.x - b.x) <= SAME && Math.abs(a.y - b.y) <= SAME;

/** A handle that sits on its anchor draws nothing, so it is kept as a straight join. */
function handle(at: Point, anchor: Point): Point | null {
  return near(at, anchor) ? null : { x: at.x, y: at.y };
}

/** Reads path data; broken data yields what came before the fault (as a browser draws it), never throws. */
export function parsePath(d: string | null | undefined): Path {
  if (typeof d !== "string" || d.trim() === "") return [];
  let segments: (string | number)[][];
  try {
    segments = svgpath(d).abs().unarc().unshort().segments as (string | number)[][];
  } catch {
    return [];
  }
  const path: Path = [];
  let current: Subpath | null = null;
  let start: Point = { x: 0, y: 0 };
  let last: Point = { x: 0, y: 0 };
  const open = (): Subpath => {
    if (!current) {
      current = { closed: false, anchors: [{ x: start.x, y: start.y, in: null, out: null }] };
      path.push(current);
    }
    return current;
  };
  const lastAnchor = (sub: Subpath): Anchor => sub.anchors[sub.anchors.length - 1];
  for (const seg of segments) {
    const cmd = seg[0] as string;
    const n = seg.slice(1) as number[];
    if (!n.every(Number.isFinite)) break;
    switch (cmd) {
      case "M":
        start = { x: n[0], y: n[1] };
        last = start;
        current = { closed: false, anchors: [{ x: n[0], y: n[1], in: null, out: null }] };
        path.push(current);
        break;
      case "L":
      case "H":
      case "V": {
        const sub = open();
        const p = cmd === "L" ? { x: n[0], y: n[1] } : cmd === "H" ? { x: n[0], y: last.y } : { x: last.x, y: n[0] };
        sub.anchors.push({ x: p.x, y: p.y, in: null, out: null });
        last = p;
        break;
      }
      case "C":
      case "Q": {
        const sub = open();
        const prev = lastAnchor(sub);
        let c1: Point;
        let c2: Point;
        const end = cmd === "C" ? { x: n[4], y: n[5] } : { x: n[2], y: n[3] };
        if (cmd === "C") {
          c1 = { x: n[0], y: n[1] };
          c2 = { x: n[2], y: n[3] };
        } else {
          const q = { x: n[0], y: n[1] };
          c1 = { x: prev.x + (2 / 3) * (q.x - prev.x), y: prev.y + (2 / 3) * (q.y - prev.y) };
          c2 = { x: end.x + (2 / 3) * (q.x - end.x), y: end.y + (2 / 3) * (q.y - end.y) };
        }
        prev.out = handle(c1, prev);
        sub.anchors.push({ x: end.x, y: end.y, in: handle(c2, end), out: null });
        last = end;
        break;
      }
      case "Z": {
        const sub = current as Subpath | null;
        if (sub) {
          const first = sub.anchors[0];
          const end = lastAnchor(sub);
          if (sub.anchors.length > 1 && near(first, end)) {
            sub.anchors.pop();
            first.in = end.in;
          }
          sub.closed = true;
        }
        current = null;
        last = start;
        break;
      }
      default:
        break;
    }
  }
  return path.filter((sub) => sub.anchors.length > 0);
}

/** Rounds to `decimals`, drops trailing zeros and never prints minus zero. */
export function formatNumber(value: number, decimals: number): string {
  const rounded = Number(value.toFixed(decimals));
  return Object.is(rounded, -0) || rounded === 0 ? "0" : String(rounded);
}

export function printPath(path: Path, decimals = 2): string {
  const num = (v: number) => formatNumber(v, decimals);
  const pt = (p: Point) => `${num(p.x)} ${num(p.y)}`;
  const parts: string[] = [];
  for (const sub of path) {
    const anchors = sub.anchors;
    if (anchors.length === 0) continue;
    parts.push(`M${pt(anchors[0])}`);
    const count = segmentCount(sub);
    for (let i = 0; i < count; i++) {
      const a = anchors[i];
      const b = anchors[(i + 1) % anchors.length];
      if (!a.out && !b.in) {
        if (sub.closed && i === anchors.length - 1) continue;
        parts.push(`L${pt(b)}`);
      } else {
        parts.push(`C${pt(a.out ?? a)} ${pt(b.in ?? b)} ${pt(b)}`);
      }
    }
    if (sub.closed) parts.push("Z");
  }
  return parts.join(" ");
}

export function segmentCount(sub: Subpath): number {
  const n = sub.anchors.length;
  if (n < 2) return 0;
  return sub.closed ? n : n - 1;
}

/** Segment i joins anchor i to the next one (a closed subpath's last segment returns to the first). */
export function segmentCubic(sub: Subpath, i: number): Cubic {
  const a = sub.anchors[i];
  const b = sub.anchors[(i + 1) % sub.anchors.length];
  const p = (q: Point): Point => ({ x: q.x, y: q.y });
  return [p(a), p(a.out ?? a), p(b.in ?? b), p(b)];
}

export function isStraight(sub: Subpath, i: number): boolean {
  const a = sub.anchors[i];
  const b = sub.anchors[(i + 1) % sub.anchors.length];
  return !a.out && !b.in;
}

export function mapPoints(path: Path, fn: (p: Point) => Point): Path {
  const map = (p: Point | null) => (p ? fn({ x: p.x, y: p.y }) : null);
  return path.map((sub) => ({
    closed: sub.closed,
    anchors: sub.anchors.map((a) => {
      const at = fn({ x: a.x, y: a.y });
      return { x: at.x, y: at.y, in: map(a.in), out: map(a.out) };
    }),
  }));
}

export function translatePath(path: Path, dx: number, dy: number): Path {
  return mapPoints(path, (p) => ({ x: p.x + dx, y: p.y + dy }));
}

export function cubicPoint(c: Cubic, t: number): Point {
  const u = 1 - t;
  const w0 = u * u * u;
  const w1 = 3 * u * u * t;
  const w2 = 3 * u * t * t;
  const w3 = t * t * t;
  return {
    x: w0 * c[0].x + w1 * c[1].x + w2 * c[2].x + w3 * c[3].x,
    y: w0 * c[0].y + w1 * c[1].y + w2 * c[2].y + w3 * c[3].y,
  };
}

/** Parameters in (0, 1) where one coordinate of the cubic has a zero derivative. */
function extremaOf(p0: number, p1: number, p2: number, p3: number): number[] {
  // The derivative is 3(a t² + b t + c).
  const a = -p0 + 3 * p1 - 3 * p2 + p3;
  const b = 2 * (p0 - 2 * p1 + p2);
  const c = p1 - p0;
  const roots: number[] = [];
  if (Math.abs(a) < 1e-12) {
    if (Math.abs(b) > 1e-12) roots.push(-c / b);
  } else {
    const disc = b * b - 4 * a * c;
    if (disc >= 0) {
      const s = Math.sqrt(disc);
      roots.push((-b + s) / (2 * a), (-b - s) / (2 * a));
    }
  }
  return roots.filter((t) => t > 0 && t < 1);
}

/** The tight box of the anchors and every cubic's extrema; null for an empty path. */
export function pathBounds(path: Path): Rect | null {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const add = (p: Point) => {
    minX = Math.min(minX, p.x);
    minY = Math.min(minY, p.y);
    maxX = Math.max(maxX, p.x);
    maxY = Math.max(maxY, p.y);
  };
  for (const sub of path) {
    sub.anchors.forEach(add);
    const count = segmentCount(sub);
    for (let i = 0; i < count; i++) {
      if (isStraight(sub, i)) continue;
      const c = segmentCubic(sub, i);
      for (const t of [...extremaOf(c[0].x, c[1].x, c[2].x, c[3].x), ...extremaOf(c[0].y, c[1].y, c[2].y, c[3].y)]) {
        add(cubicPoint(c, t));
      }
    }
  }
  if (minX === Infinity) return null;
  return { x: minX, y: minY, width: maxX - minX, height: maxY - minY };
}

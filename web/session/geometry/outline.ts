// This system's own stroke outliner: a polyline offsetter with joins, caps and dashes. paper.js only flattens
// curves before and unites the rings after (in boolean.ts).
import type { Point } from "./path";

export type LineCap = "butt" | "round" | "square";
export type LineJoin = "miter" | "round" | "bevel";

export interface StrokeParams {
  width: number;
  cap?: LineCap;
  join?: LineJoin;
  miterLimit?: number;
  /** Dash lengths; empty for none. */
  dash?: readonly number[];
  dashOffset?: number;
}

export interface Polyline {
  closed: boolean;
  points: Point[];
}

const ARC_STEP = Math.PI / 12;
const NEVER_CUT = 0.3;
const MERGE = 1e-9;
const STRAIGHT = 1e-6;

export const flatteningTolerance = (width: number) => Math.max(width / 40, 0.01);

const sub = (a: Point, b: Point): Point => ({ x: a.x - b.x, y: a.y - b.y });
const add = (a: Point, b: Point): Point => ({ x: a.x + b.x, y: a.y + b.y });
const scale = (a: Point, s: number): Point => ({ x: a.x * s, y: a.y * s });
const length = (a: Point) => Math.hypot(a.x, a.y);
const unit = (a: Point): Point => scale(a, 1 / length(a));
/** The left normal of a unit direction. */
const normal = (d: Point): Point => ({ x: -d.y, y: d.x });

/** The stretches of the polyline where the dash is on, or the polyline whole when the pattern draws it so. */
export function dashPolyline(line: Polyline, dash: readonly number[] = [], offset = 0): Polyline[] {
  let lengths = dash.filter((v) => Number.isFinite(v) && v >= 0);
  const total = lengths.reduce((s, v) => s + v, 0);
  if (lengths.length === 0 || !(total > 0)) return [line];
  if (lengths.length % 2 === 1) lengths = [...lengths, ...lengths];
  const period = lengths.reduce((s, v) => s + v, 0);
  let phase = ((Number.isFinite(offset) ? offset : 0) % period + period) % period;
  let k = 0;
  while (phase >= lengths[k] && phase > 0) {
    phase -= lengths[k];
    k = (k + 1) % lengths.length;
  }
  let left = lengths[k] - phase;
  const pts = line.closed && line.points.length > 1 ? [...line.points, line.points[0]] : line.points;
  const out: Polyline[] = [];
  let current: Point[] | null = k % 2 === 0 ? [pts[0]] : null;
  // Each step ends a segment or a dash entry; zero-length entries are stepped over, so this bound is never reached
  // by a pattern with a positive period.
  let guard = (pts.length + 1) * (lengths.length + 1) * 1000 + 1e6;
  for (let i = 0; i + 1 < pts.length; i++) {
    let from = pts[i];
    const to = pts[i + 1];
    let rest = length(sub(to, from));
    while (rest > 0) {
      if (--guard < 0) return [line];
      if (left >= rest) {
        left -= rest;
        if (current) current.push(to);
        rest = 0;
      } else {
        const at = add(from, scale(sub(to, from), left / rest));
        rest -= left;
        from = at;
        if (current) {
          current.push(at);
          out.push({ closed: false, points: current });
          current = null;
        } else current = [at];
        k = (k + 1) % lengths.length;
        left = lengths[k];
        // Zero-length entries flip the state at the same place.
        while (left === 0) {
          if (--guard < 0) return [line];
          if (current) {
            out.push({ closed: false, points: current });
            current = null;
          } else current = [at];
          k = (k + 1) % lengths.length;
          left = lengths[k];
        }
      }
    }
  }
  if (current && current.length > 0) out.push({ closed: false, points: current });
  return out;
}

function mergePoints(points: readonly Point[], closed: boolean): Point[] {
  const out: Point[] = [];
  for (const p of points) if (out.length === 0 || length(sub(p, out[out.length - 1])) >= MERGE) out.push(p);
  if (closed && out.length > 1 && length(sub(out[out.length - 1], out[0])) < MERGE) out.pop();
  return out;
}

/** Points on the circle of radius r about c from angle a0 turning by `sweep`, both ends left out. */
function arcBetween(c: Point, r: number, a0: number, sweep: number): Point[] {
  const steps = Math.ceil(Math.abs(sweep) / ARC_STEP - 1e-9);
  const out: Point[] = [];
  for (let i = 1; i < steps; i++) {
    const a = a0 + (sweep * i) / steps;
    out.push({ x: c.x + r * Math.cos(a), y: c.y + r * Math.sin(a) });
  }
  return out;
}

/** The join at p between the unit directions d0 (in) and d1 (out) on side s (1 left, −1 right). */
function join(p: Point, d0: Point, d1: Point, s: number, h: number, stroke: Required<StrokeParams>): Point[] {
  const n0 = scale(normal(d0), s);
  const n1 = scale(normal(d1), s);
  const cross = d0.x * d1.y - d0.y * d1.x;
  const turn = Math.atan2(cross, d0.x * d1.x + d0.y * d1.y);
  const a = add(p, scale(n0, h));
  const b = add(p, scale(n1, h));
  if (Math.abs(turn) < STRAIGHT) return [a];
  if (s * cross > 0) return [a, p, b];
  const miterFactor = 1 / Math.cos(turn / 2);
  if (Math.abs(turn) < NEVER_CUT || (stroke.join === "miter" && miterFactor <= stroke.miterLimit)) {
    return [add(p, scale(add(n0, n1), h / (1 + Math.cos(turn))))];
  }
  if (stroke.join === "round") {
    const a0 = Math.atan2(n0.y, n0.x);
    // The outer side turns the same way as the path.
    return [a, ...arcBetween(p, h, a0, turn), b];
  }
  return [a, b];
}

/** One side of a piece offset by h; an open piece's ends move along their segment's normal. */
function offsetSide(pts: readonly Point[], closed: boolean, s: number, h: number, stroke: Required<StrokeParams>): Point[] {
  const n = pts.length;
  const dir = (i: number) => unit(sub(pts[(i + 1) % n], pts[i]));
  const out: Point[] = [];
  for (let i = 0; i < n; i++) {
    if (!closed && i === 0) out.push(add(pts[0], scale(normal(dir(0)), s * h)));
    else if (!closed && i === n - 1) out.push(add(pts[i], scale(normal(dir(n - 2)), s * h)));
    else out.push(...join(pts[i], dir((i - 1 + n) % n), dir(i), s, h, stroke));
  }
  return out;
}

/** The cap at `end` for a piece leaving along the unit direction d, from the left offset to the right one. */
function cap(end: Point, d: Point, h: number, kind: LineCap): Point[] {
  if (kind === "butt") return [];
  const n = normal(d);
  if (kind === "square") {
    const ahead = add(end, scale(d, h));
    return [add(ahead, scale(n, h)), add(ahead, scale(n, -h))];
  }
  // The left normal lies a quarter turn past d, so the half turn back through d reaches the right one.
  return arcBetween(end, h, Math.atan2(n.y, n.x), -Math.PI);
}

/** The rings that outline one piece. */
export function outlinePiece(piece: Polyline, stroke: Required<StrokeParams>): Point[][] {
  const h = stroke.width / 2;
  const pts = mergePoints(piece.points, piece.closed);
  if (pts.length === 0) return [];
  if (pts.length === 1) {
    if (stroke.cap === "butt") return [];
    const p = pts[0];
    const d = { x: 1, y: 0 };
    const n = normal(d);
    return [[add(p, scale(n, h)), ...cap(p, d, h, stroke.cap), add(p, scale(n, -h)), ...cap(p, scale(d, -1), h, stroke.cap)]];
  }
  if (piece.closed && pts.length > 2) {
    return [offsetSide(pts, true, 1, h, stroke), offsetSide(pts, true, -1, h, stroke).reverse()];
  }
  const left = offsetSide(pts, false, 1, h, stroke);
  const right = offsetSide(pts, false, -1, h, stroke).reverse();
  const n = pts.length;
  const endDir = unit(sub(pts[n - 1], pts[n - 2]));
  const startDir = unit(sub(pts[0], pts[1]));
  return [[...left, ...cap(pts[n - 1], endDir, h, stroke.cap), ...right, ...cap(pts[0], startDir, h, stroke.cap)]];
}

export function withDefaults(stroke: StrokeParams): Required<StrokeParams> {
  return {
    width: stroke.width,
    cap: stroke.cap ?? "butt",
    join: stroke.join ?? "miter",
    miterLimit: stroke.miterLimit ?? 4,
    dash: stroke.dash ?? [],
    dashOffset: stroke.dashOffset ?? 0,
  };
}

/** The raw rings of a stroke over polylines, as path data with 3 decimals; rings of two points or fewer are left out. */
export function strokeRings(lines: readonly Polyline[], stroke: StrokeParams): string[] {
  const full = withDefaults(stroke);
  const rings: string[] = [];
  const f = (v: number) => String(Number(v.toFixed(3)) || 0);
  for (const line of lines) {
    for (const piece of dashPolyline(line, full.dash, full.dashOffset)) {
      for (const ring of outlinePiece(piece, full)) {
        if (ring.length <= 2) continue;
        rings.push(`M${f(ring[0].x)} ${f(ring[0].y)} ${ring.slice(1).map((p) => `L${f(p.x)} ${f(p.y)}`).join(" ")} Z`);
      }
    }
  }
  return rings;
}

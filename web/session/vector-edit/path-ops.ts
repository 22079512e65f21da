// What path editing does to the path model: finding what a press hits (in host pixels
// through the path's matrix), and the edits on anchors and handles. Pure functions over
// fresh copies, so a drag can always restart from the path it began with.

import {
  applyToPoint, cubicPoint, isStraight, segmentCount, segmentCubic, type Anchor, type AnchorRef, type Cubic, type Matrix,
  type Path, type Point, type Rect,
} from "../geometry";

/** Host pixels within which a press hits a handle, an anchor or a segment. */
export const HIT_TOLERANCE = 6;
/** Host pixels around the svg's box where an empty press starts an anchor marquee. */
export const MARQUEE_ZONE = 12;
export const SEGMENT_SAMPLES = 49;
export const SEGMENT_HALVINGS = 24;

export type HandleSide = "in" | "out";

export type PathHit =
  | { kind: "handle"; ref: AnchorRef; side: HandleSide; distance: number }
  | { kind: "anchor"; ref: AnchorRef; distance: number }
  | { kind: "segment"; ref: AnchorRef; t: number; distance: number };

export const sameRef = (a: AnchorRef, b: AnchorRef) => a.subpath === b.subpath && a.index === b.index;
export const hasRef = (refs: readonly AnchorRef[], ref: AnchorRef) => refs.some((r) => sameRef(r, ref));

export function clonePath(path: Path): Path {
  const copy = (p: Point | null) => (p ? { x: p.x, y: p.y } : null);
  return path.map((sub) => ({ closed: sub.closed, anchors: sub.anchors.map((a) => ({ x: a.x, y: a.y, in: copy(a.in), out: copy(a.out) })) }));
}

export function anchorAt(path: Path, ref: AnchorRef): Anchor | undefined {
  return path[ref.subpath]?.anchors[ref.index];
}

/** The references that still name an anchor of the path. */
export const existingRefs = (path: Path, refs: readonly AnchorRef[]) => refs.filter((r) => anchorAt(path, r) !== undefined);

const distance = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);

/** The parameter and distance of the point of a cubic nearest to p: 49 samples, then 24 halvings of the step around the best. */
export function nearestOnCubic(c: Cubic, p: Point): { t: number; distance: number } {
  let best = 0;
  let bestDistance = Infinity;
  for (let i = 0; i < SEGMENT_SAMPLES; i++) {
    const t = i / (SEGMENT_SAMPLES - 1);
    const d = distance(cubicPoint(c, t), p);
    if (d < bestDistance) {
      bestDistance = d;
      best = t;
    }
  }
  let step = 1 / (SEGMENT_SAMPLES - 1);
  for (let i = 0; i < SEGMENT_HALVINGS; i++) {
    step /= 2;
    for (const t of [best - step, best + step]) {
      if (t < 0 || t > 1) continue;
      const d = distance(cubicPoint(c, t), p);
      if (d < bestDistance) {
        bestDistance = d;
        best = t;
      }
    }
  }
  return { t: best, distance: bestDistance };
}

const mapCubic = (m: Matrix, c: Cubic): Cubic => [applyToPoint(m, c[0]), applyToPoint(m, c[1]), applyToPoint(m, c[2]), applyToPoint(m, c[3])];

/**
 * What a press at host point p hits, in this order: a handle of a selected anchor, an anchor, a segment, each
 * the nearest within the tolerance. Later handles and anchors win ties, earlier segments do.
 */
export function hitPath(path: Path, selected: readonly AnchorRef[], m: Matrix, p: Point, tolerance = HIT_TOLERANCE): PathHit | null {
  let handle: PathHit | null = null;
  for (const ref of selected) {
    const a = anchorAt(path, ref);
    if (!a) continue;
    for (const side of ["in", "out"] as const) {
      const h = a[side];
      if (!h) continue;
      const d = distance(applyToPoint(m, h), p);
      if (d <= tolerance && (!handle || d <= handle.distance)) handle = { kind: "handle", ref, side, distance: d };
    }
  }
  if (handle) return handle;
  let anchor: PathHit | null = null;
  path.forEach((sub, s) => sub.anchors.forEach((a, i) => {
    const d = distance(applyToPoint(m, a), p);
    if (d <= tolerance && (!anchor || d <= anchor.distance)) anchor = { kind: "anchor", ref: { subpath: s, index: i }, distance: d };
  }));
  if (anchor) return anchor;
  return hitSegment(path, m, p, tolerance);
}

export function hitSegment(path: Path, m: Matrix, p: Point, tolerance = HIT_TOLERANCE): PathHit | null {
  let segment: PathHit | null = null;
  path.forEach((sub, s) => {
    for (let i = 0; i < segmentCount(sub); i++) {
      const near = nearestOnCubic(mapCubic(m, segmentCubic(sub, i)), p);
      if (near.distance <= tolerance && (!segment || near.distance < segment.distance)) {
        segment = { kind: "segment", ref: { subpath: s, index: i }, t: near.t, distance: near.distance };
      }
    }
  });
  return segment;
}

/** The anchor under a host point (the later one on equal distances). */
export function anchorUnder(path: Path, m: Matrix, p: Point, tolerance = HIT_TOLERANCE): AnchorRef | null {
  const hit = hitPath(path, [], m, p, tolerance);
  return hit?.kind === "anchor" ? hit.ref : null;
}

const lerp = (a: Point, b: Point, t: number): Point => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });

/** Inserts an anchor on segment `ref.index` at t: a corner on a straight segment, else a de Casteljau split. */
export function insertAnchor(path: Path, ref: AnchorRef, t: number): { path: Path; ref: AnchorRef } {
  const next = clonePath(path);
  const sub = next[ref.subpath];
  const i = ref.index;
  const j = (i + 1) % sub.anchors.length;
  const a = sub.anchors[i];
  const b = sub.anchors[j];
  let added: Anchor;
  if (isStraight(sub, i)) {
    added = { ...lerp(a, b, t), in: null, out: null };
  } else {
    const [p0, p1, p2, p3] = segmentCubic(sub, i);
    const p01 = lerp(p0, p1, t);
    const p12 = lerp(p1, p2, t);
    const p23 = lerp(p2, p3, t);
    const p012 = lerp(p01, p12, t);
    const p123 = lerp(p12, p23, t);
    const at = lerp(p012, p123, t);
    a.out = a.out ? p01 : null;
    b.in = b.in ? p23 : null;
    added = { x: at.x, y: at.y, in: p012, out: p123 };
  }
  sub.anchors.splice(i + 1, 0, added);
  return { path: next, ref: { subpath: ref.subpath, index: i + 1 } };
}

/**
 * A copy of the path whose named anchors are replaced by `fn`'s result; every other anchor object is shared, so a
 * drag on a long path allocates little and the overlay can tell unchanged stretches by identity.
 */
export function replaceAnchors(path: Path, refs: readonly AnchorRef[], fn: (a: Anchor) => Anchor): Path {
  const next = path.map((sub) => ({ closed: sub.closed, anchors: sub.anchors }));
  const copied = new Set<number>();
  for (const ref of refs) {
    const sub = next[ref.subpath];
    const a = sub?.anchors[ref.index];
    if (!a) continue;
    if (!copied.has(ref.subpath)) {
      sub.anchors = sub.anchors.slice();
      copied.add(ref.subpath);
    }
    sub.anchors[ref.index] = fn(a);
  }
  return next;
}

/** Moves the anchors with their handles by (dx, dy) in path coordinates. */
export function moveAnchors(path: Path, refs: readonly AnchorRef[], dx: number, dy: number): Path {
  const by = (p: Point | null) => (p ? { x: p.x + dx, y: p.y + dy } : null);
  return replaceAnchors(path, refs, (a) => ({ x: a.x + dx, y: a.y + dy, in: by(a.in), out: by(a.out) }));
}

/** Whether both handles are there and point in opposite directions. */
export function isSmooth(a: Anchor): boolean {
  if (!a.in || !a.out) return false;
  const u = { x: a.in.x - a.x, y: a.in.y - a.y };
  const v = { x: a.out.x - a.x, y: a.out.y - a.y };
  const lengths = Math.hypot(u.x, u.y) * Math.hypot(v.x, v.y);
  if (lengths === 0) return false;
  return Math.abs(u.x * v.y - u.y * v.x) <= 0.001 * lengths && u.x * v.x + u.y * v.y < 0;
}

/**
 * Puts one handle at a point; on a smooth anchor, unless `alone`, the opposite handle turns to stay opposite
 * and keeps its length. `smooth` is whether the anchor was smooth when the drag began.
 */
export function moveHandle(path: Path, ref: AnchorRef, side: HandleSide, to: Point, smooth: boolean, alone: boolean): Path {
  return replaceAnchors(path, [ref], (anchor) => {
    const a: Anchor = { ...anchor, [side]: { x: to.x, y: to.y } };
    const other = side === "in" ? "out" : "in";
    const opposite = a[other];
    if (smooth && !alone && opposite) {
      const length = Math.hypot(opposite.x - a.x, opposite.y - a.y);
      const dx = to.x - a.x;
      const dy = to.y - a.y;
      const own = Math.hypot(dx, dy);
      if (own > 0) a[other] = { x: a.x - (dx / own) * length, y: a.y - (dy / own) * length };
    }
    return a;
  });
}

/** A smooth anchor becomes a corner; a corner gets handles along its neighbours' direction, a third of the way to each. */
export function toggleSmooth(path: Path, ref: AnchorRef): Path {
  const next = clonePath(path);
  const sub = next[ref.subpath];
  const a = sub?.anchors[ref.index];
  if (!a) return next;
  if (a.in || a.out) {
    a.in = null;
    a.out = null;
    return next;
  }
  const n = sub.anchors.length;
  const prev = ref.index > 0 ? sub.anchors[ref.index - 1] : sub.closed && n > 1 ? sub.anchors[n - 1] : null;
  const after = ref.index < n - 1 ? sub.anchors[ref.index + 1] : sub.closed && n > 1 ? sub.anchors[0] : null;
  const from = prev ?? a;
  const to = after ?? a;
  const length = Math.hypot(to.x - from.x, to.y - from.y);
  if (length === 0) return next;
  const ux = (to.x - from.x) / length;
  const uy = (to.y - from.y) / length;
  if (prev) {
    const d = Math.hypot(a.x - prev.x, a.y - prev.y) / 3;
    a.in = { x: a.x - ux * d, y: a.y - uy * d };
  }
  if (after) {
    const d = Math.hypot(after.x - a.x, after.y - a.y) / 3;
    a.out = { x: a.x + ux * d, y: a.y + uy * d };
  }
  return next;
}

/** Removes the anchors; subpaths left with fewer than two anchors go too. */
export function deleteAnchors(path: Path, refs: readonly AnchorRef[]): Path {
  return path
    .map((sub, s) => ({ closed: sub.closed, anchors: sub.anchors.filter((_, i) => !hasRef(refs, { subpath: s, index: i })) }))
    .filter((sub) => sub.anchors.length >= 2);
}

/** Applies a matrix to the anchors and their handles. */
export function transformAnchors(path: Path, refs: readonly AnchorRef[], m: Matrix): Path {
  const map = (p: Point | null) => (p ? applyToPoint(m, p) : null);
  return replaceAnchors(path, refs, (a) => ({ ...applyToPoint(m, a), in: map(a.in), out: map(a.out) }));
}

/** The host box of the anchors (without handles); null for none. */
export function anchorsBox(path: Path, refs: readonly AnchorRef[], m: Matrix): Rect | null {
  const points = refs.map((r) => anchorAt(path, r)).filter((a): a is Anchor => a !== undefined).map((a) => applyToPoint(m, a));
  if (points.length === 0) return null;
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  return { x, y, width: Math.max(...xs) - x, height: Math.max(...ys) - y };
}

/** The anchors whose host points lie in a host box. */
export function anchorsIn(path: Path, m: Matrix, box: Rect): AnchorRef[] {
  const refs: AnchorRef[] = [];
  path.forEach((sub, s) => sub.anchors.forEach((a, i) => {
    const p = applyToPoint(m, a);
    if (p.x >= box.x && p.x <= box.x + box.width && p.y >= box.y && p.y <= box.y + box.height) refs.push({ subpath: s, index: i });
  }));
  return refs;
}

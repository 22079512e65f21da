// Snapping and guides while layers are moved or resized: the moving box is pulled onto the
// edges and centres of nearby boxes and onto equal spacing between neighbours, and the result
// says what it aligned with. Pure geometry in canvas units; the gesture measures the boxes once
// and calls these on every move, so nothing here reads the DOM.

import type { Gap, Guide, UiState } from "../canvas/ui-store";
import type { Rect } from "../canvas/viewport";
import type { HandleName } from "../canvas/view/geometry";
import { snappingPreferences, type SnappingPreferences } from "../canvas/view/preferences";
import { createLogger } from "../../shell/log";

const hapticsLog = createLogger("Haptics");

export type Box = Rect;
export type Axis = "x" | "y";
export type Anchor = "start" | "center" | "end";
/** Per axis, the anchors of the moving box that may snap. */
export type AnchorSet = Readonly<Record<Axis, readonly Anchor[]>>;

export interface SnapResult {
  dx: number;
  dy: number;
  guides: Guide[];
  gaps: Gap[];
}

export interface SnapMarks {
  guides: Guide[];
  gaps: Gap[];
}

/** The modifier keys of the pointer event that drives the gesture. */
export type SnapKeys = Pick<MouseEvent, "shiftKey" | "metaKey" | "ctrlKey" | "altKey">;

/** Two positions or two gaps closer than this are the same. */
export const SNAP_TOLERANCE = 0.5;
/** How far the box is pulled, in screen pixels; divided by the scale for canvas units. */
export const SNAP_DISTANCE_PX = 6;
/** The least time between two alignment taps of the trackpad. */
export const HAPTIC_THROTTLE_MS = 80;

const ANCHORS: readonly Anchor[] = ["start", "center", "end"];
export const ALL_ANCHORS: AnchorSet = { x: ANCHORS, y: ANCHORS };
const AXES: readonly Axis[] = ["x", "y"];
// Keeps the inclusive distance test inclusive when the limit itself comes out of a division.
const EPSILON = 1e-9;

interface Interval {
  start: number;
  center: number;
  end: number;
}

const crossOf = (axis: Axis): Axis => (axis === "x" ? "y" : "x");
const lo = (b: Box, axis: Axis): number => (axis === "x" ? b.x : b.y);
const size = (b: Box, axis: Axis): number => (axis === "x" ? b.width : b.height);
/** Strict overlap of a box's interval on an axis with [start, end). */
const overlapsOn = (t: Box, axis: Axis, start: number, end: number): boolean => lo(t, axis) < end && start < lo(t, axis) + size(t, axis);

function span(box: Box, axis: Axis): Interval {
  const start = axis === "x" ? box.x : box.y;
  const end = start + (axis === "x" ? box.width : box.height);
  return { start, center: (start + end) / 2, end };
}

const overlaps = (a: Interval, b: Interval): boolean => a.start < b.end && b.start < a.end;
const same = (a: number, b: number): boolean => Math.abs(a - b) < SNAP_TOLERANCE;
const isDefaultSet = (anchors: AnchorSet): boolean => AXES.every((axis) => ANCHORS.every((a) => anchors[axis].includes(a)));
/** Anchors of one axis in the fixed order start, centre, end. */
const ordered = (anchors: AnchorSet, axis: Axis): Anchor[] => ANCHORS.filter((a) => anchors[axis].includes(a));

/** The smallest candidate within the distance; on a tie the earlier one. */
function closest(candidates: readonly number[], distance: number): number | null {
  let best: number | null = null;
  for (const c of candidates) {
    if (Math.abs(c) > distance + EPSILON) continue;
    if (best === null || Math.abs(c) < Math.abs(best)) best = c;
  }
  return best;
}

/** One axis of a target list: each target's start and size, its order by start, and its anchors sorted. */
interface AxisIndex {
  lo: Float64Array;
  size: Float64Array;
  /** Target indexes by start; equal starts keep the list's order. */
  byStart: Int32Array;
  /** Every target's start, centre and end, ascending, each with its place `3 × target + anchor`. */
  anchors: Float64Array;
  anchorKey: Int32Array;
}

interface TargetIndex {
  count: number;
  x: AxisIndex;
  y: AxisIndex;
}

function axisIndex(targets: readonly Box[], axis: Axis): AxisIndex {
  const n = targets.length;
  const loA = new Float64Array(n);
  const sizeA = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    loA[i] = lo(targets[i], axis);
    sizeA[i] = size(targets[i], axis);
  }
  const byStart = Int32Array.from({ length: n }, (_, i) => i).sort((a, b) => loA[a] - loA[b] || a - b);
  const keys = Int32Array.from({ length: n * 3 }, (_, k) => k);
  const position = (k: number) => loA[(k / 3) | 0] + (sizeA[(k / 3) | 0] * (k % 3)) / 2;
  const values = Float64Array.from(keys, position);
  keys.sort((a, b) => values[a] - values[b] || a - b);
  return { lo: loA, size: sizeA, byStart, anchors: Float64Array.from(keys, (k) => values[k]), anchorKey: keys };
}

// A gesture measures its targets once and snaps against the same list on every move: the list's index is made
// at its first use and kept while the list lives.
const indexes = new WeakMap<readonly Box[], TargetIndex>();

function indexOf(targets: readonly Box[]): TargetIndex {
  let index = indexes.get(targets);
  if (!index || index.count !== targets.length) {
    index = { count: targets.length, x: axisIndex(targets, "x"), y: axisIndex(targets, "y") };
    indexes.set(targets, index);
  }
  return index;
}

/** The first place in the sorted anchors at or above `value`, less a little so that no rounding drops one. */
function firstAnchorFrom(index: AxisIndex, value: number): number {
  const from = value - 1e-6 * (1 + Math.abs(value));
  let low = 0;
  let high = index.anchors.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (index.anchors[mid] < from) low = mid + 1;
    else high = mid;
  }
  return low;
}

/** The targets (ascending indexes) with a start, centre or end within the tolerance of `at` on the axis. */
function alignedTargets(index: AxisIndex, at: number): number[] {
  const found: number[] = [];
  const until = at + SNAP_TOLERANCE + 1e-6 * (1 + Math.abs(at));
  for (let k = firstAnchorFrom(index, at - SNAP_TOLERANCE); k < index.anchors.length && index.anchors[k] <= until; k++) {
    if (!same(index.anchors[k], at)) continue;
    const t = (index.anchorKey[k] / 3) | 0;
    if (!found.includes(t)) found.push(t);
  }
  return found.sort((a, b) => a - b);
}

interface Spacing {
  before: Interval | null;
  after: Interval | null;
  beforeBox: Box | null;
  afterBox: Box | null;
  /** Spaces between consecutive neighbours, with the two boxes that bound them. */
  gaps: Array<{ size: number; from: Box; to: Box }>;
}

/** Neighbours of the box on one axis: the targets beside it across, not overlapping it along. */
function spacing(box: Box, targets: readonly Box[], axis: Axis): Spacing {
  const cross = crossOf(axis);
  const b = span(box, axis);
  const bc = span(box, cross);
  const index = indexOf(targets);
  const along = index[axis];
  const across = index[cross];
  // The neighbours by their start along the axis (equal starts in list order); the nearest one on each side is
  // the first in list order of the equally near ones.
  const sorted: Box[] = [];
  let before = -1;
  let after = -1;
  let beforeEnd = 0;
  let afterStart = 0;
  for (const i of along.byStart) {
    const start = along.lo[i];
    const end = start + along.size[i];
    const crossStart = across.lo[i];
    if (!(crossStart < bc.end && bc.start < crossStart + across.size[i]) || (start < b.end && b.start < end)) continue;
    sorted.push(targets[i]);
    if (end <= b.start && (before < 0 || end > beforeEnd || (end === beforeEnd && i < before))) {
      before = i;
      beforeEnd = end;
    }
    if (start >= b.end && (after < 0 || start < afterStart || (start === afterStart && i < after))) {
      after = i;
      afterStart = start;
    }
  }
  const beforeBox = before < 0 ? null : targets[before];
  const afterBox = after < 0 ? null : targets[after];
  const gaps: Spacing["gaps"] = [];
  for (let i = 0; i + 1 < sorted.length; i++) {
    const from = sorted[i];
    const to = sorted[i + 1];
    const space = { start: span(from, axis).end, center: 0, end: span(to, axis).start };
    if (space.end - space.start > 0 && !overlaps(space, b)) gaps.push({ size: space.end - space.start, from, to });
  }
  return {
    before: beforeBox && span(beforeBox, axis),
    after: afterBox && span(afterBox, axis),
    beforeBox,
    afterBox,
    gaps,
  };
}

function spacingCandidate(box: Box, targets: readonly Box[], axis: Axis, distance: number): number | null {
  const b = span(box, axis);
  const s = spacing(box, targets, axis);
  const gapBefore = s.before ? b.start - s.before.end : null;
  const gapAfter = s.after ? s.after.start - b.end : null;
  const candidates: number[] = [];
  if (gapBefore !== null && gapAfter !== null) candidates.push((gapAfter - gapBefore) / 2);
  for (const { size } of s.gaps) {
    if (gapBefore !== null) candidates.push(size - gapBefore);
    if (gapAfter !== null) candidates.push(gapAfter - size);
  }
  return closest(candidates, distance);
}

function axisOffset(box: Box, targets: readonly Box[], axis: Axis, distance: number, anchors: AnchorSet): number {
  const own = ordered(anchors, axis);
  if (own.length === 0) return 0;
  const b = span(box, axis);
  const mine = own.map((a) => b[a]);
  // The candidates in their fixed order (target, its start, centre and end, then the box's anchors), kept
  // without a list: this runs on every pointer move. Only the anchors within the distance are looked at; of
  // equally near ones the first in that order wins.
  const limit = distance + EPSILON;
  const index = indexOf(targets)[axis];
  let aligned: number | null = null;
  let alignedOrder = 0;
  mine.forEach((m, j) => {
    const until = m + limit + 1e-6 * (1 + Math.abs(m));
    for (let k = firstAnchorFrom(index, m - limit); k < index.anchors.length && index.anchors[k] <= until; k++) {
      const c = index.anchors[k] - m;
      const a = Math.abs(c);
      if (a > limit) continue;
      const order = index.anchorKey[k] * mine.length + j;
      if (aligned === null || a < Math.abs(aligned) || (a === Math.abs(aligned) && order < alignedOrder)) {
        aligned = c;
        alignedOrder = order;
      }
    }
  });
  // The spacing candidate comes after every alignment one, so alignment wins a tie.
  const spaced = isDefaultSet(anchors) ? spacingCandidate(box, targets, axis, distance) : null;
  return closest([aligned, spaced].filter((c): c is number => c !== null), distance) ?? 0;
}

function guidesFor(box: Box, targets: readonly Box[], anchors: AnchorSet): Guide[] {
  const guides: Guide[] = [];
  for (const axis of AXES) {
    const cross = crossOf(axis);
    const b = span(box, axis);
    const bc = span(box, cross);
    for (const anchor of ordered(anchors, axis)) {
      const at = b[anchor];
      let from = bc.start;
      let to = bc.end;
      let matched = false;
      for (const i of alignedTargets(indexOf(targets)[axis], at)) {
        const t = targets[i];
        from = Math.min(from, lo(t, cross));
        to = Math.max(to, lo(t, cross) + size(t, cross));
        matched = true;
      }
      if (matched && !guides.some((g) => g.axis === axis && g.at === at)) guides.push({ axis, at, from, to });
    }
  }
  return guides;
}

/** The middle of the cross-axis overlap of two boxes. */
function middleAcross(a: Box, b: Box, axis: Axis): number {
  const cross = crossOf(axis);
  const sa = span(a, cross);
  const sb = span(b, cross);
  return (Math.max(sa.start, sb.start) + Math.min(sa.end, sb.end)) / 2;
}

function equalSpacingMarks(box: Box, targets: readonly Box[], axis: Axis): Gap[] {
  const b = span(box, axis);
  const s = spacing(box, targets, axis);
  const markBefore = s.before && s.beforeBox && b.start - s.before.end !== 0
    ? { axis, from: s.before.end, to: b.start, at: middleAcross(s.beforeBox, box, axis), equal: true }
    : null;
  const markAfter = s.after && s.afterBox && s.after.start - b.end !== 0
    ? { axis, from: b.end, to: s.after.start, at: middleAcross(box, s.afterBox, axis), equal: true }
    : null;
  const sizeOf = (m: Gap) => m.to - m.from;
  const marks: Gap[] = [];
  if (markBefore && markAfter && same(sizeOf(markBefore), sizeOf(markAfter))) marks.push(markBefore, markAfter);
  for (const gap of s.gaps) {
    const matching = [markBefore, markAfter].filter((m): m is Gap => m !== null && same(sizeOf(m), gap.size));
    if (matching.length === 0) continue;
    const from = span(gap.from, axis).end;
    marks.push({ axis, from, to: from + gap.size, at: middleAcross(gap.from, gap.to, axis), equal: true }, ...matching);
  }
  return marks;
}

/** One mark per guide: the space to the nearest target on the guide, measured across it. */
function distanceMark(box: Box, targets: readonly Box[], guide: Guide): Gap | null {
  const axis = crossOf(guide.axis);
  const b = span(box, axis);
  let best: Gap | null = null;
  for (const i of alignedTargets(indexOf(targets)[guide.axis], guide.at)) {
    const t = targets[i];
    const s = span(t, axis);
    if (overlapsOn(t, axis, b.start, b.end)) continue;
    const [from, to] = s.start >= b.end ? [b.end, s.start] : [s.end, b.start];
    if (to - from > 0 && (best === null || to - from < best.to - best.from)) best = { axis, from, to, at: guide.at, equal: false };
  }
  return best;
}

/** Drops repeated marks (same axis and span), keeping the first place and preferring an equal-gap mark. */
export function dedupeGaps(marks: readonly Gap[]): Gap[] {
  const out: Gap[] = [];
  for (const mark of marks) {
    const at = out.findIndex((m) => m.axis === mark.axis && m.from === mark.from && m.to === mark.to);
    if (at < 0) out.push(mark);
    else if (mark.equal && !out[at].equal) out[at] = mark;
  }
  return out;
}

/** The guides and gap marks for a box where it now is. */
export function snapMarks(box: Box, targets: readonly Box[], anchors: AnchorSet = ALL_ANCHORS): SnapMarks {
  const guides = guidesFor(box, targets, anchors);
  const marks = [...equalSpacingMarks(box, targets, "x"), ...equalSpacingMarks(box, targets, "y")];
  for (const guide of guides) {
    const mark = distanceMark(box, targets, guide);
    if (mark) marks.push(mark);
  }
  return { guides, gaps: dedupeGaps(marks) };
}

/** Pulls a box onto the targets within `distance` (canvas units) and says what it aligned with. */
export function snapBox(box: Box, targets: readonly Box[], distance: number, anchors: AnchorSet = ALL_ANCHORS): SnapResult {
  const dx = axisOffset(box, targets, "x", distance, anchors);
  const dy = axisOffset(box, targets, "y", distance, anchors);
  return { dx, dy, ...snapMarks({ ...box, x: box.x + dx, y: box.y + dy }, targets, anchors) };
}

/** Each edge on the nearest whole unit, never thinner than one unit. */
export function roundBoxToPixels(box: Box): Box {
  const x = Math.round(box.x);
  const y = Math.round(box.y);
  return {
    x,
    y,
    width: Math.max(1, Math.round(box.x + box.width) - x),
    height: Math.max(1, Math.round(box.y + box.height) - y),
  };
}

/** The stored snapping flags as they are now; both on unless the user turned them off. */
export function currentSnapping(): SnappingPreferences {
  return snappingPreferences().getState();
}
export const snapToObjects = (): boolean => currentSnapping().objects;
export const snapToPixelGrid = (): boolean => currentSnapping().pixelGrid;

/** Whole-pixel snapping only helps where a design pixel covers at least one screen pixel. */
const pixelsInForce = (prefs: SnappingPreferences, scale: number): boolean => prefs.pixelGrid && scale >= 1;

export interface SnappedMove {
  delta: { x: number; y: number };
  marks: SnapMarks;
}

/**
 * The offset a dragged box really moves by, from the raw offset since the gesture started:
 * Shift keeps one axis, Command or Control turns snapping to layers off (not pixel rounding).
 */
export function snapMove(
  keys: SnapKeys, dx: number, dy: number, start: Box, targets: readonly Box[], scale: number,
  prefs: SnappingPreferences = currentSnapping(),
): SnappedMove {
  const free = { x: true, y: true };
  if (keys.shiftKey) {
    if (Math.abs(dx) >= Math.abs(dy)) free.y = false;
    else free.x = false;
  }
  let x = free.x ? dx : 0;
  let y = free.y ? dy : 0;
  let marks: SnapMarks = { guides: [], gaps: [] };
  if (prefs.objects && targets.length > 0 && !keys.metaKey && !keys.ctrlKey) {
    const r = snapBox({ ...start, x: start.x + x, y: start.y + y }, targets, SNAP_DISTANCE_PX / scale);
    if (free.x) x += r.dx;
    if (free.y) y += r.dy;
    // With one axis held the box does not go where the snap put it on that axis; show what it aligns with.
    marks = free.x && free.y ? { guides: r.guides, gaps: r.gaps } : snapMarks({ ...start, x: start.x + x, y: start.y + y }, targets);
  }
  if (pixelsInForce(prefs, scale)) {
    if (free.x) x = Math.round(start.x + x) - start.x;
    if (free.y) y = Math.round(start.y + y) - start.y;
  }
  return { delta: { x, y }, marks };
}

/** A resize handle: the edges it drags, as compass letters ("n", "se", …), as the overlays name them. */
export type ResizeHandle = HandleName;

/** Only the dragged edges may snap; an axis the handle does not touch snaps nothing. */
export function handleAnchors(handle: ResizeHandle): AnchorSet {
  return {
    x: handle.includes("w") ? ["start"] : handle.includes("e") ? ["end"] : [],
    y: handle.includes("n") ? ["start"] : handle.includes("s") ? ["end"] : [],
  };
}

export interface SnappedResize {
  box: Box;
  marks: SnapMarks;
}

/**
 * Snaps the dragged edges of a box the resize rule produced. Shift (aspect ratio), Command and
 * Control turn snapping to layers off; Alt moves the opposite edge the other way as well.
 */
export function snapResize(
  keys: SnapKeys, box: Box, handle: ResizeHandle, targets: readonly Box[], scale: number,
  prefs: SnappingPreferences = currentSnapping(),
): SnappedResize {
  let next = { ...box };
  let marks: SnapMarks = { guides: [], gaps: [] };
  if (prefs.objects && targets.length > 0 && !keys.shiftKey && !keys.metaKey && !keys.ctrlKey) {
    const anchors = handleAnchors(handle);
    const r = snapBox(box, targets, SNAP_DISTANCE_PX / scale, anchors);
    const twice = keys.altKey ? 2 : 1;
    if (handle.includes("w")) {
      next.x += r.dx;
      next.width -= r.dx * twice;
    } else if (handle.includes("e")) {
      next.width += r.dx * twice;
      if (keys.altKey) next.x -= r.dx;
    }
    if (handle.includes("n")) {
      next.y += r.dy;
      next.height -= r.dy * twice;
    } else if (handle.includes("s")) {
      next.height += r.dy * twice;
      if (keys.altKey) next.y -= r.dy;
    }
    // Marks of the box as resized, not of the box shifted by the snap offset.
    marks = snapMarks(next, targets, anchors);
  }
  if (pixelsInForce(prefs, scale)) next = roundBoxToPixels(next);
  return { box: next, marks };
}

export interface TargetLayer {
  id: string;
  box: Box;
}

/** What a gesture measured at its start, for the targets of its snapping. */
export type TargetScene =
  | {
    /** The first dragged layer is a canvas item: every other item of the page. */
    kind: "item";
    items: readonly TargetLayer[];
    dragged: readonly string[];
  }
  | {
    /** A layer inside an item: its parent's other children, the parent, and the item around them. */
    kind: "layer";
    siblings: readonly TargetLayer[];
    dragged: readonly string[];
    parent: TargetLayer;
    item: TargetLayer | null;
  };

/** The boxes a dragged selection snaps to, in target order (the first of equally near ones wins). */
export function snapTargets(scene: TargetScene): Box[] {
  const dragged = new Set(scene.dragged);
  if (scene.kind === "item") return scene.items.filter((t) => !dragged.has(t.id)).map((t) => t.box);
  const boxes = scene.siblings.filter((t) => !dragged.has(t.id)).map((t) => t.box);
  boxes.push(scene.parent.box);
  if (scene.item && scene.item.id !== scene.parent.id) boxes.push(scene.item.box);
  return boxes;
}

type GuideSource = { getState(): Pick<UiState, "guides">; subscribe(listener: (s: UiState, prev: UiState) => void): () => void };

/**
 * Taps the trackpad when a guide appears that was not there before, at most once per
 * throttle interval. Returns the unsubscribe function.
 */
export function alignmentHaptics(
  ui: GuideSource, tap: () => Promise<unknown>, now: () => number = () => performance.now(),
): () => void {
  let last = -Infinity;
  return ui.subscribe((state, prev) => {
    if (state.guides === prev.guides) return;
    const known = new Set(prev.guides.map((g) => `${g.axis}:${g.at}`));
    if (!state.guides.some((g) => !known.has(`${g.axis}:${g.at}`))) return;
    const t = now();
    if (t - last < HAPTIC_THROTTLE_MS) return;
    last = t;
    tap().catch((error: unknown) => hapticsLog.warn("Could not tap the trackpad:", error));
  });
}

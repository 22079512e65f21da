// The arithmetic of the canvas overlays: where handles, labels, measurement lines,
// strips and grids go, in host pixels. Nothing here touches the DOM.

import type { Rect } from "../viewport";
import type { UiState } from "../ui-store";

export const LABEL_HEIGHT = 16;
export const LABEL_GAP = 4;
/** Frames narrower than this on screen get no label. */
export const LABEL_MIN_WIDTH = 16;
/** The "Stories" button needs a frame at least this wide on screen. */
export const STORIES_MIN_WIDTH = 120;
/** The rename input is at least this wide. */
export const RENAME_MIN_WIDTH = 120;
export const HANDLE_SIZE = 8;
export const BADGE_OFFSET = 8;
export const PIXEL_GRID_FROM_SCALE = 8;
export const DOT_GRID_FROM_SCALE = 6;
/** Square layout grids finer than this on screen are not drawn. */
export const MIN_GRID_STEP = 4;
/** Length of the ticks across the ends of a capped measurement line. */
export const CAP_SIZE = 6;

// ---------------------------------------------------------------------------
// The input layer's cursor

export function inputCursor(state: Pick<UiState, "dragCursor" | "spaceHeld" | "readOnly" | "tool" | "edgeCursor">): string {
  if (state.dragCursor) return state.dragCursor;
  if (state.spaceHeld || state.readOnly || state.tool === "hand") return "grab";
  if (state.tool === "text") return "text";
  if (state.tool === "select") return state.edgeCursor ?? "default";
  return "crosshair";
}

// ---------------------------------------------------------------------------
// Resize handles

export type HandleName = "nw" | "n" | "ne" | "e" | "se" | "s" | "sw" | "w";
export const HANDLE_NAMES: readonly HandleName[] = ["nw", "n", "ne", "e", "se", "s", "sw", "w"];

const HANDLE_CURSORS: Record<HandleName, string> = {
  n: "ns-resize", s: "ns-resize", e: "ew-resize", w: "ew-resize",
  ne: "nesw-resize", sw: "nesw-resize", nw: "nwse-resize", se: "nwse-resize",
};

export interface Handle {
  name: HandleName;
  /** The handle's centre. */
  x: number;
  y: number;
  cursor: string;
}

export function handleCursor(name: HandleName): string {
  return HANDLE_CURSORS[name];
}

export function resizeHandles(box: Rect): Handle[] {
  return HANDLE_NAMES.map((name) => ({
    name,
    x: name.includes("w") ? box.x : name.includes("e") ? box.x + box.width : box.x + box.width / 2,
    y: name.includes("n") ? box.y : name.includes("s") ? box.y + box.height : box.y + box.height / 2,
    cursor: HANDLE_CURSORS[name],
  }));
}

/** Handles show for exactly one selected id, while no text is edited in place and no gesture runs. */
export function handlesShown(state: Pick<UiState, "selection" | "editingText" | "gesture">): boolean {
  return state.selection.length === 1 && state.editingText === null && !state.gesture;
}

// ---------------------------------------------------------------------------
// Size badge

export type TextResize = "auto-width" | "auto-height" | "fixed";

export function sizeBadgeText(box: Rect, scale: number): string {
  return `${Math.round(box.width / scale)} × ${Math.round(box.height / scale)}`;
}

/** The badge's centre top point. */
export function sizeBadgeAnchor(box: Rect): { x: number; y: number } {
  return { x: box.x + box.width / 2, y: box.y + box.height + BADGE_OFFSET };
}

export const TEXT_RESIZE_LABELS: Partial<Record<TextResize, string>> = { "auto-width": "Auto width", "auto-height": "Auto height" };

/** How a text layer sizes itself, from the class engine's reading of its width, height and white space. */
export function textResizeMode(props: { whiteSpace?: unknown; width?: unknown; height?: unknown }): TextResize {
  const w = props.width;
  if (props.whiteSpace === "nowrap" && (w === undefined || w === "fit" || w === "auto")) return "auto-width";
  if (typeof props.height === "number") return "fixed";
  return "auto-height";
}

// ---------------------------------------------------------------------------
// Frame labels

export interface LabelGeometry {
  id: string;
  name: string;
  component: boolean;
  stories: boolean;
  box: Rect;
}

/** The label's own box above its frame, or null when the frame is too narrow for one. */
export function labelBox(frame: Rect): Rect | null {
  if (frame.width < LABEL_MIN_WIDTH) return null;
  return { x: frame.x, y: frame.y - LABEL_GAP - LABEL_HEIGHT, width: frame.width, height: LABEL_HEIGHT };
}

export function storiesButtonShown(label: Pick<LabelGeometry, "stories" | "box">, readOnly: boolean): boolean {
  return label.stories && !readOnly && label.box.width >= STORIES_MIN_WIDTH;
}

/** The words of a frame name as a component name: runs of letters and digits, each capitalised, joined. */
export function frameComponentName(text: string): string {
  const runs = text.match(/[\p{L}\p{N}]+/gu) ?? [];
  const joined = runs.map((r) => r.charAt(0).toUpperCase() + r.slice(1)).join("");
  return /^[A-Z]/.test(joined) ? joined : `Frame${joined}`;
}

// ---------------------------------------------------------------------------
// Measurement lines and distances

export interface MeasureLine {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
  label: number;
  caps?: boolean;
}

const contains = (outer: Rect, inner: Rect) =>
  inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width && inner.y + inner.height <= outer.y + outer.height;

function insideLines(outer: Rect, inner: Rect): Omit<MeasureLine, "label">[] {
  const cx = inner.x + inner.width / 2;
  const cy = inner.y + inner.height / 2;
  return [
    { x1: outer.x, y1: cy, x2: inner.x, y2: cy },
    { x1: inner.x + inner.width, y1: cy, x2: outer.x + outer.width, y2: cy },
    { x1: cx, y1: outer.y, x2: cx, y2: inner.y },
    { x1: cx, y1: inner.y + inner.height, x2: cx, y2: outer.y + outer.height },
  ];
}

/** The middle of the overlap of [a0, a1] and [b0, b1], or null when they do not overlap. */
function overlapMiddle(a0: number, a1: number, b0: number, b1: number): number | null {
  const lo = Math.max(a0, b0);
  const hi = Math.min(a1, b1);
  return lo <= hi ? (lo + hi) / 2 : null;
}

/** The distance lines between the selection union S and a target T, labelled in design pixels. */
export function distanceLines(s: Rect, t: Rect, scale: number): MeasureLine[] {
  let raw: Omit<MeasureLine, "label">[];
  if (contains(t, s)) raw = insideLines(t, s);
  else if (contains(s, t)) raw = insideLines(s, t);
  else {
    const sr = s.x + s.width;
    const sb = s.y + s.height;
    const tr = t.x + t.width;
    const tb = t.y + t.height;
    const level = overlapMiddle(s.y, sb, t.y, tb) ?? s.y + s.height / 2;
    const column = overlapMiddle(s.x, sr, t.x, tr) ?? s.x + s.width / 2;
    raw = [];
    if (sr < t.x) raw.push({ x1: sr, y1: level, x2: t.x, y2: level });
    if (tr < s.x) raw.push({ x1: tr, y1: level, x2: s.x, y2: level });
    if (sb < t.y) raw.push({ x1: column, y1: sb, x2: column, y2: t.y });
    if (tb < s.y) raw.push({ x1: column, y1: tb, x2: column, y2: s.y });
    if (raw.length === 0) raw = insideLines(t, s);
  }
  return raw
    .map((l) => ({ ...l, label: Math.round((Math.abs(l.x2 - l.x1) + Math.abs(l.y2 - l.y1)) / scale) }))
    .filter((l) => l.label !== 0);
}

// ---------------------------------------------------------------------------
// Box-model strips

export interface Sides {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

export interface Strip {
  kind: "padding" | "margin";
  box: Rect;
  /** The value in CSS pixels, rounded to one decimal. */
  label: number;
}

const oneDecimal = (n: number) => Math.round(n * 10) / 10;

/**
 * The padding and margin strips of a box from its computed widths (CSS pixels): padding inside the border,
 * margin outside the box; `scale` turns CSS pixels into host pixels.
 */
export function boxModelStrips(box: Rect, padding: Sides, margin: Sides, border: Sides, scale: number): Strip[] {
  const strips: Strip[] = [];
  const p = (v: number) => v * scale;
  const inner = {
    x: box.x + p(border.left),
    y: box.y + p(border.top),
    width: box.width - p(border.left + border.right),
    height: box.height - p(border.top + border.bottom),
  };
  const midTop = inner.y + p(Math.max(0, padding.top));
  const midHeight = inner.height - p(Math.max(0, padding.top) + Math.max(0, padding.bottom));
  if (padding.top > 0) strips.push({ kind: "padding", label: oneDecimal(padding.top), box: { x: inner.x, y: inner.y, width: inner.width, height: p(padding.top) } });
  if (padding.bottom > 0) {
    strips.push({ kind: "padding", label: oneDecimal(padding.bottom), box: { x: inner.x, y: inner.y + inner.height - p(padding.bottom), width: inner.width, height: p(padding.bottom) } });
  }
  if (padding.left > 0) strips.push({ kind: "padding", label: oneDecimal(padding.left), box: { x: inner.x, y: midTop, width: p(padding.left), height: midHeight } });
  if (padding.right > 0) {
    strips.push({ kind: "padding", label: oneDecimal(padding.right), box: { x: inner.x + inner.width - p(padding.right), y: midTop, width: p(padding.right), height: midHeight } });
  }
  const ml = Math.max(0, margin.left);
  const mr = Math.max(0, margin.right);
  if (margin.top > 0) {
    strips.push({ kind: "margin", label: oneDecimal(margin.top), box: { x: box.x - p(ml), y: box.y - p(margin.top), width: box.width + p(ml + mr), height: p(margin.top) } });
  }
  if (margin.bottom > 0) {
    strips.push({ kind: "margin", label: oneDecimal(margin.bottom), box: { x: box.x - p(ml), y: box.y + box.height, width: box.width + p(ml + mr), height: p(margin.bottom) } });
  }
  if (margin.left > 0) strips.push({ kind: "margin", label: oneDecimal(margin.left), box: { x: box.x - p(margin.left), y: box.y, width: p(margin.left), height: box.height } });
  if (margin.right > 0) strips.push({ kind: "margin", label: oneDecimal(margin.right), box: { x: box.x + box.width, y: box.y, width: p(margin.right), height: box.height } });
  return strips;
}

// ---------------------------------------------------------------------------
// Grids

export type LayoutGrid = { kind: "columns"; count: number; gutter: number; margin: number } | { kind: "grid"; size: number };

/** Reads a frame's layout-grid attribute: "columns count gutter margin" or "grid size"; anything else is none. */
export function parseLayoutGrid(text: string | null | undefined): LayoutGrid | null {
  if (!text) return null;
  const parts = text.split(" ");
  const nums = parts.slice(1).map(Number);
  if (nums.some((n) => !Number.isFinite(n)) || parts.slice(1).some((p) => p === "")) return null;
  if (parts[0] === "columns" && nums.length === 3 && Number.isInteger(nums[0]) && nums[0] > 0 && nums[1] >= 0 && nums[2] >= 0) {
    return { kind: "columns", count: nums[0], gutter: nums[1], margin: nums[2] };
  }
  if (parts[0] === "grid" && nums.length === 1 && nums[0] > 0) return { kind: "grid", size: nums[0] };
  return null;
}

export interface Band {
  x: number;
  width: number;
}

/** The column bands of a column grid over a frame `frameWidth` design pixels wide, in host pixels from the frame's left edge. */
export function columnBands(grid: { count: number; gutter: number; margin: number }, frameWidth: number, scale: number): Band[] {
  const width = (frameWidth - 2 * grid.margin - grid.gutter * (grid.count - 1)) / grid.count;
  if (!(width > 0)) return [];
  return Array.from({ length: grid.count }, (_, i) => ({ x: (grid.margin + i * (width + grid.gutter)) * scale, width: width * scale }));
}

/** The line spacing of a square grid on screen, or null when it is too fine to draw. */
export function squareGridStep(size: number, scale: number): number | null {
  const step = size * scale;
  return step >= MIN_GRID_STEP ? step : null;
}

export function pixelGridShown(pixelPreview: boolean, scale: number): boolean {
  return pixelPreview && scale >= PIXEL_GRID_FROM_SCALE;
}

/** The dot grid's opacity; 0 means it is not drawn. */
export function dotGridOpacity(scale: number, pixelPreview: boolean): number {
  if (pixelGridShown(pixelPreview, scale)) return 0;
  return Math.min(1, Math.max(0, (scale - DOT_GRID_FROM_SCALE) / 2));
}

/** Where a repeating pattern of cell `cell` starts so its lines fall on the world's grid. */
export function patternOffset(offset: number, cell: number): number {
  return ((offset % cell) + cell) % cell;
}

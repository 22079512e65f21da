// What the Layout section reads from an element's style and what each of its controls writes.

import type { StyleProps, WriteProps } from "../../../document/class-engine";

/** The style an element has at the inspected variant: what is set there and what lower variants give. */
export interface VariantProps {
  value: StyleProps;
  inherited: StyleProps;
}

/** The value set at the variant, else the inherited one. */
export function effective<K extends keyof StyleProps>(p: VariantProps, key: K): StyleProps[K] {
  return p.value[key] !== undefined ? p.value[key] : p.inherited[key];
}

const isFlex = (display: unknown) => display === "flex" || display === "inline-flex";

/** The display: set, else inherited, else as rendered. */
export function displayOf(p: VariantProps, computedDisplay?: string): string | undefined {
  const d = effective(p, "display");
  if (typeof d === "string") return d;
  return computedDisplay || undefined;
}

export const hasAutoLayout = (display: string | undefined) => isFlex(display);

const hasPadding = (padding: StyleProps["padding"]) =>
  !!padding && Object.values(padding).some((v) => v !== undefined);

/** Nothing to show: no auto layout, no display other than block, and no padding. */
export function layoutEmpty(p: VariantProps, display: string | undefined): boolean {
  if (hasAutoLayout(display)) return false;
  if (display !== undefined && display !== "block") return false;
  return !hasPadding(p.value.padding) && !hasPadding(p.inherited.padding);
}

export const ADD_AUTO_LAYOUT: WriteProps = { display: "flex", flexDirection: "column", gap: 16 };

/** Removing auto layout; a flex display from a lower variant is overridden with block so it really ends here. */
export function removeAutoLayout(p: VariantProps): WriteProps {
  return {
    display: isFlex(p.inherited.display) ? "block" : undefined,
    flexDirection: undefined, flexWrap: undefined, justifyContent: undefined, alignItems: undefined,
    gap: undefined, rowGap: undefined, columnGap: undefined,
  };
}

export type Direction = "row" | "column" | "wrap";

export function directionOf(p: VariantProps): Direction {
  if (effective(p, "flexWrap") === "wrap") return "wrap";
  const d = effective(p, "flexDirection");
  return typeof d === "string" && d.startsWith("col") ? "column" : "row";
}

/** Choosing a direction; choosing the one in effect goes back to a row. */
export function directionProps(choice: Direction, current: Direction): WriteProps {
  const to = choice === current ? "row" : choice;
  if (to === "wrap") return { flexDirection: "row", flexWrap: "wrap" };
  return { flexDirection: to, flexWrap: undefined };
}

export const autoGapOf = (p: VariantProps) => effective(p, "justifyContent") === "between";

export const autoGapProps = (on: boolean): WriteProps => ({ justifyContent: on ? "between" : undefined });

export type AxisPosition = "start" | "center" | "end";
export const POSITIONS: readonly AxisPosition[] = ["start", "center", "end"];
export const ROW_NAMES = ["Top", "Middle", "Bottom"] as const;
export const COLUMN_NAMES = ["left", "centre", "right"] as const;

const positionOf = (v: unknown): AxisPosition => (v === "center" || v === "end" ? v : "start");

/** One button of the alignment grid, by its horizontal and vertical position. */
export interface AlignmentCell {
  x: AxisPosition;
  y: AxisPosition;
  label: string;
}

export const ALIGNMENT_CELLS: readonly AlignmentCell[] = POSITIONS.flatMap((y, row) =>
  POSITIONS.map((x, column) => ({ x, y, label: `${ROW_NAMES[row]} ${COLUMN_NAMES[column]}` })),
);

/** In a column the cross axis runs across (x); in a row (and a wrap) along (y). */
function axes(cell: { x: AxisPosition; y: AxisPosition }, direction: Direction) {
  return direction === "column" ? { main: cell.y, cross: cell.x } : { main: cell.x, cross: cell.y };
}

export function alignmentCurrent(cell: AlignmentCell, p: VariantProps, direction: Direction): boolean {
  const { main, cross } = axes(cell, direction);
  if (cross !== positionOf(effective(p, "alignItems"))) return false;
  return autoGapOf(p) || main === positionOf(effective(p, "justifyContent"));
}

/** A grid button: the cross axis always, written even as start; the main axis unless the gap is automatic. */
export function alignmentProps(cell: AlignmentCell, p: VariantProps, direction: Direction): WriteProps {
  const { main, cross } = axes(cell, direction);
  if (autoGapOf(p)) return { alignItems: cross };
  return { alignItems: cross, justifyContent: main === "start" ? undefined : main };
}

const SIDE_KEYS = ["top", "right", "bottom", "left"] as const;

/** The split padding toggle starts pressed when the four sides differ. */
export function paddingSidesDiffer(p: VariantProps): boolean {
  const merged = { ...p.inherited.padding, ...p.value.padding };
  const values = SIDE_KEYS.map((s) => JSON.stringify(merged[s] ?? null));
  return values.some((v) => v !== values[0]);
}

export const DISPLAYS = ["block", "flex", "grid", "inline", "inline-flex", "none"] as const;

const clips = (v: unknown) => v === "hidden" || v === "clip";

export const clipContentOf = (p: VariantProps) => clips(effective(p, "overflow"));

/** Unchecking over a lower variant that clips has to say visible; else the property just goes. */
export function clipContentProps(checked: boolean, p: VariantProps): WriteProps {
  if (checked) return { overflow: "hidden" };
  return { overflow: clips(p.inherited.overflow) ? "visible" : undefined };
}

// The Size section's modes: how an axis is sized as read, and what choosing a mode or typing a size writes,
// by the same sizing rules as resizing on the canvas.

import type { StyleProps, WriteProps } from "../../../document/class-engine";
import { fixedSizing, sizeModeOf, sizeModeProps, type FlexParent } from "../../../session/editing/resize";

export type Axis = "width" | "height";
export type SizeModeName = "Fixed" | "Hug" | "Fill" | "Auto";

export const MODE_NAMES: readonly SizeModeName[] = ["Fixed", "Hug", "Fill", "Auto"];

/** How an axis is sized: fit, auto or nothing hug; full or growing in a flex parent fill; any other size is fixed. */
export function sizeModeName(props: StyleProps, axis: Axis, parent: FlexParent): Exclude<SizeModeName, "Auto"> {
  const mode = sizeModeOf(props, axis, parent);
  if (mode === "fill") return "Fill";
  const v = props[axis];
  if (mode === "fixed" || (v !== undefined && v !== "auto" && v !== "fit")) return "Fixed";
  return "Hug";
}

const along = (axis: Axis, parent: FlexParent) => (axis === "width") === parent.row;

/** What a flex parent's fill left on the element along or across it, removed on leaving fill. */
function leaveFill(props: StyleProps, axis: Axis, parent: FlexParent): WriteProps {
  if (!parent.flex || sizeModeOf(props, axis, parent) !== "fill") return {};
  return along(axis, parent) ? { flexGrow: undefined } : props.alignSelf === "stretch" ? { alignSelf: undefined } : {};
}

/** Choosing a mode; fixed takes the rendered size, rounded (100 when unknown). */
export function sizeModeWrite(mode: SizeModeName, props: StyleProps, axis: Axis, parent: FlexParent, renderedPx?: number): WriteProps {
  switch (mode) {
    case "Fixed":
      return fixedSizing(props, { [axis]: renderedPx }, parent);
    case "Fill":
      return sizeModeProps("fill", axis, parent);
    case "Hug":
      return { ...leaveFill(props, axis, parent), ...sizeModeProps("hug", axis, parent) };
    case "Auto":
      return { ...leaveFill(props, axis, parent), [axis]: undefined };
  }
}

/** A typed size is fixed from then on, in the same write. */
export function typedSizeWrite(value: unknown, props: StyleProps, axis: Axis, parent: FlexParent): WriteProps {
  return { ...leaveFill(props, axis, parent), [axis]: value };
}

export const MIN_MAX_KEYS = ["minWidth", "maxWidth", "minHeight", "maxHeight", "overflow"] as const;

export const OVERFLOWS = ["visible", "hidden", "auto", "scroll", "clip"] as const;

// What the Position, Appearance and Border sections read and write.

import type { WriteProps } from "../../../document/class-engine";
import { effective, type VariantProps } from "./layout-rules";

export const POSITION_KINDS = ["static", "relative", "absolute", "fixed", "sticky"] as const;

/** The position: set, else inherited, else as rendered. */
export function positionOf(p: VariantProps, computedPosition?: string): string | undefined {
  const v = effective(p, "position");
  return typeof v === "string" ? v : computedPosition || undefined;
}

/** Nothing to show while the element sits in the flow with no stacking order of its own. */
export function positionEmpty(p: VariantProps, position: string | undefined): boolean {
  if (position !== undefined && position !== "static") return false;
  if (effective(p, "zIndex") !== undefined) return false;
  return p.value.position === undefined;
}

export const ADD_POSITION: WriteProps = { position: "relative" };

export const BLEND_MODES = [
  "normal", "multiply", "screen", "overlay", "darken", "lighten", "color-dodge", "color-burn", "hard-light",
  "soft-light", "difference", "exclusion", "hue", "saturation", "color", "luminosity",
] as const;

/** Opacity is shown as a percentage and kept as a fraction. */
export const OPACITY_SCALE = 100;

const CORNER_KEYS = ["topLeft", "topRight", "bottomRight", "bottomLeft"] as const;
const SIDE_KEYS = ["top", "right", "bottom", "left"] as const;

function partsDiffer(record: Record<string, unknown>, keys: readonly string[]): boolean {
  const values = keys.map((k) => JSON.stringify(record[k] ?? null));
  return values.some((v) => v !== values[0]);
}

/** The split radius toggle starts pressed when the corners differ. */
export function cornersDiffer(p: VariantProps): boolean {
  return partsDiffer({ ...p.inherited.radius, ...p.value.radius }, CORNER_KEYS);
}

export function borderSidesDiffer(p: VariantProps): boolean {
  return partsDiffer({ ...p.inherited.borderWidth, ...p.value.borderWidth }, SIDE_KEYS);
}

export function hasBorder(p: VariantProps): boolean {
  const widths = { ...p.inherited.borderWidth, ...p.value.borderWidth };
  if (SIDE_KEYS.some((s) => typeof widths[s] === "number" && widths[s]! > 0)) return true;
  return effective(p, "borderColour") !== undefined;
}

export const ADD_BORDER: WriteProps = {
  borderWidth: { top: 1, right: 1, bottom: 1, left: 1 },
  borderColour: "#000000",
};

export const BORDER_STYLES = ["solid", "dashed", "dotted", "none"] as const;

/** A border width as it may be written: never below 0, and nothing for a value that is not a number. */
export function borderWidthValue(value: unknown): number | undefined {
  if (typeof value !== "number" || !Number.isFinite(value)) return undefined;
  return Math.max(0, value);
}

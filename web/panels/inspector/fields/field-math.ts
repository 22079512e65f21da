// What a number field does with typed text, arrow keys and label scrubs, apart from drawing it:
// the value written, the step taken and the history key that makes one gesture one entry.

import { parseDimension, relative, round2, type DimensionValue } from "../../../session/values";

export interface NumberRange {
  min?: number;
  max?: number;
  /** The change of one arrow press or scrub step; 1 by default. */
  step?: number;
  /** The field shows value × scale and reads typed input divided by it (opacity shows 0.5 as 50). */
  scale?: number;
}

export function clampTo(n: number, { min, max }: NumberRange): number {
  if (min !== undefined && n < min) return min;
  if (max !== undefined && n > max) return max;
  return n;
}

/** Ten times with Shift, a tenth with Alt, else once. */
export const stepFactor = (mods: { shiftKey?: boolean; altKey?: boolean }): number => (mods.shiftKey ? 10 : mods.altKey ? 0.1 : 1);

/** The number `steps` steps away from `current`, clamped to the range and rounded. */
export function stepped(current: number, steps: number, range: NumberRange): number {
  const scale = range.scale ?? 1;
  const next = round2(current * scale + steps * (range.step ?? 1)) / scale;
  return round2(clampTo(next, range));
}

/**
 * What committing typed text writes: `undefined` clears the property, `null` means the text is not a value
 * (the field reverts). A relative edit needs a current number; without one the text reads as an absolute
 * value. A typed absolute number is clamped to the range like arrows and scrubs: a width of −5 is no width.
 */
export function committedValue(text: string, current: DimensionValue | undefined, range: NumberRange = {}): DimensionValue | undefined | null {
  const trimmed = text.trim();
  if (trimmed === "") return undefined;
  const scale = range.scale ?? 1;
  if (typeof current === "number") {
    const moved = relative(round2(current * scale), trimmed);
    if (moved !== undefined && moved !== null) return round2(clampTo(moved / scale, range));
  }
  const parsed = parseDimension(trimmed);
  if (parsed === null || parsed === undefined) return parsed ?? null;
  if (typeof parsed === "number") return round2(clampTo(parsed / scale, range));
  return parsed;
}

/** The history key of one scrub: every step of the gesture merges into one entry. */
export const scrubMergeKey = (startedAt: number, label: string): string => `scrub:${startedAt}:${label}`;

/** Horizontal pixels per scrub step. */
export const SCRUB_PX_PER_STEP = 2;

/**
 * The running count of a scrub: pointer movement in, whole steps out, the remainder carried to the next
 * move so slow drags still step.
 */
export class ScrubSteps {
  private carry = 0;
  take(dx: number): number {
    const total = this.carry + dx;
    const steps = Math.trunc(total / SCRUB_PX_PER_STEP);
    this.carry = total - steps * SCRUB_PX_PER_STEP;
    return steps;
  }
}

// Keys that tell slot values apart in the class engine's caches, made once per value.

import { isRaw, isToken, type SlotValue } from "./slots";

// Keys of tokens, raw values and lists made once per name, text or (frozen) list, so a look-up builds no text.
let tokenKeys = new Map<string, string>();
let rawKeys = new Map<string, string>();
const listKeys = new WeakMap<readonly string[], string>();

/** A primitive that tells slot values apart, for cache keys: numbers and texts stand for themselves. */
export function valueKey(v: SlotValue): string | number {
  if (typeof v === "number") return v;
  if (typeof v === "string") return v.charCodeAt(0) === 0 ? `\u0000s${v}` : v;
  if (Array.isArray(v)) {
    let key = listKeys.get(v);
    if (key === undefined) {
      key = `\u0000l${JSON.stringify(v)}`;
      if (Object.isFrozen(v)) listKeys.set(v, key);
    }
    return key;
  }
  const token = isToken(v);
  const text = token ? v.token : (v as { raw: string }).raw;
  const keys = token ? tokenKeys : rawKeys;
  let key = keys.get(text);
  if (key === undefined) {
    if (keys.size >= 4096) keys.clear();
    keys.set(text, (key = `\u0000${token ? "t" : "r"}${text}`));
  }
  return key;
}

export const readable = (v: SlotValue | undefined) => v !== undefined && !isRaw(v);

// Readings the engine made, each with a key of its own: a reading is frozen all the way down, so it always holds
// what it held and its identity stands for its content. Kept beside the reading, not on it, so that the reading
// holds only its properties (a copy made by spreading it stays quick) and a copy does not carry the key.
const readings = new WeakMap<object, ReadingEntry>();
/** What the engine keeps beside a reading: its key (a number, which a map finds quicker than a text) and its values by property number. */
export interface ReadingEntry {
  key: number;
  values: readonly unknown[];
}
let readingCount = 0;

/** Notes a reading the engine made and froze, with its values by property number, and gives it back. */
export function keyed<T extends object>(reading: T, values: readonly unknown[]): T {
  readings.set(reading, { key: ++readingCount, values });
  return reading;
}

/** What is kept beside a reading the engine made, or undefined for any other object. */
export function readingEntry(v: object): ReadingEntry | undefined {
  // A caller's own object, never frozen as a rule, is told apart without a look-up.
  return Object.isFrozen(v) ? readings.get(v) : undefined;
}

/** A reading's properties by property number, for comparing without a look-up by name. */
export function readValuesOf(v: object): readonly unknown[] | undefined {
  return readings.get(v)?.values;
}

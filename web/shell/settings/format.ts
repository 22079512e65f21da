// Reading and printing the settings file's text: the checks of each known key, the warnings, and
// the text the app writes, which keeps every group and key a person added.

import { findKey, GROUPS, keysOf, type Values } from "./keys";

export interface Parsed {
  ok: boolean;
  /** The valid values of known keys, by group. */
  values: Values;
  /** The whole decoded object, unknown groups and keys included. */
  raw: Record<string, unknown>;
  warnings: string[];
}

export const FILE_TEXTS = {
  notJson: (message: string) => `The file is not valid JSON: ${message}`,
  notObject: "The file is not a JSON object",
  groupNotObject: (group: string) => `"${group}" is not an object`,
  keyInvalid: (group: string, key: string, value: unknown) => `"${group}.${key}" is not valid: ${JSON.stringify(value)}`,
} as const;

export const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

export function parseSettings(text: string): Parsed {
  let decoded: unknown;
  try {
    decoded = JSON.parse(text);
  } catch (error) {
    return { ok: false, values: {}, raw: {}, warnings: [FILE_TEXTS.notJson(error instanceof Error ? error.message : String(error))] };
  }
  if (!isObject(decoded)) return { ok: false, values: {}, raw: {}, warnings: [FILE_TEXTS.notObject] };
  const values: Values = {};
  const warnings: string[] = [];
  for (const group of GROUPS) {
    if (!Object.hasOwn(decoded, group)) continue;
    const given = decoded[group];
    if (!isObject(given)) {
      warnings.push(FILE_TEXTS.groupNotObject(group));
      continue;
    }
    for (const known of keysOf(group)) {
      if (!Object.hasOwn(given, known.key)) continue;
      const value = given[known.key];
      if (known.check(value)) (values[group] ??= {})[known.key] = value;
      else warnings.push(FILE_TEXTS.keyInvalid(group, known.key, value));
    }
  }
  return { ok: true, values, raw: decoded, warnings };
}

/** Per group, `current` overlaid with the file's values for that group. */
export function mergeValues(current: Values, values: Values): Values {
  const out: Values = {};
  for (const group of GROUPS) out[group] = { ...current[group], ...values[group] };
  return out;
}

/** The file's text for `current`, keeping what `raw` holds beyond the known keys. */
export function settingsText(current: Values, raw: Record<string, unknown>): string {
  // Entries rather than assignments, so a key such as "__proto__" stays a plain key.
  const entries: Array<[string, unknown]> = GROUPS.map((group) => {
    const given = raw[group];
    const extra = isObject(given) ? Object.entries(given).filter(([key]) => !findKey(group, key)) : [];
    return [group, Object.fromEntries([...Object.entries(current[group] ?? {}), ...extra])];
  });
  for (const [key, value] of Object.entries(raw)) if (!GROUPS.includes(key)) entries.push([key, value]);
  return `${JSON.stringify(Object.fromEntries(entries), null, 2)}\n`;
}

export function deepEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (Array.isArray(a) || Array.isArray(b)) return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((v, i) => deepEqual(v, b[i]));
  if (!isObject(a) || !isObject(b)) return false;
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((k) => Object.hasOwn(b, k) && deepEqual(a[k], b[k]));
}

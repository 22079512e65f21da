// Font variation and feature settings as tag → number maps, and the font features the section
// switches: the numeric ones as classes, the others as OpenType tags.

import type { WriteProps } from "../../../document/class-engine";

/** Entries of a quoted four-letter tag and a number; anything else in the text is ignored. */
export function readSettings(value: unknown): Map<string, number> {
  const entries = new Map<string, number>();
  if (typeof value !== "string") return entries;
  for (const match of value.matchAll(/["']([\x20-\x7e]{4})["']\s*(-?(?:\d+\.?\d*|\.\d+))?/g)) {
    const number = match[2] === undefined ? 1 : Number(match[2]);
    if (Number.isFinite(number)) entries.set(match[1], number);
  }
  return entries;
}

/** Sorted by tag, "'wght' 650.00, …"; undefined (the property removed) when empty. */
export function writeSettings(entries: ReadonlyMap<string, number>, decimals: number): string | undefined {
  const tags = [...entries.keys()].sort();
  if (tags.length === 0) return undefined;
  return tags.map((tag) => `'${tag}' ${decimals > 0 ? entries.get(tag)!.toFixed(decimals) : String(entries.get(tag))}`).join(", ");
}

/** The variation settings with one axis set, or removed when `value` is undefined. */
export function withVariation(current: unknown, tag: string, value: number | undefined): string | undefined {
  const entries = readSettings(current);
  if (value === undefined) entries.delete(tag);
  else entries.set(tag, value);
  return writeSettings(entries, 2);
}

export type FeatureGroup = "Numbers" | "Letters" | "Stylistic sets";

export type Feature =
  | { kind: "class"; label: string; tag: string; group: FeatureGroup; key: "numericSpacing" | "numericFigure" | "slashedZero" | "numericFraction"; value: string }
  | { kind: "tag"; label: string; tag: string; group: FeatureGroup; onByDefault: boolean };

export const FEATURES: readonly Feature[] = [
  { kind: "class", label: "Tabular numbers", tag: "tnum", group: "Numbers", key: "numericSpacing", value: "tabular-nums" },
  { kind: "class", label: "Oldstyle numbers", tag: "onum", group: "Numbers", key: "numericFigure", value: "oldstyle-nums" },
  { kind: "class", label: "Slashed zero", tag: "zero", group: "Numbers", key: "slashedZero", value: "slashed-zero" },
  { kind: "class", label: "Fractions", tag: "frac", group: "Numbers", key: "numericFraction", value: "diagonal-fractions" },
  { kind: "tag", label: "Ligatures", tag: "liga", group: "Letters", onByDefault: true },
  { kind: "tag", label: "Discretionary ligatures", tag: "dlig", group: "Letters", onByDefault: false },
  { kind: "tag", label: "Small caps", tag: "smcp", group: "Letters", onByDefault: false },
  ...Array.from({ length: 8 }, (_, i): Feature => ({
    kind: "tag", label: `Stylistic set ${i + 1}`, tag: `ss0${i + 1}`, group: "Stylistic sets", onByDefault: false,
  })),
];

export const FEATURE_GROUPS: readonly FeatureGroup[] = ["Numbers", "Letters", "Stylistic sets"];

/** One target's view of a feature: what it sets, what it inherits, and the computed font-variant-numeric. */
export interface FeatureSource {
  value: Record<string, unknown>;
  inherited: Record<string, unknown>;
  computedNumeric?: string;
}

const own = (source: FeatureSource, key: string) => source.value[key] ?? source.inherited[key];

export function featureOn(feature: Feature, source: FeatureSource): boolean {
  if (feature.kind === "class") {
    const set = own(source, feature.key);
    if (set !== undefined) return set === feature.value;
    return (source.computedNumeric ?? "").split(/\s+/).includes(feature.value);
  }
  const tagged = readSettings(own(source, "fontFeatureSettings")).get(feature.tag);
  return (tagged ?? (feature.onByDefault ? 1 : 0)) > 0;
}

/** The write that turns a feature on or off for one target whose settings are `current`. */
export function featureWrite(feature: Feature, on: boolean, current: unknown): WriteProps {
  if (feature.kind === "class") return { [feature.key]: on ? feature.value : undefined };
  const entries = readSettings(current);
  if (on === feature.onByDefault) entries.delete(feature.tag);
  else entries.set(feature.tag, on ? 1 : 0);
  return { fontFeatureSettings: writeSettings(entries, 0) };
}

/** Whether a target has any feature away from its default (the dot on the features button). */
export function anyFeatureChanged(source: FeatureSource): boolean {
  return FEATURES.some((feature) => featureOn(feature, source) !== (feature.kind === "tag" && feature.onByDefault));
}

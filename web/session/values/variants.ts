// State and breakpoint variants: which style an element shows at a variant, and what it
// inherits there from the variants below it.

import { isTokenRef } from "./tokens";

/** Container breakpoints from the smallest up; there is no `@4xl` or `@6xl`. */
export const BREAKPOINTS = ["base", "@sm", "@md", "@lg", "@xl", "@2xl", "@3xl", "@5xl", "@7xl"] as const;
export const STATES = [
  { name: "hover", label: "Hover" },
  { name: "focus", label: "Focus" },
  { name: "active", label: "Active" },
  { name: "disabled", label: "Disabled" },
] as const;
export type Breakpoint = (typeof BREAKPOINTS)[number];
export type StateName = (typeof STATES)[number]["name"];
export type Variant = Breakpoint | StateName;
export const VARIANTS: readonly Variant[] = [...BREAKPOINTS, ...STATES.map((s) => s.name)];

const STATE_NAMES: ReadonlySet<string> = new Set(STATES.map((s) => s.name));
const INTERACTIVE_TAGS: ReadonlySet<string> = new Set(["a", "button", "input", "select", "textarea"]);

/** Properties by key, as the class engine reads them. */
export type PropSet = Readonly<Record<string, unknown>>;

/** An element's base properties and those set at each variant. */
export interface VariantValues {
  props: PropSet;
  byVariant: Readonly<Record<string, PropSet | undefined>>;
}

export function isStateVariant(name: string): name is StateName {
  return STATE_NAMES.has(name);
}

/** Whether the element can be styled per state: an interactive tag, or a class already set at a state. */
export function supportsStates(element: { tag: string; className: { classes: readonly string[] } }): boolean {
  if (INTERACTIVE_TAGS.has(element.tag.toLowerCase())) return true;
  return element.className.classes.some((c) => STATES.some((s) => c.startsWith(`${s.name}:`)));
}

// A record of parts such as padding sides merges part by part; a token or raw value, a list or a scalar is one whole value.
const isPartRecord = (v: unknown): v is Record<string, unknown> =>
  typeof v === "object" && v !== null && !Array.isArray(v) && !isTokenRef(v) && !("raw" in v) && Object.getPrototypeOf(v) === Object.prototype;

/** The sets overlaid in order: later keys win, part records merge deeply. */
export function mergeProps(...sets: readonly (PropSet | undefined)[]): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const set of sets) {
    if (!set) continue;
    for (const [key, value] of Object.entries(set)) {
      if (value === undefined) continue;
      const before = out[key];
      out[key] = isPartRecord(value) && isPartRecord(before) ? mergeProps(before, value) : value;
    }
  }
  return out;
}

/** What is set at the variant, and what it inherits from the base and the smaller breakpoints. */
export function valueAtVariant(values: VariantValues, variant: string): { value: PropSet; inherited: PropSet } {
  if (variant === "base") return { value: values.props, inherited: {} };
  const value = values.byVariant[variant] ?? {};
  const at = BREAKPOINTS.indexOf(variant as Breakpoint);
  if (at < 0) return { value, inherited: values.props };
  return { value, inherited: mergeProps(values.props, ...BREAKPOINTS.slice(1, at).map((b) => values.byVariant[b])) };
}

// JSON with sorted keys, so two equal records written in another key order compare equal.
function stableJson(value: unknown): string {
  if (Array.isArray(value)) return `[${value.map(stableJson).join(",")}]`;
  if (typeof value === "object" && value !== null) {
    const keys = Object.keys(value).filter((k) => (value as Record<string, unknown>)[k] !== undefined).sort();
    return `{${keys.map((k) => `${JSON.stringify(k)}:${stableJson((value as Record<string, unknown>)[k])}`).join(",")}}`;
  }
  return JSON.stringify(value) ?? "null";
}

/** The keys, over all sets, whose values are not the same in every set. */
export function differingKeys(sets: readonly PropSet[]): Set<string> {
  const out = new Set<string>();
  if (sets.length < 2) return out;
  const keys = new Set(sets.flatMap((s) => Object.keys(s)));
  for (const key of keys) {
    const first = stableJson(sets[0][key]);
    if (sets.some((s) => stableJson(s[key]) !== first)) out.add(key);
  }
  return out;
}

/** Whether the sets are not all equal. */
export function anyDiffer(sets: readonly unknown[]): boolean {
  if (sets.length < 2) return false;
  const first = stableJson(sets[0]);
  return sets.some((s) => stableJson(s) !== first);
}

// Tailwind's gradient utilities (bg-linear-*, bg-radial-*, bg-conic-* with from-, via- and to-)
// read at one variant as the CSS gradient they stand for.

import type { GradientType } from "./gradients";

/** The classes of one variant: "hover:" and the like in front, none for `base`. */
export function variantPrefix(variant: string): string {
  return variant === "base" ? "" : `${variant}:`;
}

/** The class without its variant prefix when it belongs to the variant, else null. */
export function atVariant(cls: string, variant: string): string | null {
  let depth = 0;
  let last = -1;
  for (let i = 0; i < cls.length; i++) {
    const c = cls[i];
    if (c === "[" || c === "(") depth++;
    else if (c === "]" || c === ")") depth--;
    else if (c === ":" && depth === 0) last = i;
  }
  const prefix = last < 0 ? "" : cls.slice(0, last + 1);
  return prefix === variantPrefix(variant) ? cls.slice(last + 1) : null;
}

const TYPE_CLASS = /^-?bg-(linear|radial|conic)([-/].*)?$/;
const STOP_CLASS = /^(from|via|to)-(.+)$/;
const SIDE_SUFFIX: Record<string, string> = {
  t: "top", tr: "top right", r: "right", br: "bottom right", b: "bottom", bl: "bottom left", l: "left", tl: "top left",
};
const HUE_MODES = new Set(["longer", "shorter", "increasing", "decreasing"]);

/** Splits "value/modifier" at the last slash outside brackets and parentheses. */
function splitModifier(text: string): [string, string | undefined] {
  let depth = 0;
  for (let i = text.length - 1; i >= 0; i--) {
    const c = text[i];
    if (c === "]" || c === ")") depth++;
    else if (c === "[" || c === "(") depth--;
    else if (c === "/" && depth === 0) return [text.slice(0, i), text.slice(i + 1)];
  }
  return [text, undefined];
}

/** The text of an arbitrary `[…]` value (underscores as blanks) or a variable `(…)` value. */
function arbitrary(value: string): string | undefined {
  if (value.startsWith("[") && value.endsWith("]")) return value.slice(1, -1).replace(/_/g, " ");
  if (value.startsWith("(") && value.endsWith(")")) return `var(${value.slice(1, -1)})`;
  return undefined;
}

function topLevelCommas(text: string): number {
  let depth = 0;
  let n = 0;
  for (const c of text) {
    if (c === "(") depth++;
    else if (c === ")") depth--;
    else if (c === "," && depth === 0) n++;
  }
  return n;
}

export interface GradientClasses {
  /** The classes as written, with their variant prefix. */
  classes: string[];
  /** The CSS gradient; the classes themselves when they cannot be read. */
  css: string;
  /** False when `css` is the classes themselves. */
  readable: boolean;
}

/**
 * The gradient classes of a class list at a variant, or null when there is no gradient class.
 * `hasColour` tells whether the theme defines `--color-{name}`.
 */
export function gradientClassesAt(classes: readonly string[], variant: string, hasColour: (name: string) => boolean): GradientClasses | null {
  let typeClass: { cls: string; type: GradientType; value?: string; negative: boolean } | null = null;
  const stops: Record<string, string[]> = { from: [], via: [], to: [] };
  const taken: string[] = [];
  for (const cls of classes) {
    const body = atVariant(cls, variant);
    if (body === null) continue;
    const t = TYPE_CLASS.exec(body);
    if (t && !typeClass) {
      typeClass = { cls, type: t[1] as GradientType, value: t[2], negative: body.startsWith("-") };
      taken.push(cls);
      continue;
    }
    const s = STOP_CLASS.exec(body);
    if (s) {
      stops[s[1]].push(s[2]);
      taken.push(cls);
    }
  }
  if (!typeClass) return null;
  const css = gradientCss(typeClass, stops, hasColour);
  return css === null ? { classes: taken, css: taken.join(" "), readable: false } : { classes: taken, css, readable: true };
}

function gradientCss(
  t: { type: GradientType; value?: string; negative: boolean },
  stops: Record<string, string[]>,
  hasColour: (name: string) => boolean,
): string | null {
  // t.value is what follows the type: nothing, "/modifier", or "-value" with an optional "/modifier".
  let value: string | undefined;
  let modifier: string | undefined;
  if (t.value?.startsWith("/")) modifier = t.value.slice(1);
  else if (t.value !== undefined) [value, modifier] = splitModifier(t.value.slice(1));
  const given = value !== undefined ? arbitrary(value) : undefined;
  if (given !== undefined && value?.startsWith("[") && topLevelCommas(given) > 0) return `${t.type}-gradient(${given})`;
  const header: string[] = [];
  if (value !== undefined) {
    const side = value.startsWith("to-") ? SIDE_SUFFIX[value.slice(3)] : undefined;
    if (side && t.type === "linear") header.push(`to ${side}`);
    else if (given !== undefined) header.push(given);
    else if (/^\d+(\.\d+)?$/.test(value)) header.push(`${t.type === "conic" ? "from " : ""}${t.negative ? "-" : ""}${value}deg`);
    else return null;
  }
  if (modifier === undefined) header.push("in oklab");
  else if (HUE_MODES.has(modifier)) header.push(`in oklch ${modifier} hue`);
  else if (arbitrary(modifier) !== undefined) header.push(`in ${arbitrary(modifier)}`);
  else if (/^[a-z0-9-]+$/.test(modifier)) header.push(`in ${modifier}`);
  else return null;
  const out: string[] = [];
  const defaults: Record<string, number> = { from: 0, via: 50, to: 100 };
  for (const key of ["from", "via", "to"]) {
    let colour: string | undefined;
    let at = defaults[key];
    for (const v of stops[key]) {
      const pos = /^(\d+(?:\.\d+)?)%$/.exec(v);
      if (pos) {
        at = parseFloat(pos[1]);
        continue;
      }
      const read = stopColour(v, hasColour);
      if (read === null) return null;
      colour = read;
    }
    if (key === "via" && stops.via.length === 0) continue;
    out.push(`${colour ?? "transparent"} ${at}%`);
  }
  return `${t.type}-gradient(${[header.join(" "), ...out].join(", ")})`;
}

function stopColour(value: string, hasColour: (name: string) => boolean): string | null {
  const [base, alpha] = splitModifier(value);
  let colour: string | null;
  if (base === "transparent") colour = "transparent";
  else if (base === "current") colour = "currentColor";
  else if (arbitrary(base) !== undefined) colour = arbitrary(base) as string;
  else if (hasColour(base)) colour = `var(--color-${base})`;
  else colour = null;
  if (colour === null) return null;
  if (alpha === undefined) return colour;
  const n = /^\d+(\.\d+)?$/.test(alpha) ? alpha : arbitrary(alpha);
  if (n === undefined) return null;
  return `color-mix(in oklab, ${colour} ${n.endsWith("%") ? n : `${n}%`}, transparent)`;
}

// Class texts for slot values: the suffixes after a utility's root, and arbitrary properties.
import { formatNumber } from "./quantity";
import { isRaw, isToken, type SlotValue } from "./slots";

/** What emitting needs to know of the theme. */
export interface ThemeFacts {
  spacing: number;
  /** Key of the theme entry in `namespace` whose value matches, or undefined. */
  keyFor(namespace: string, matches: (value: string) => boolean): string | undefined;
  /** Whether the theme defines the variable. */
  defines(name: string): boolean;
  /** A theme value evaluated to px (or the number without unit), for comparisons. */
  quantity(text: string): { value: number; unit: string } | undefined;
}

/** Text inside brackets: "_" escaped, white space as "_", and inside url() as "%20". */
export function escapeArbitrary(text: string): string {
  let out = "";
  let i = 0;
  while (i < text.length) {
    const at = text.indexOf("url(", i);
    const end = at < 0 ? text.length : at;
    out += text.slice(i, end).replace(/_/g, "\\_").replace(/\s+/g, "_");
    if (at < 0) break;
    let depth = 0;
    let j = at + 3;
    for (; j < text.length; j++) {
      if (text[j] === "(") depth++;
      else if (text[j] === ")" && --depth === 0) break;
    }
    out += text.slice(at, j + 1).replace(/\s+/g, "%20");
    i = j + 1;
  }
  return out;
}

const bracket = (text: string) => `[${escapeArbitrary(text)}]`;
const isWhole = (n: number) => Math.abs(n - Math.round(n)) < 1e-9;

export function tokenSuffix(name: string, namespaces: string[], facts: ThemeFacts, type?: string): string {
  for (const ns of namespaces) {
    if (name.startsWith(ns + "-") && facts.defines(name)) {
      const key = name.slice(ns.length + 1);
      if (key && !key.includes("--")) return key;
    }
  }
  return type ? `(${type}:${name})` : `(${name})`;
}

export function spacingSuffix(n: number, facts: ThemeFacts): string {
  if (Math.abs(n - 1) < 1e-9) return "px";
  const m = n / facts.spacing;
  if (isWhole(m) || [0.5, 1.5, 2.5, 3.5].some((h) => Math.abs(m - h) < 1e-9)) return formatNumber(m);
  return `[${formatNumber(n)}px]`;
}

export function fractionSuffix(percent: number): string {
  for (const d of [2, 3, 4, 5, 6, 12]) {
    const num = (percent / 100) * d;
    if (num > 0 && Math.abs(num - Math.round(num)) < 1e-4) {
      const a = Math.round(num);
      let g = a;
      let b = d;
      while (b) [g, b] = [b, g % b];
      return `${a / g}/${d / g}`;
    }
  }
  return `[${formatNumber(percent)}%]`;
}

export interface LengthRules {
  negative: boolean;
  fractions: boolean;
  keywords: string[];
  namespaces: string[];
  type?: string;
}

/** The suffix of a length value and whether the root takes a "-" in front. */
export function lengthSuffix(value: SlotValue, rules: LengthRules, facts: ThemeFacts): { suffix: string; negative: boolean } | undefined {
  if (typeof value === "number") {
    if (value < 0) {
      if (rules.negative) return { suffix: spacingSuffix(-value, facts), negative: true };
      return { suffix: `[${formatNumber(value)}px]`, negative: false };
    }
    return { suffix: spacingSuffix(value, facts), negative: false };
  }
  if (isToken(value)) return { suffix: tokenSuffix(value.token, rules.namespaces, facts, rules.type), negative: false };
  if (isRaw(value)) return { suffix: bracket(value.raw), negative: false };
  if (typeof value === "string") {
    if (rules.keywords.includes(value)) return { suffix: value, negative: false };
    const pct = /^(-?[\d.]+)%$/.exec(value);
    if (pct && rules.fractions && Number(pct[1]) > 0) return { suffix: fractionSuffix(Number(pct[1])), negative: false };
    if (value === "full" || value === "auto" || value === "fit") return undefined;
    return { suffix: bracket(value), negative: false };
  }
  return undefined;
}

export function withRoot(root: string, s: { suffix: string; negative: boolean }): string {
  return `${s.negative ? "-" : ""}${root}-${s.suffix}`;
}

const COLOUR_FUNCTION = /^(#|rgba?\(|hsla?\(|hwb\(|lab\(|lch\(|oklab\(|oklch\(|color\(|color-mix\()/i;

export function colourSuffix(value: SlotValue, facts: ThemeFacts, type?: string): string | undefined {
  if (isToken(value)) return tokenSuffix(value.token, ["--color"], facts, type);
  if (isRaw(value)) return bracket(value.raw);
  if (typeof value !== "string") return undefined;
  const v = value.trim();
  const lower = v.toLowerCase();
  if (lower === "transparent") return "transparent";
  if (lower === "currentcolor") return "current";
  if (lower === "inherit") return "inherit";
  const mix = /^color-mix\(\s*in\s+oklab\s*,\s*(.+?)\s+([\d.]+)%\s*,\s*transparent\s*\)$/i.exec(v);
  if (mix) {
    const inner = mix[1].trim();
    const varMatch = /^var\(\s*(--[\w-]+)\s*\)$/.exec(inner);
    const base = colourSuffix(varMatch ? { token: varMatch[1] } : inner, facts, type);
    if (base && !base.startsWith("(")) return `${base}/${mix[2]}`;
  }
  if (COLOUR_FUNCTION.test(v)) return bracket(v);
  return `[color:${escapeArbitrary(v)}]`;
}

/** The class for a keyword slot value, or undefined when it is not a plain keyword. */
export function keywordClass(prefix: string, value: SlotValue, map: Record<string, string> = {}): string | undefined {
  if (typeof value !== "string") return undefined;
  if (map[value] !== undefined) return map[value];
  if (!/^[a-z-]+$/.test(value)) return undefined;
  return `${prefix}${value}`;
}

/** The CSS property that an arbitrary-property class sets for a slot. */
export const CSS_PROPERTY: Record<string, string> = {
  display: "display", position: "position", flexDirection: "flex-direction", flexWrap: "flex-wrap",
  justifyContent: "justify-content", alignItems: "align-items", alignSelf: "align-self", flexGrow: "flex-grow",
  width: "width", height: "height", minWidth: "min-width", maxWidth: "max-width", minHeight: "min-height",
  maxHeight: "max-height", borderColour: "border-color", borderStyle: "border-style", background: "background-color",
  backgroundImage: "background-image", opacity: "opacity", blend: "mix-blend-mode", rotate: "rotate",
  zIndex: "z-index", aspectRatio: "aspect-ratio", objectFit: "object-fit", colour: "color", fontFamily: "font-family",
  fontSize: "font-size", fontWeight: "font-weight", fontStyle: "font-style", fontStretch: "font-stretch",
  fontVariationSettings: "font-variation-settings", fontFeatureSettings: "font-feature-settings",
  lineHeight: "line-height", letterSpacing: "letter-spacing", textAlign: "text-align", textTransform: "text-transform",
  textDecoration: "text-decoration-line", whiteSpace: "white-space",
  "gap.row": "row-gap", "gap.column": "column-gap", "overflow.x": "overflow-x", "overflow.y": "overflow-y",
  "outline.width": "outline-width", "outline.offset": "outline-offset", "outline.colour": "outline-color",
  "outline.style": "outline-style",
  "radius.topLeft": "border-top-left-radius", "radius.topRight": "border-top-right-radius",
  "radius.bottomRight": "border-bottom-right-radius", "radius.bottomLeft": "border-bottom-left-radius",
  ...Object.fromEntries(
    ["top", "right", "bottom", "left"].flatMap((s) => [
      [`padding.${s}`, `padding-${s}`], [`margin.${s}`, `margin-${s}`], [`inset.${s}`, s],
      [`borderWidth.${s}`, `border-${s}-width`],
    ]),
  ),
};

const UNITLESS = new Set(["opacity", "flexGrow", "zIndex", "fontWeight", "lineClamp", "scale.x", "scale.y"]);
const FLEX_CSS: Record<string, string> = {
  start: "flex-start", end: "flex-end", between: "space-between", around: "space-around", evenly: "space-evenly",
};

/** A slot value written as CSS, for arbitrary properties. */
export function cssValue(slot: string, value: SlotValue): string {
  if (isToken(value)) return `var(${value.token})`;
  if (isRaw(value)) return value.raw;
  if (Array.isArray(value)) return value.length ? value.join(", ") : "none";
  if (typeof value === "number") {
    if (UNITLESS.has(slot)) return formatNumber(value);
    if (slot === "fontStretch") return `${formatNumber(value)}%`;
    if (slot === "rotate") return `${formatNumber(value)}deg`;
    return `${formatNumber(value)}px`;
  }
  const pct = /^(-?[\d.]+)%$/.exec(value);
  if (pct && slot === "lineHeight") return formatNumber(Number(pct[1]) / 100);
  if (pct && slot === "letterSpacing") return `${formatNumber(Number(pct[1]) / 100)}em`;
  if (value === "full") return slot.startsWith("radius.") ? "calc(infinity * 1px)" : "100%";
  if (value === "fit") return "fit-content";
  if ((slot === "justifyContent" || slot === "alignItems" || slot === "alignSelf") && FLEX_CSS[value]) return FLEX_CSS[value];
  return value;
}

export function arbitraryProperty(slot: string, value: SlotValue): string | undefined {
  const prop = CSS_PROPERTY[slot];
  if (!prop) return undefined;
  return `[${prop}:${escapeArbitrary(cssValue(slot, value))}]`;
}

/** Normalises CSS text for comparing theme values: lower case, blanks collapsed, none around "(),/". */
export function normaliseCss(text: string): string {
  return text.toLowerCase().replace(/\s+/g, " ").replace(/\s*([(),/])\s*/g, "$1").trim();
}

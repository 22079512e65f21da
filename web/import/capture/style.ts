// Reading the parts of computed style that a design can express: box styles, text styles and names.

import { splitTopLevel as splitOutside } from "../../document/theme/css-values";
import { remembered, type Computed } from "./computed";
import { emptyStyle, isTransparent, MAX_NAME, type Background, type BoxStyle, type Four, type Shadow, type TextStyle } from "./types";

export { longhandsOf, StyleOnce, type Computed } from "./computed";

/** Splits a CSS list at separators outside parentheses and quotes, trimmed, without empty parts. */
export function splitTopLevel(text: string, separator = ","): string[] {
  return splitOutside(text, separator).map((part) => part.trim()).filter((part) => part !== "");
}

export function px(value: string | null | undefined): number {
  const n = parseFloat(value ?? "");
  return Number.isFinite(n) ? n : 0;
}

/** The trimmed data-name; else tag#id; else tag.firstClass; else the tag. */
export function elementName(el: Element): string {
  const tag = el.tagName.toLowerCase();
  const named = el.getAttribute("data-name");
  if (named !== null && named.trim() !== "") return named.trim();
  if (el.id) return `${tag}#${el.id}`;
  const first = (el.getAttribute("class") ?? "").trim().split(/\s+/)[0];
  if (first) return `${tag}.${first}`;
  return tag;
}

/** The first MAX_NAME characters (code points) of the trimmed text. */
export function clipName(text: string): string {
  const trimmed = text.trim();
  if (trimmed.length <= MAX_NAME) return trimmed;
  let end = 0;
  for (let n = 0; n < MAX_NAME && end < trimmed.length; n++) end += (trimmed.codePointAt(end) ?? 0) > 0xffff ? 2 : 1;
  return trimmed.slice(0, end);
}

const FIRST_WORDS = new Map<string, string>();

function cornerRadius(value: string, width: number, height: number): number {
  const first = remembered(FIRST_WORDS, value, (text) => text.trim().split(/\s+/)[0] ?? "0");
  const smaller = Math.min(width, height);
  if (first.endsWith("%")) return (parseFloat(first) / 100) * smaller;
  return Math.min(px(first), smaller / 2);
}

const COLOUR_START = /^(rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\(/i;

function readShadow(text: string): Shadow | null {
  let rest = text.trim();
  if (rest === "none" || rest === "") return null;
  let inset = false;
  let colour = "";
  // Pull out the colour function first, since its arguments also look like numbers.
  const fn = /(rgba?|hsla?|hwb|lab|lch|oklab|oklch|color)\([^)]*\)/i.exec(rest);
  if (fn) {
    colour = fn[0];
    rest = (rest.slice(0, fn.index) + " " + rest.slice(fn.index + fn[0].length)).trim();
  }
  const lengths: number[] = [];
  for (const word of rest.split(/\s+/).filter(Boolean)) {
    if (word === "inset") inset = true;
    else if (/^-?[\d.]/.test(word)) lengths.push(px(word));
    else if (!colour) colour = word;
  }
  if (!colour || !(COLOUR_START.test(colour) || colour.startsWith("#") || /^[a-z]+$/i.test(colour))) colour = "rgb(0, 0, 0)";
  return { x: lengths[0] ?? 0, y: lengths[1] ?? 0, blur: lengths[2] ?? 0, spread: lengths[3] ?? 0, color: colour, inset };
}

const SHADOWS = new Map<string, Shadow[]>();

export function readShadows(value: string): Shadow[] {
  if (!value || value === "none") return [];
  const shadows = remembered(SHADOWS, value, (text) => splitTopLevel(text).map(readShadow).filter((s): s is Shadow => s !== null));
  return shadows.map((s) => ({ ...s }));
}

function listAt(list: string[], i: number, fallback: string): string {
  return list[i] ?? list[0] ?? fallback;
}

export function readBackgrounds(cs: Computed, loaded: (url: string) => { width: number; height: number } | undefined): Background[] {
  const image = cs.backgroundImage;
  if (!image || image === "none") return [];
  const layers = splitTopLevel(image);
  const sizes = splitTopLevel(cs.backgroundSize || "auto");
  const positions = splitTopLevel(cs.backgroundPosition || "0% 0%");
  const repeats = splitTopLevel(cs.backgroundRepeat || "repeat");
  const out: Background[] = [];
  layers.forEach((layer, i) => {
    const url = /^url\(\s*(['"]?)(.*?)\1\s*\)$/s.exec(layer);
    if (url) {
      const natural = loaded(url[2]);
      out.push({ kind: "image", url: url[2], size: listAt(sizes, i, "auto"), position: listAt(positions, i, "0% 0%"), repeat: listAt(repeats, i, "repeat"), ...(natural ? { natural } : {}) });
    } else if (/gradient\(/i.test(layer)) out.push({ kind: "gradient", css: layer });
  });
  return out;
}

export function clipsToText(cs: Computed): boolean {
  const clip = cs.backgroundClip || cs.webkitBackgroundClip || "";
  return clip === "text";
}


const CLIPPING = new Set(["hidden", "clip", "scroll", "auto"]);

export function boxStyleOf(cs: Computed, width: number, height: number, loaded: (url: string) => { width: number; height: number } | undefined): BoxStyle {
  const style = emptyStyle();
  const text = clipsToText(cs);
  style.backgroundColor = text ? "rgba(0, 0, 0, 0)" : cs.backgroundColor || style.backgroundColor;
  style.backgrounds = text ? [] : readBackgrounds(cs, loaded);
  const styles = [cs.borderTopStyle, cs.borderRightStyle, cs.borderBottomStyle, cs.borderLeftStyle].map((s) => s || "none") as Four<string>;
  const widths = styles.map((s, i) => (s === "none" || s === "hidden" ? 0 : px(i === 0 ? cs.borderTopWidth : i === 1 ? cs.borderRightWidth : i === 2 ? cs.borderBottomWidth : cs.borderLeftWidth))) as Four<number>;
  if (widths.some((w) => w > 0)) {
    const colors = [cs.borderTopColor, cs.borderRightColor, cs.borderBottomColor, cs.borderLeftColor] as Four<string>;
    style.border = { widths, colors, styles };
  }
  style.radii = [
    cornerRadius(cs.borderTopLeftRadius, width, height),
    cornerRadius(cs.borderTopRightRadius, width, height),
    cornerRadius(cs.borderBottomRightRadius, width, height),
    cornerRadius(cs.borderBottomLeftRadius, width, height),
  ];
  style.shadows = readShadows(cs.boxShadow);
  style.opacity = cs.opacity === "" ? 1 : parseFloat(cs.opacity);
  style.clip = CLIPPING.has(cs.overflowX) || CLIPPING.has(cs.overflowY);
  style.blendMode = cs.mixBlendMode || "normal";
  const blur = /blur\(\s*([\d.]+)px\s*\)/.exec(cs.filter || "");
  style.blur = blur ? parseFloat(blur[1]) : 0;
  style.padding = [px(cs.paddingTop), px(cs.paddingRight), px(cs.paddingBottom), px(cs.paddingLeft)];
  return style;
}

function unquote(family: string): string {
  const t = family.trim();
  if ((t.startsWith('"') && t.endsWith('"')) || (t.startsWith("'") && t.endsWith("'"))) return t.slice(1, -1);
  return t;
}

export function fontFamiliesOf(value: string): string[] {
  return splitTopLevel(value).map(unquote).filter(Boolean);
}

export function weightOf(value: string): number {
  const n = Number(value);
  if (Number.isFinite(n) && value.trim() !== "") return n;
  return value === "bold" ? 700 : 400;
}

function lengthOrNull(value: string, nulls: string[]): number | null {
  if (!value || nulls.includes(value)) return null;
  const n = parseFloat(value);
  return Number.isFinite(n) ? n : null;
}

export function textStyleOf(cs: Computed): TextStyle {
  const line = cs.textDecorationLine || cs.textDecoration || "";
  const fill = cs.webkitTextFillColor;
  const transform = cs.textTransform;
  const style: TextStyle = {
    fontFamilies: fontFamiliesOf(cs.fontFamily),
    fontSize: px(cs.fontSize),
    fontWeight: weightOf(cs.fontWeight),
    italic: cs.fontStyle === "italic" || cs.fontStyle.startsWith("oblique"),
    lineHeight: cs.lineHeight === "normal" ? null : lengthOrNull(cs.lineHeight, []),
    letterSpacing: cs.letterSpacing === "normal" ? 0 : px(cs.letterSpacing),
    color: fill && fill !== "currentcolor" && fill !== "currentColor" ? fill : cs.color,
    decoration: line.includes("line-through") ? "line-through" : line.includes("underline") ? "underline" : "none",
    decorationColor: cs.textDecorationColor,
    decorationStyle: cs.textDecorationStyle || "solid",
    decorationThickness: lengthOrNull(cs.textDecorationThickness, ["auto", "from-font"]),
    underlineOffset: lengthOrNull(cs.textUnderlineOffset, ["auto"]),
    transform: transform === "uppercase" || transform === "lowercase" || transform === "capitalize" ? transform : "none",
    fontFeatureSettings: cs.fontFeatureSettings || "normal",
    fontVariantNumeric: cs.fontVariantNumeric || "normal",
    fontVariantLigatures: cs.fontVariantLigatures || "normal",
    fontVariantCaps: cs.fontVariantCaps || "normal",
    fontVariantAlternates: cs.fontVariantAlternates || "normal",
    fontVariationSettings: cs.fontVariationSettings || "normal",
    opticalSizing: cs.fontOpticalSizing || "auto",
    textShadow: cs.textShadow || "none",
    wordSpacing: cs.wordSpacing === "normal" ? 0 : px(cs.wordSpacing),
  };
  return style;
}

export { isTransparent };

// What the design search reads of fonts in a query: the words that narrow the font hits to a kind
// of typeface, the system fonts a query may name (which need no web font), and the pairings a font
// hit suggests.

import { STYLE_PRESETS } from "../helpers/style-presets";
import { fontStackOf, type WebFont, type WebFontKind } from "./web-fonts";

/** A word that keeps only some fonts: of one kind, with a tag, or with variation axes. */
export type FontWord = { kind: WebFontKind } | { tag: string } | { variable: true };

const KIND_OF_WORD: Record<string, WebFontKind> = {
  sans: "sans", grotesque: "sans", grotesk: "sans",
  serif: "serif", serifs: "serif",
  mono: "mono", monospace: "mono", monospaced: "mono",
  handwriting: "handwriting", handwritten: "handwriting", script: "handwriting",
};
const TAG_WORDS = new Set(["display", "condensed", "geometric", "rounded", "slab"]);

/** The font words of a query's words, in order; "sans serif" and "sans-serif" are one word for sans fonts. */
export function fontWordsOf(words: readonly string[]): FontWord[] {
  const out: FontWord[] = [];
  const lower = words.map((w) => w.toLowerCase());
  for (let i = 0; i < lower.length; i++) {
    const w = lower[i];
    if (w === "sans-serif" || (w === "sans" && lower[i + 1] === "serif")) {
      out.push({ kind: "sans" });
      if (w === "sans") i++;
      continue;
    }
    if (KIND_OF_WORD[w]) out.push({ kind: KIND_OF_WORD[w] });
    else if (TAG_WORDS.has(w)) out.push({ tag: w });
    else if (w === "variable") out.push({ variable: true });
  }
  return out;
}

/** What a font hit knows of its font, for the filters and the answer. */
export interface FontInfo {
  family: string;
  kind: WebFontKind | "system";
  tags: string;
  axes: readonly string[];
  /** The family with its fallbacks, as `--font-sans` takes it. */
  stack: string;
  pairs: FontPair[];
}

/** A font pairing: the heading, body and code families to set together. */
export interface FontPair {
  display: string;
  body: string;
  mono?: string;
  /** The style preset the pairing comes from, when one does. */
  style?: string;
}

/** Whether a font passes every font word of the query. */
export function fontMatches(font: FontInfo, words: readonly FontWord[]): boolean {
  return words.every((w) => {
    if ("variable" in w) return font.axes.some((a) => !/^ital /.test(a));
    if ("kind" in w) return font.kind === w.kind || (font.kind === "system" && systemKind(font.family) === w.kind);
    return font.kind === w.tag || font.tags.split(" ").includes(w.tag) || font.family.toLowerCase().split(" ").includes(w.tag);
  });
}

// Classic heading and body pairings of the curated fonts, beside the style presets' own.
const PAIRINGS: ReadonlyArray<FontPair> = [
  { display: "Playfair Display", body: "Source Sans 3" },
  { display: "Playfair Display", body: "Lato" },
  { display: "Montserrat", body: "Merriweather" },
  { display: "Montserrat", body: "Open Sans" },
  { display: "Poppins", body: "Nunito Sans" },
  { display: "Raleway", body: "Roboto" },
  { display: "Work Sans", body: "Lora" },
  { display: "Libre Baskerville", body: "Source Sans 3" },
  { display: "EB Garamond", body: "Karla" },
  { display: "Cormorant Garamond", body: "Mulish" },
  { display: "Public Sans", body: "Crimson Pro" },
  { display: "DM Serif Display", body: "DM Sans", mono: "DM Mono" },
  { display: "Instrument Serif", body: "Instrument Sans" },
  { display: "Schibsted Grotesk", body: "Newsreader" },
  { display: "Lexend", body: "Literata" },
  { display: "Bitter", body: "Hanken Grotesk" },
  { display: "Noto Serif", body: "Noto Sans" },
  { display: "Bebas Neue", body: "Barlow" },
  { display: "Caveat", body: "Nunito" },
  { display: "Bricolage Grotesque", body: "Figtree" },
  { display: "Outfit", body: "Manrope" },
  { display: "Urbanist", body: "Rubik" },
  { display: "Fraunces", body: "Onest" },
  { display: "Geist", body: "Geist", mono: "Geist Mono" },
  { display: "Source Serif 4", body: "Source Sans 3", mono: "Source Code Pro" },
];

const MAX_PAIRS = 3;

/** The pairings a font takes part in: the style presets' first, then the classic ones; at most three. */
export function pairsOf(family: string): FontPair[] {
  const out: FontPair[] = [];
  const seen = new Set<string>();
  const add = (p: FontPair) => {
    const key = `${p.display}|${p.body}|${p.mono ?? ""}`;
    if (seen.has(key) || out.length >= MAX_PAIRS) return;
    seen.add(key);
    out.push(p);
  };
  for (const preset of STYLE_PRESETS) {
    const f = preset.fonts;
    if ([f.display, f.body, f.mono].some((x) => x.family === family)) add({ display: f.display.family, body: f.body.family, mono: f.mono.family, style: preset.name });
  }
  for (const p of PAIRINGS) if (p.display === family || p.body === family || p.mono === family) add(p);
  return out;
}

const KIND_TAGS: Record<WebFontKind, string> = { sans: "sans", serif: "serif", mono: "mono monospace monospaced", display: "display", handwriting: "handwriting handwritten script" };

/** The words a font is found by beside its own: its kind's words, and "variable" when it has axes beyond italics. */
export const fontSearchTags = (font: WebFont) => `${KIND_TAGS[font.kind]}${font.axes.some((a) => !/^ital /.test(a)) ? " variable" : ""} ${font.tags}`;

export function webFontInfo(font: WebFont): FontInfo {
  return { family: font.family, kind: font.kind, tags: font.tags, axes: font.axes, stack: fontStackOf(font), pairs: pairsOf(font.family) };
}

/** A system font: on the person's device already, so it takes no web font, only a stack of fallbacks. */
export interface SystemFont {
  family: string;
  kind: "sans" | "serif" | "mono";
  stack: string;
  /** A name that is also everyday words counts only when the query asks for fonts. */
  common?: boolean;
}

const APPLE_SANS = "-apple-system, BlinkMacSystemFont, system-ui, sans-serif";
const APPLE_MONO = "ui-monospace, SFMono-Regular, Menlo, monospace";
const sys = (family: string, kind: SystemFont["kind"], stack: string, common = false): SystemFont => (common ? { family, kind, stack, common } : { family, kind, stack });

/** The system fonts a query may name, the longer names first so that "Helvetica Neue" wins over "Helvetica". */
export const SYSTEM_FONTS: readonly SystemFont[] = [
  sys("SF Pro Display", "sans", APPLE_SANS),
  sys("SF Pro Text", "sans", APPLE_SANS),
  sys("SF Pro", "sans", APPLE_SANS),
  sys("San Francisco", "sans", APPLE_SANS),
  sys("SF Mono", "mono", APPLE_MONO),
  sys("New York", "serif", "ui-serif, 'New York', Georgia, serif", true),
  sys("Helvetica Neue", "sans", "'Helvetica Neue', Helvetica, Arial, sans-serif"),
  sys("Helvetica", "sans", "Helvetica, Arial, sans-serif"),
  sys("Arial", "sans", "Arial, Helvetica, sans-serif"),
  sys("Segoe UI", "sans", "'Segoe UI', system-ui, sans-serif"),
  sys("Verdana", "sans", "Verdana, Geneva, sans-serif"),
  sys("Tahoma", "sans", "Tahoma, Verdana, sans-serif"),
  sys("Trebuchet MS", "sans", "'Trebuchet MS', Helvetica, sans-serif"),
  sys("Avenir Next", "sans", "'Avenir Next', Avenir, system-ui, sans-serif"),
  sys("Avenir", "sans", "Avenir, 'Avenir Next', system-ui, sans-serif"),
  sys("Futura", "sans", "Futura, 'Trebuchet MS', sans-serif"),
  sys("Gill Sans", "sans", "'Gill Sans', 'Gill Sans MT', Calibri, sans-serif"),
  sys("Times New Roman", "serif", "'Times New Roman', Times, serif"),
  sys("Georgia", "serif", "Georgia, 'Times New Roman', serif", true),
  sys("Palatino", "serif", "Palatino, 'Palatino Linotype', Georgia, serif"),
  sys("Courier New", "mono", "'Courier New', Courier, monospace"),
  sys("Menlo", "mono", "Menlo, Monaco, Consolas, monospace"),
  sys("Monaco", "mono", "Monaco, Menlo, Consolas, monospace"),
  sys("Consolas", "mono", "Consolas, Menlo, Monaco, monospace"),
  sys("system-ui", "sans", APPLE_SANS),
  sys("-apple-system", "sans", APPLE_SANS),
];

const systemKind = (family: string) => SYSTEM_FONTS.find((f) => f.family === family)?.kind;

const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
const NAMED = SYSTEM_FONTS.map((f) => [f, new RegExp(`(?:^|[^\\w-])${escape(f.family).replace(/ /g, "\\s+")}(?![\\w-])`, "i")] as const);

/** The first system font the query names, the longest name first; `fonts` when the query asks for fonts. */
export function systemFontIn(query: string, fonts: boolean): SystemFont | null {
  for (const [font, pattern] of NAMED) if ((fonts || !font.common) && pattern.test(query)) return font;
  return null;
}

export function systemFontInfo(font: SystemFont): FontInfo {
  return { family: font.family, kind: "system", tags: `system ${font.kind}`, axes: [], stack: font.stack, pairs: [] };
}

/** The hint for a query that names a system font. */
export const systemFontHint = (font: SystemFont) =>
  `${font.family} is a system font: it is on the person's device already and has no web font to link, so set it with fallbacks for the devices that lack it, such as SetTokens({"--font-sans": ${JSON.stringify(font.stack)}}).`;

/** Every family a pairing names is one of the curated web fonts (the catalogue's test reads this). */
export const pairingFamilies = (): string[] => [...new Set(PAIRINGS.flatMap((p) => [p.display, p.body, ...(p.mono ? [p.mono] : [])]))];

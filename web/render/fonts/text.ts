// Text against a parsed face: measuring, glyph coverage, glyph outlines, text case, the
// variation for a style and size, and the OpenType features a text asks for.

import { parse, type Font, type Glyph, type PathCommand, type RenderOptions } from "opentype.js";
import type { SceneNode } from "../scene-types";

const parsed = new WeakMap<Uint8Array, Font | null>();

/** The face parsed once per bytes; null when the bytes are no font. */
export function parsedFont(bytes: Uint8Array): Font | null {
  if (!parsed.has(bytes)) {
    let font: Font | null = null;
    try {
      font = parse(bytes.slice().buffer);
    } catch {
      font = null;
    }
    parsed.set(bytes, font);
  }
  return parsed.get(bytes) ?? null;
}

/** Features applied by shaping that are never offered to people. */
export const HIDDEN_FEATURES: ReadonlySet<string> = new Set(
  "aalt abvf abvm abvs akhn blwf blwm blws ccmp cfar cjct curs dist fina fin2 fin3 half haln init isol mark medi med2 mkmk mset nukt pref pres pstf psts rclt rkrf rlig rphf rtlm rvrn size vatu vert vrt2".split(" "),
);

export const DEFAULT_ON_FEATURES: readonly string[] = "abvm blwm calt ccmp clig curs dist kern liga locl mark mkmk rclt rlig rvrn".split(" ");

/** The font's own feature tags from its substitution and positioning tables. */
export function featureTags(font: Font): string[] {
  const tags = new Set<string>();
  for (const table of [font.tables.gsub, font.tables.gpos]) for (const f of table?.features ?? []) tags.add(f.tag);
  return [...tags];
}

/** The features a text turns on: the font's default ones, small caps for its case, then its own. */
export function textFeatures(font: Font | null, textCase: SceneNode["textCase"], own: SceneNode["fontFeatures"]): string[] {
  const has = new Set(font ? featureTags(font) : []);
  const out = DEFAULT_ON_FEATURES.filter((t) => has.has(t));
  if (textCase === "SMALL_CAPS" || textCase === "SMALL_CAPS_FORCED") out.push("smcp");
  if (textCase === "SMALL_CAPS_FORCED") out.push("c2sc");
  const on = new Set(out);
  for (const f of own) {
    const tag = f.tag.toLowerCase();
    if (f.on) on.add(tag);
    else on.delete(tag);
  }
  return [...on];
}

/** Axis values for a style: explicit ones clamped to the axis, else weight, optical size and italic from the style. */
export function variationFor(font: Font | null, weight: number, italic: boolean, fontSize: number, explicit: SceneNode["fontVariations"] = []): Record<string, number> {
  const axes = font?.tables.fvar?.axes ?? [];
  const out: Record<string, number> = {};
  const given = new Map(explicit.map((v) => [v.axis, v.value]));
  const clamp = (a: (typeof axes)[number], v: number) => Math.min(a.maxValue, Math.max(a.minValue, v));
  const hasItal = axes.some((a) => a.tag === "ital");
  for (const a of axes) {
    if (given.has(a.tag) && Number.isFinite(given.get(a.tag))) out[a.tag] = clamp(a, given.get(a.tag)!);
    else if (a.tag === "wght") out.wght = clamp(a, weight);
    else if (a.tag === "opsz") out.opsz = clamp(a, fontSize);
    else if (a.tag === "ital" && italic) out.ital = a.maxValue;
    else if (a.tag === "slnt" && italic && !hasItal) out.slnt = a.minValue < 0 ? a.minValue : a.maxValue;
  }
  return out;
}

/** Upper, lower or title case; other cases leave the text as it is. */
export function applyTextCase(text: string, textCase: SceneNode["textCase"]): string {
  if (textCase === "UPPER") return text.toUpperCase();
  if (textCase === "LOWER") return text.toLowerCase();
  if (textCase === "TITLE") return text.replace(/[\p{L}\p{N}]+/gu, (w) => w.charAt(0).toUpperCase() + w.slice(1).toLowerCase());
  return text;
}

interface Positioning {
  getKerningTables(script: string): unknown;
  getKerningValue(tables: unknown, left: number, right: number): number;
  getDefaultScriptName(): string;
}

/**
 * The glyphs of a text with their pen positions: one glyph per character, advances and pair
 * kerning, so measuring and drawing agree whatever substitutions the font carries.
 */
export function glyphRun(font: Font, text: string, fontSize: number): { glyphs: Array<{ glyph: Glyph; x: number }>; width: number } {
  const scale = fontSize / font.unitsPerEm;
  const position = (font as unknown as { position?: Positioning }).position;
  let tables: unknown = null;
  try {
    tables = position ? position.getKerningTables(position.getDefaultScriptName()) : null;
  } catch {
    tables = null;
  }
  const glyphs: Array<{ glyph: Glyph; x: number }> = [];
  let x = 0;
  let previous: Glyph | null = null;
  for (const char of text) {
    let glyph: Glyph;
    try {
      glyph = font.charToGlyph(char);
    } catch {
      continue;
    }
    if (previous) {
      let kern = 0;
      try {
        kern = tables && position ? position.getKerningValue(tables, previous.index, glyph.index) : font.getKerningValue(previous, glyph);
      } catch {
        kern = 0;
      }
      if (Number.isFinite(kern)) x += kern * scale;
    }
    glyphs.push({ glyph, x });
    const advance = (glyph.advanceWidth ?? 0) * scale;
    if (Number.isFinite(advance)) x += advance;
    previous = glyph;
  }
  return { glyphs, width: x };
}

export function lineHeightOf(font: Font, fontSize: number): number {
  const scale = fontSize / font.unitsPerEm;
  const gap = font.tables.os2?.sTypoLineGap ?? font.tables.hhea?.lineGap ?? 0;
  return Math.ceil((font.ascender - font.descender + gap) * scale);
}

/** Width and height of one run of text; wrapped to the maximum width by whole lines when it is exceeded. */
export function measureWith(font: Font, text: string, fontSize: number, maxWidth?: number, lineHeight?: number, options: RenderOptions = {}): { width: number; height: number } {
  const size = Number.isFinite(fontSize) && fontSize > 0 ? fontSize : 14;
  const line = lineHeight !== undefined && Number.isFinite(lineHeight) ? lineHeight : lineHeightOf(font, size);
  void options;
  const width = glyphRun(font, text, size).width;
  if (maxWidth !== undefined && maxWidth > 0 && width > maxWidth) return { width: maxWidth, height: Math.ceil(width / maxWidth) * line };
  return { width, height: line };
}

export function coverageWith(font: Font | null, char: string): "has" | "missing" | "unknown" {
  if (!font) return "unknown";
  try {
    return font.hasChar(char) ? "has" : "missing";
  } catch {
    return "unknown";
  }
}

export interface GlyphOutline {
  commands: PathCommand[];
  x: number;
  advance: number;
}

/** Per glyph: its outline at the size with y pointing down, its pen position and advance (kerning included). */
export function outlinesWith(font: Font, text: string, fontSize: number, options: RenderOptions = {}): GlyphOutline[] {
  const out: GlyphOutline[] = [];
  const scale = fontSize / font.unitsPerEm;
  for (const { glyph, x } of glyphRun(font, text, fontSize).glyphs) {
    try {
      // The path is drawn at the baseline with y already pointing down, as a canvas has it.
      const path = glyph.getPath(0, 0, fontSize, options, font);
      out.push({ commands: path.commands, x, advance: (glyph.advanceWidth ?? 0) * scale });
    } catch {
      out.push({ commands: [], x, advance: (glyph.advanceWidth ?? 0) * scale });
    }
  }
  return out;
}

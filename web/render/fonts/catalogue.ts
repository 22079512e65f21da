// The online catalogue's families as the build listed them, and the variable axes of font files.

import { parse, type Font } from "opentype.js";

export type FontCategory = "sans-serif" | "serif" | "monospace" | "display" | "handwriting";

export interface CatalogueEntry {
  family: string;
  normal: number[];
  italic: number[];
  category: FontCategory;
  axes: Array<{ tag: string; min: number; max: number; default: number }>;
}

export interface HeadFontRecord {
  family: string;
  weights: number[];
  italic: boolean;
  source: "google";
  axes: Array<{ tag: string; min: number; max: number }>;
}

const CATEGORIES: Record<string, FontCategory> = { s: "sans-serif", r: "serif", m: "monospace", d: "display", h: "handwriting" };

/** One "family:flags:category:axes" line; null when it cannot be read. */
export function parseCatalogueLine(line: string): CatalogueEntry | null {
  const parts = line.split(":");
  if (parts.length < 3 || !parts[0]) return null;
  const [family, flagText, category, axisText] = parts;
  const flags = parseInt(flagText, 36);
  if (!Number.isFinite(flags)) return null;
  const normal: number[] = [];
  const italic: number[] = [];
  for (let bit = 0; bit < 9; bit++) {
    if (flags & (1 << bit)) normal.push((bit + 1) * 100);
    if (flags & (1 << (bit + 9))) italic.push((bit + 1) * 100);
  }
  const axes: CatalogueEntry["axes"] = [];
  for (const a of (axisText ?? "").split(",").filter(Boolean)) {
    const m = /^(.{4})(-?[\d.]+)\.\.(-?[\d.]+)=(-?[\d.]+)$/.exec(a);
    if (m) axes.push({ tag: m[1], min: Number(m[2]), max: Number(m[3]), default: Number(m[4]) });
  }
  return { family, normal, italic, category: CATEGORIES[category] ?? "sans-serif", axes };
}

let entries: Promise<CatalogueEntry[]> | null = null;

/** The catalogue's families, loaded on first use. */
export function googleFamilies(): Promise<CatalogueEntry[]> {
  entries ??= import("virtual:plovik-font-list").then((m) =>
    m.default.split("\n").map(parseCatalogueLine).filter((e): e is CatalogueEntry => e !== null),
  );
  return entries;
}

/** The head font record a design keeps for a catalogue family. */
export function googleFontFamily(entry: CatalogueEntry): HeadFontRecord {
  const weights = [...new Set([...entry.normal, ...entry.italic])].sort((a, b) => a - b);
  return { family: entry.family, weights, italic: entry.italic.length > 0, source: "google", axes: entry.axes.map(({ tag, min, max }) => ({ tag, min, max })) };
}

export interface FontAxis {
  tag: string;
  name: string;
  min: number;
  max: number;
  default: number;
}

const AXIS_NAMES: Record<string, string> = {
  wght: "Weight", wdth: "Width", opsz: "Optical size", slnt: "Slant", ital: "Italic", GRAD: "Grade", XOPQ: "Thick stroke", XTRA: "Counter width",
  YOPQ: "Thin stroke", YTLC: "Lowercase height", YTUC: "Uppercase height", YTAS: "Ascender height", YTDE: "Descender depth", YTFI: "Figure height",
  CASL: "Casual", CRSV: "Cursive", MONO: "Monospace", SOFT: "Softness", WONK: "Wonky", FILL: "Fill", ROND: "Roundness", BNCE: "Bounce", SPAC: "Spacing", YEAR: "Year",
};

/** The variable axes of a parsed font, hidden ones left out; names from the font, else the usual ones. */
export function axesOf(font: Font): FontAxis[] {
  const axes = font.tables.fvar?.axes ?? [];
  return axes
    .filter((a) => ((a.flags ?? 0) & 1) === 0)
    .map((a) => ({ tag: a.tag, name: a.name?.en ?? AXIS_NAMES[a.tag] ?? a.tag, min: a.minValue, max: a.maxValue, default: a.defaultValue }));
}

/** The variable axes of a font file (sfnt bytes); none when it is not a readable variable font. */
export function readFontAxes(bytes: Uint8Array): FontAxis[] {
  try {
    return axesOf(parse(bytes.slice().buffer));
  } catch {
    return [];
  }
}

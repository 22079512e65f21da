// The page's @font-face rules, the fonts it has loaded, and the font files a capture can bring along.

import { splitTopLevel } from "./style";
import type { Capture, CapturedFontFace, FontFace, LoadedFont } from "./types";

const GENERIC = new Set(["serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui", "ui-sans-serif", "ui-serif", "ui-monospace", "ui-rounded", "math", "emoji", "fangsong", "-apple-system", "blinkmacsystemfont"]);

export function isGenericFamily(family: string): boolean {
  return GENERIC.has(family.trim().toLowerCase());
}

function unquote(text: string): string {
  const t = text.trim();
  return /^(["']).*\1$/s.test(t) ? t.slice(1, -1) : t;
}

function weightValue(word: string): number {
  if (word === "bold") return 700;
  if (word === "normal") return 400;
  const n = parseFloat(word);
  return Number.isFinite(n) ? n : 400;
}

export function weightRange(value: string): [number, number] {
  const words = value.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return [400, 400];
  const from = weightValue(words[0]);
  return [from, words.length > 1 ? weightValue(words[1]) : from];
}

function faceOf(rule: CSSFontFaceRule, base: string): FontFace | null {
  const s = rule.style;
  const family = unquote(s.getPropertyValue("font-family"));
  const src = s.getPropertyValue("src");
  if (!family || !src) return null;
  const sources: FontFace["sources"] = [];
  for (const part of splitTopLevel(src)) {
    const url = /url\(\s*(['"]?)(.*?)\1\s*\)/s.exec(part);
    if (!url) continue;
    const format = /format\(\s*(['"]?)(.*?)\1\s*\)/.exec(part);
    let resolved = url[2];
    try {
      resolved = new URL(url[2], base).href;
    } catch {
      // Kept as written when it cannot be resolved.
    }
    sources.push({ url: resolved, format: format ? format[2] : "" });
  }
  if (sources.length === 0) return null;
  const style = s.getPropertyValue("font-style").trim();
  const variations = s.getPropertyValue("font-variation-settings").trim();
  return { family, weight: weightRange(s.getPropertyValue("font-weight") || "400"), italic: style.startsWith("italic") || style.startsWith("oblique"), sources, ...(variations && variations !== "normal" ? { variations } : {}) };
}

function collect(rules: CSSRuleList, base: string, out: FontFace[]): void {
  for (const rule of rules) {
    if (rule.constructor.name === "CSSFontFaceRule" || (rule as CSSRule).type === 5) {
      const face = faceOf(rule as CSSFontFaceRule, base);
      if (face) out.push(face);
    } else if ("cssRules" in rule && (rule as CSSGroupingRule).cssRules) collect((rule as CSSGroupingRule).cssRules, base, out);
  }
}

export function readFontFaces(doc: Document): FontFace[] {
  const out: FontFace[] = [];
  for (const sheet of doc.styleSheets) {
    let rules: CSSRuleList;
    try {
      rules = sheet.cssRules;
    } catch {
      continue; // a sheet of another origin cannot be read
    }
    collect(rules, sheet.href ?? doc.baseURI, out);
  }
  return out;
}

export function readLoadedFonts(doc: Document): LoadedFont[] {
  const out: LoadedFont[] = [];
  const fonts = (doc as Document & { fonts?: FontFaceSet }).fonts;
  if (!fonts) return out;
  fonts.forEach((f) => {
    if (f.status === "loaded") out.push({ family: unquote(f.family), weight: f.weight, style: f.style });
  });
  return out;
}

const FORMAT_RANK = ["woff2", "truetype", "ttf", "opentype", "otf", "woff"];

function formatOf(source: { url: string; format: string }): string {
  if (source.format) return source.format.toLowerCase().replace("-variations", "");
  const ext = /\.([a-z0-9]+)(?:[?#].*)?$/i.exec(source.url);
  return ext ? ext[1].toLowerCase() : "";
}

/** The font files of the capture's loaded fonts, best format first, once per family, weights and style. */
export function capturedFontFaces(capture: Capture): { faces: CapturedFontFace[]; families: Set<string> } {
  const faces: CapturedFontFace[] = [];
  const seen = new Set<string>();
  for (const font of capture.loadedFonts) {
    const family = font.family.trim();
    const weight = weightRange(font.weight);
    const italic = font.style.startsWith("italic") || font.style.startsWith("oblique");
    const face = capture.fontFaces.find((f) => f.family.toLowerCase() === family.toLowerCase() && f.italic === italic && f.weight[0] === weight[0] && f.weight[1] === weight[1]);
    if (!face) continue;
    let best: { url: string; format: string } | null = null;
    let rank = Infinity;
    for (const source of face.sources) {
      const format = formatOf(source);
      const r = FORMAT_RANK.indexOf(format);
      if (r >= 0 && r < rank) {
        rank = r;
        best = { url: source.url, format };
      }
    }
    if (!best) continue;
    const key = `${family.toLowerCase()}|${weight.join("-")}|${italic}`;
    if (seen.has(key)) continue;
    seen.add(key);
    faces.push({ family: face.family, weight, italic, url: best.url, format: best.format });
  }
  return { faces, families: new Set(faces.map((f) => f.family.toLowerCase())) };
}

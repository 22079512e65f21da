// The theme style sheet: `@theme` tokens, mode overrides on data attributes and other CSS.
import postcss, { type AtRule, type ChildNode, type Declaration, type Root, type Rule } from "postcss";
import type { FontFaceRule, HeadFont, ModeSet, Theme, Token } from "../model";

const MODE_SELECTOR = /^\[data-([A-Za-z0-9_-]+)=(?:"([^"]*)"|'([^']*)')\]$/;

/**
 * Takes the custom properties of a block as tokens, with the comments written before each and
 * after it on its line; those comments leave the block with them. Returns the comments left
 * at the block's end, and removes what it took.
 */
function takeTokens(container: Rule | AtRule, into: Token[]): string[] {
  let pending: postcss.Comment[] = [];
  let last: Token | undefined;
  const taken: ChildNode[] = [];
  for (const n of container.nodes ?? []) {
    if (n.type === "comment") {
      if (last && last.after === undefined && !(n.raws.before ?? "").includes("\n")) {
        last.after = n.toString();
        taken.push(n);
      } else pending.push(n);
      continue;
    }
    if (n.type === "decl" && n.prop.startsWith("--")) {
      const token: Token = { name: n.prop, value: n.value.trim() + (n.important ? " !important" : "") };
      if (pending.length) token.before = pending.map((c) => c.toString());
      taken.push(n, ...pending);
      into.push(token);
      last = token;
    } else last = undefined;
    // Comments before another declaration stay with it.
    pending = [];
  }
  // Comments after the last override belong to the block; after another declaration, to that one.
  const atEnd = last !== undefined || !container.nodes?.some((n) => n.type !== "comment");
  if (atEnd) taken.push(...pending);
  for (const n of taken) n.remove();
  return atEnd ? pending.map((c) => c.toString()) : [];
}

/** Reads theme CSS into tokens, modes and the remaining CSS; throws the CSS parser's error. */
export function readTheme(css: string): Theme {
  const root = postcss.parse(css);
  const tokens: Token[] = [];
  const modes: ModeSet[] = [];
  let themeEnd: string[] = [];
  for (const node of [...root.nodes]) {
    if (node.type === "atrule" && node.name === "theme" && node.params.trim() === "") {
      themeEnd = [...themeEnd, ...takeTokens(node, tokens)];
    } else if (node.type === "rule") {
      const m = MODE_SELECTOR.exec(node.selector.trim());
      if (!m) continue;
      // A rule with other declarations and no overrides is ordinary CSS; an empty one is a mode without overrides.
      const hasOverrides = node.nodes.some((n) => n.type === "decl" && n.prop.startsWith("--"));
      const empty = !node.nodes.some((n) => n.type !== "comment");
      if (!hasOverrides && !empty) continue;
      const attribute = m[1];
      const value = m[2] ?? m[3];
      let set = modes.find((s) => s.attribute === attribute);
      if (!set) {
        set = { attribute, defaultValue: "", modes: [] };
        modes.push(set);
      }
      let mode = set.modes.find((md) => md.value === value);
      if (!mode) {
        mode = { value, overrides: [] };
        set.modes.push(mode);
      }
      const end = takeTokens(node, mode.overrides);
      if (end.length) mode.endComments = [...(mode.endComments ?? []), ...end];
    } else continue;
    const container = node as Rule | AtRule;
    if (!container.nodes?.some((n) => n.type !== "comment")) node.remove();
  }
  const theme: Theme = { tokens, modes, extraCss: root.toString().trim() };
  if (themeEnd.length) theme.endComments = themeEnd;
  return theme;
}

/** The lines of a block's tokens and comments, indented. */
function tokenLines(tokens: readonly Token[], end: readonly string[] = []): string[] {
  const lines: string[] = [];
  for (const t of tokens) {
    for (const c of t.before ?? []) lines.push(`  ${c}`);
    lines.push(`  ${t.name}: ${t.value};${t.after ? ` ${t.after}` : ""}`);
  }
  for (const c of end) lines.push(`  ${c}`);
  return lines;
}

/** Prints a theme back as its style sheet text. */
export function printTheme(theme: Theme): string {
  const blocks: string[] = [];
  blocks.push(["@theme {", ...tokenLines(theme.tokens, theme.endComments), "}"].join("\n"));
  for (const set of theme.modes) {
    for (const mode of set.modes) {
      blocks.push([`[data-${set.attribute}=${JSON.stringify(mode.value)}] {`, ...tokenLines(mode.overrides, mode.endComments), "}"].join("\n"));
    }
  }
  const extra = theme.extraCss.trim();
  if (extra) blocks.push(extra);
  return blocks.join("\n\n");
}

/** The theme's style sheet text, used as a cache key for class engines. */
export const themeCss = printTheme;

/** The multiples of 100 from `min` (rounded up to 100) through `max`. */
export function weightsInRange(min: number, max: number): number[] {
  const out: number[] = [];
  for (let w = Math.ceil(min / 100) * 100; w <= max; w += 100) out.push(w);
  return out;
}

export function isInter(name: string): boolean {
  return name.trim().toLowerCase() === "inter";
}

function decodeFamily(text: string): string | undefined {
  const t = text.trim();
  if (t.startsWith('"') && t.endsWith('"') && t.length >= 2) {
    try {
      return JSON.parse(t) as string;
    } catch {
      return undefined;
    }
  }
  if (t.startsWith("'") && t.endsWith("'") && t.length >= 2) return t.slice(1, -1);
  return t || undefined;
}

function readFace(rule: AtRule): { family: string; face: FontFaceRule } | undefined {
  const nodes = (rule.nodes ?? []).filter((n) => n.type !== "comment");
  if (nodes.length !== 4 || nodes.some((n) => n.type !== "decl")) return undefined;
  const byProp = new Map((nodes as Declaration[]).map((d) => [d.prop.toLowerCase(), d.value.trim()]));
  const family = byProp.get("font-family");
  const src = byProp.get("src");
  const weight = byProp.get("font-weight");
  const style = byProp.get("font-style");
  if (byProp.size !== 4 || family === undefined || !src || !weight || !style) return undefined;
  const name = decodeFamily(family);
  const url = /^url\(\s*(?:"([^"]*)"|'([^']*)'|([^"'()\s]+))\s*\)$/.exec(src);
  const weights = weight.split(/\s+/);
  if (!name || !url || weights.length > 2 || weights.some((w) => !/^\d+(\.\d+)?$/.test(w))) return undefined;
  if (style !== "normal" && style !== "italic") return undefined;
  const face: FontFaceRule = { url: url[1] ?? url[2] ?? url[3], weight: Number(weights[0]), style };
  if (weights.length === 2) face.maxWeight = Number(weights[1]);
  return { family: name, face };
}

/**
 * Moves the well-formed `@font-face` rules of `extraCss` into head fonts (self-hosted
 * families); other rules stay. Returns the remaining CSS and the new font list.
 */
export function readFontFaces(extraCss: string, fonts: readonly HeadFont[] = []): { extraCss: string; fonts: HeadFont[] } {
  let root: Root;
  try {
    root = postcss.parse(extraCss);
  } catch {
    return { extraCss, fonts: [...fonts] };
  }
  const out: HeadFont[] = fonts.map((f) => ({ ...f }));
  let moved = false;
  for (const node of [...root.nodes]) {
    if (node.type !== "atrule" || node.name.toLowerCase() !== "font-face") continue;
    const read = readFace(node);
    if (!read) continue;
    moved = true;
    node.remove();
    let font = out.find((f) => f.family === read.family && typeof f.source === "object");
    if (!font) {
      font = { family: read.family, weights: [], italic: false, source: { faces: [] } };
      out.push(font);
    }
    const source = font.source as { faces: FontFaceRule[] };
    const faces = source.faces;
    const f = read.face;
    if (!faces.some((x) => x.url === f.url && x.weight === f.weight && x.maxWeight === f.maxWeight && x.style === f.style)) {
      font.source = { faces: [...faces, f] };
    }
    const added = f.maxWeight !== undefined ? weightsInRange(f.weight, f.maxWeight) : [f.weight];
    font.weights = [...new Set([...font.weights, ...added])].sort((a, b) => a - b);
    if (f.style === "italic") font.italic = true;
  }
  return { extraCss: moved ? root.toString().trim() : extraCss, fonts: out };
}

/** The `@font-face` rules of the self-hosted head fonts, one per line. */
export function printFontFaces(fonts: readonly HeadFont[]): string {
  const lines: string[] = [];
  for (const font of fonts) {
    if (typeof font.source !== "object") continue;
    for (const face of font.source.faces) {
      const weight = face.maxWeight !== undefined ? `${face.weight} ${face.maxWeight}` : `${face.weight}`;
      lines.push(
        `@font-face { font-family: ${JSON.stringify(font.family)}; src: url(${JSON.stringify(face.url)}); font-weight: ${weight}; font-style: ${face.style}; }`,
      );
    }
  }
  return lines.join("\n");
}

export const fontFaceCSS = printFontFaces;

export const GOOGLE_FONTS_CSS2 = "https://fonts.googleapis.com/css2";

function axisOrder(a: string, b: string): number {
  const la = a === a.toLowerCase();
  const lb = b === b.toLowerCase();
  if (la !== lb) return la ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

function familyParam(font: HeadFont): string {
  const name = encodeURIComponent(font.family).replace(/%20/g, "+");
  if (font.axes && font.axes.length) {
    const tags = [...font.axes.map((a) => a.tag), ...(font.italic ? ["ital"] : [])].sort(axisOrder);
    const tuple = (ital: number) =>
      tags
        .map((tag) => {
          if (tag === "ital") return String(ital);
          const axis = font.axes!.find((a) => a.tag === tag)!;
          return axis.min === axis.max ? `${axis.min}` : `${axis.min}..${axis.max}`;
        })
        .join(",");
    const tuples = font.italic ? [tuple(0), tuple(1)] : [tuple(0)];
    return `${name}:${tags.join(",")}@${tuples.join(";")}`;
  }
  const weights = [...new Set(font.weights)].sort((a, b) => a - b);
  if (!weights.length) return name;
  if (font.italic) {
    return `${name}:ital,wght@${[...weights.map((w) => `0,${w}`), ...weights.map((w) => `1,${w}`)].join(";")}`;
  }
  return `${name}:wght@${weights.join(";")}`;
}

/** The Google Fonts style sheet address of the fonts served by Google, or "". */
export function googleFontsURL(fonts: readonly HeadFont[]): string {
  const google = fonts.filter((f) => f.source === "google");
  if (!google.length) return "";
  const params = google.map((f) => `family=${familyParam(f)}`);
  return `${GOOGLE_FONTS_CSS2}?${params.join("&")}&display=swap`;
}

/** The style sheet address for the head's web fonts, or undefined when none is served from the web. */
export function webFontStylesheet(fonts: readonly HeadFont[]): string | undefined {
  return googleFontsURL(fonts) || undefined;
}

/** Reads the head fonts back out of a Google Fonts style sheet address. */
export function readGoogleFontsURL(address: string): HeadFont[] {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return [];
  }
  const fonts: HeadFont[] = [];
  for (const param of url.searchParams.getAll("family")) {
    const colon = param.indexOf(":");
    const family = (colon < 0 ? param : param.slice(0, colon)).trim();
    if (!family) continue;
    const spec = colon < 0 ? "wght@400" : param.slice(colon + 1);
    const [tagPart, valuePart = ""] = spec.split("@");
    const tags = tagPart.split(",").map((t) => t.trim());
    const tuples = valuePart.split(";").filter(Boolean).map((t) => t.split(","));
    const italic = tags.includes("ital");
    const wghtAt = tags.indexOf("wght");
    const font: HeadFont = { family, source: "google", weights: [], italic };
    if (tuples.some((t) => t.some((v) => v.includes("..")))) {
      const axes: { tag: string; min: number; max: number }[] = [];
      tags.forEach((tag, i) => {
        if (tag === "ital") return;
        const v = tuples[0]?.[i] ?? "";
        const [lo, hi = lo] = v.split("..").map(Number);
        if (Number.isFinite(lo) && Number.isFinite(hi)) axes.push({ tag, min: lo, max: hi });
      });
      font.axes = axes;
      const w = axes.find((a) => a.tag === "wght");
      font.weights = w ? weightsInRange(w.min, w.max) : [400];
      if (!font.weights.length) font.weights = [400];
    } else if (wghtAt >= 0) {
      const ws = tuples.map((t) => Number(t[wghtAt])).map((n) => (Number.isFinite(n) && n > 0 ? n : 400));
      font.weights = [...new Set(ws.length ? ws : [400])].sort((a, b) => a - b);
    } else {
      font.weights = [400];
    }
    fonts.push(font);
  }
  return fonts;
}

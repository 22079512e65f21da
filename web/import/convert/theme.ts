// Design variables as theme tokens and modes, and the fonts of an import as head fonts and font tokens.

import type { HeadFont, ModeSet, Token } from "../../document/model";
import type { Colour, SceneGraph, Variable } from "../../render/scene";
import { cssColourOf } from "./paint";
import { identifier, unique } from "./names";
import type { ReportBuilder } from "./report";

type Kind = "color" | "radius" | "spacing" | "text" | "leading" | "tracking" | "font";

const COLLECTION_WORDS: Record<Kind, RegExp> = {
  color: /^(colou?rs?|palette)$/i,
  spacing: /^(spacing|space|spaces|sizes?|dimensions?)$/i,
  radius: /^((border-|corner-)?(radius|radii|corners?|rounded))$/i,
  text: /^(font-sizes?|text|type|typography)$/i,
  leading: /^(leading|line-heights?)$/i,
  tracking: /^(tracking|letter-spacing)$/i,
  font: /^(fonts?|font-family|families|typefaces?)$/i,
};

function kindOfField(field: string): Kind | null {
  if (/^(fills|strokes)(\[\d+\]|\/\d+\/color)/.test(field)) return "color";
  if (/radius/i.test(field)) return "radius";
  if (/^(itemSpacing|counterAxisSpacing|padding(Top|Right|Bottom|Left)|gridColumnGap|gridRowGap|width|height|minWidth|maxWidth|minHeight|maxHeight)$/.test(field)) return "spacing";
  if (field === "fontSize") return "text";
  if (field === "lineHeight") return "leading";
  if (field === "letterSpacing") return "tracking";
  if (field === "fontFamily") return "font";
  return null;
}

function kindOfVariable(v: Variable): Kind | null {
  const name = v.name.toLowerCase();
  if (v.type === "COLOR") return "color";
  if (v.type === "STRING") return /font|family|typeface/.test(name) ? "font" : null;
  if (v.type !== "FLOAT") return null;
  if (/radius|radii|corner|round/.test(name)) return "radius";
  if (/leading|line-height|lineheight/.test(name)) return "leading";
  if (/tracking|letter/.test(name)) return "tracking";
  if (/font-size|fontsize|text-size|textsize/.test(name)) return "text";
  if (/space|spacing|gap|padding|margin|size|inset/.test(name)) return "spacing";
  return null;
}

export interface ThemeResult {
  tokens: Token[];
  modes: ModeSet[];
  /** Variable id → token name. */
  byVariable: Map<string, string>;
}

function isColour(v: unknown): v is Colour {
  return typeof v === "object" && v !== null && "r" in v;
}

export function fontStack(family: string): string {
  const bare = /^[A-Za-z_-][\w-]*$/.test(family) ? family : `'${family.replace(/'/g, "\\'")}'`;
  const lower = family.toLowerCase();
  const apple = family.startsWith("SF ") ? "-apple-system, BlinkMacSystemFont, " : "";
  let fallback = "ui-sans-serif, system-ui, sans-serif";
  if (/mono|code|consol|courier|menlo/.test(lower)) fallback = "ui-monospace, SFMono-Regular, Menlo, monospace";
  else if ((lower.includes("serif") && !lower.includes("sans")) || /times|georgia|garamond|baskerville|didot|palatino|charter|new york/.test(lower)) fallback = "ui-serif, Georgia, serif";
  return `${bare}, ${apple}${fallback}`;
}

export function buildTheme(scene: SceneGraph, report: ReportBuilder, mainFamily: string, usedBindings: Map<string, Set<string>>): ThemeResult {
  const kinds = new Map<string, Kind>();
  for (const [variableId, fields] of usedBindings) {
    for (const f of fields) {
      const k = kindOfField(f);
      if (k && !kinds.has(variableId)) kinds.set(variableId, k);
    }
  }
  let unclear = 0;
  for (const v of scene.variables.values()) {
    if (kinds.has(v.id)) continue;
    const k = kindOfVariable(v);
    if (k) kinds.set(v.id, k);
    else unclear++;
  }
  if (unclear > 0) report.loss("Theme", `${unclear} variable(s) with no clear use left out of the theme`);
  const taken = new Map<Kind, Set<string>>();
  const byVariable = new Map<string, string>();
  for (const v of scene.variables.values()) {
    const kind = kinds.get(v.id);
    if (!kind) continue;
    const set = taken.get(kind) ?? new Set(kind === "font" ? ["sans"] : []);
    taken.set(kind, set);
    const segments = v.name.split("/").filter(Boolean);
    const kept = segments.filter((s, i) => i === segments.length - 1 || !COLLECTION_WORDS[kind].test(s.trim()));
    let id = identifier(kept.join("-"), kind).replace(new RegExp(`^${kind}-`), "");
    const collection = scene.variableCollections.get(v.collectionId);
    const defaultValue = collection ? v.valuesByMode[collection.defaultModeId] : Object.values(v.valuesByMode)[0];
    if (kind === "font" && defaultValue === mainFamily) id = "sans";
    else id = unique(id, set);
    byVariable.set(v.id, `--${kind}-${id}`);
  }
  const valueIn = (v: Variable, modeId: string | undefined, depth = 0): string => {
    const collection = scene.variableCollections.get(v.collectionId);
    const raw = (modeId ? v.valuesByMode[modeId] : undefined) ?? (collection ? v.valuesByMode[collection.defaultModeId] : undefined) ?? Object.values(v.valuesByMode)[0];
    const kind = kinds.get(v.id)!;
    if (typeof raw === "object" && raw !== null && "aliasId" in raw) {
      const target = scene.variables.get(raw.aliasId);
      if (target && kinds.get(target.id) === kind && byVariable.has(target.id)) return `var(${byVariable.get(target.id)})`;
      if (target && depth < 8) return valueIn(target, modeId, depth + 1);
      return "";
    }
    if (isColour(raw)) return cssColourOf(raw, 1, "srgb");
    if (typeof raw === "number") return `${raw}px`;
    if (typeof raw === "string") return kind === "font" ? fontStack(raw) : raw;
    return String(raw);
  };
  const tokens: Token[] = [];
  for (const v of scene.variables.values()) {
    const name = byVariable.get(v.id);
    if (name) tokens.push({ name, value: valueIn(v, undefined) });
  }
  const modes: ModeSet[] = [];
  const attributes = new Set<string>();
  for (const c of scene.variableCollections.values()) {
    if (c.modes.length < 2) continue;
    let attribute = identifier(c.name, "theme");
    if (/^(variables?|tokens?|collection|modes?|themes?|colou?rs?|semantics?|default)$/.test(attribute)) attribute = "theme";
    attribute = unique(attribute, attributes);
    const values = new Set<string>();
    const modeValues = c.modes.map((m) => unique(identifier(m.name, "mode"), values));
    const defaultIndex = Math.max(0, c.modes.findIndex((m) => m.modeId === c.defaultModeId));
    const set: ModeSet = { attribute, defaultValue: modeValues[defaultIndex], modes: [] };
    c.modes.forEach((m, i) => {
      if (i === defaultIndex) return;
      const overrides: Token[] = [];
      for (const v of scene.variables.values()) {
        if (v.collectionId !== c.id || !byVariable.has(v.id)) continue;
        const value = valueIn(v, m.modeId);
        if (value !== valueIn(v, c.defaultModeId)) overrides.push({ name: byVariable.get(v.id)!, value });
      }
      set.modes.push({ value: modeValues[i], overrides });
    });
    modes.push(set);
  }
  return { tokens, modes, byVariable };
}

export interface FontUse {
  family: string;
  weights: Set<number>;
  italic: boolean;
  count: number;
}

export type FontFile = (family: string, weight: number, italic: boolean) => Promise<{ bytes: Uint8Array; mimeType: string } | null>;

/** Head fonts and font tokens, the most used family first. */
export async function buildFonts(
  uses: FontUse[],
  report: ReportBuilder,
  fontFile: FontFile | undefined,
  store: (bytes: Uint8Array, mimeType: string) => Promise<string>,
  byVariable: Map<string, string>,
  scene: SceneGraph,
): Promise<{ fonts: HeadFont[]; tokens: Token[]; fontTokens: Map<string, string | null> }> {
  const sorted = [...uses].sort((a, b) => b.count - a.count);
  const fonts: HeadFont[] = [];
  const tokens: Token[] = [];
  const fontTokens = new Map<string, string | null>();
  const taken = new Set(["sans"]);
  const named = new Map<string, string>();
  for (const v of scene.variables.values()) {
    const token = byVariable.get(v.id);
    const value = Object.values(v.valuesByMode)[0];
    if (token?.startsWith("--font-") && typeof value === "string") named.set(value, token);
  }
  for (const [i, use] of sorted.entries()) {
    const weights = [...use.weights].sort((a, b) => a - b);
    const faces: Array<{ url: string; weight: number; style: "normal" | "italic" }> = [];
    if (fontFile) {
      for (const weight of weights) {
        for (const italic of use.italic ? [false, true] : [false]) {
          const file = await fontFile(use.family, weight, italic);
          if (file) faces.push({ url: await store(file.bytes, file.mimeType), weight, style: italic ? "italic" : "normal" });
        }
      }
    }
    if (faces.length > 0) fonts.push({ family: use.family, weights, italic: use.italic, source: { faces } });
    else {
      fonts.push({ family: use.family, weights, italic: use.italic, source: "system" });
      report.loss("Theme", `font "${use.family}" is not on Google Fonts and no file was found: it shows in a fallback font unless it is installed`);
    }
    if (i === 0) {
      fontTokens.set(use.family, null);
      tokens.push({ name: "--font-sans", value: fontStack(use.family) });
    } else {
      const token = named.get(use.family) ?? `--font-${unique(identifier(use.family, "font"), taken)}`;
      fontTokens.set(use.family, token);
      tokens.push({ name: token, value: fontStack(use.family) });
    }
  }
  return { fonts, tokens, fontTokens };
}

// GetStyle and LinkTo: the style presets, and links into the app for a place.

import { webAppAddress } from "../../shell/env";
import { catalogPlace, parsePlace, PLACE_ADVICE, PLACES, placeLinks } from "../../shell/places";
import { HelperError } from "../execute/errors";
import { look, type RunState } from "../execute/state";
import { STYLE_PRESETS, type FontKind, type PaletteKey, type PresetFont, type StylePreset } from "./style-presets";

const FALLBACK: Record<FontKind, string> = {
  system: "-apple-system, BlinkMacSystemFont, system-ui, sans-serif",
  sans: "ui-sans-serif, system-ui, sans-serif",
  serif: "ui-serif, Georgia, serif",
  mono: "ui-monospace, SFMono-Regular, Menlo, monospace",
};

const stack = (font: PresetFont) => `'${font.family}', ${FALLBACK[font.kind]}`;

/** The theme tokens of a preset: its fonts, its light palette and its radii; the dark mode holds the colours that differ. */
export function presetTokens(preset: StylePreset): { tokens: Record<string, string>; dark: Record<string, string> } {
  const tokens: Record<string, string> = {
    "--font-sans": stack(preset.fonts.body),
    "--font-display": stack(preset.fonts.display),
    "--font-mono": stack(preset.fonts.mono),
  };
  const dark: Record<string, string> = {};
  for (const key of Object.keys(preset.light) as PaletteKey[]) {
    tokens[`--color-${key}`] = preset.light[key];
    if (preset.dark[key] !== preset.light[key]) dark[`--color-${key}`] = preset.dark[key];
  }
  for (const [size, px] of Object.entries(preset.radii)) tokens[`--radius-${size}`] = `${px}px`;
  return { tokens, dark };
}

export function getStyle(state: RunState, name?: unknown): unknown {
  if (name === undefined) {
    look(state, "the styles");
    return STYLE_PRESETS.map((p) => ({ name: p.name, summary: p.summary, bestFor: p.bestFor }));
  }
  if (typeof name !== "string") throw new HelperError('GetStyle takes the name of a style, such as GetStyle("Calm SaaS"), or nothing for the list');
  const preset = STYLE_PRESETS.find((p) => p.name.toLowerCase() === name.trim().toLowerCase());
  if (!preset) throw new HelperError(`Unknown style "${name}". Styles: ${STYLE_PRESETS.map((p) => p.name).join(", ")}`);
  look(state, "a style");
  const { tokens, dark } = presetTokens(preset);
  return {
    name: preset.name,
    summary: preset.summary,
    bestFor: preset.bestFor,
    tokens,
    modes: { dark },
    fonts: { display: preset.fonts.display.family, body: preset.fonts.body.family, mono: preset.fonts.mono.family },
    accents: preset.accents,
    guidance: `${preset.imagery} ${preset.layout} Apply it with SetTokens(style.tokens) and SetTokens(style.modes.dark, {mode: "dark"}).`,
  };
}

export function linkTo(place: unknown, web: string = webAppAddress): { place: string; title: string; where: string; mac: string; ios: string; web: string; use: string } {
  const ids = `${PLACES.map((p) => p.id).join(", ")}, or design/<file id>`;
  if (typeof place !== "string") throw new HelperError(`LinkTo takes a place: ${ids}`);
  const target = parsePlace(place);
  if (!target) throw new HelperError(`LinkTo takes a place: ${ids}`);
  const links = placeLinks(target, web);
  if (target.kind === "design") return { place: `design/${target.fileId}`, title: "Design", where: "Home", ...links, use: PLACE_ADVICE };
  const known = catalogPlace(target.id)!;
  return { place: known.id, title: known.title, where: known.where, ...links, use: PLACE_ADVICE };
}

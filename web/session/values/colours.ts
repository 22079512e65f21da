// Colour values of the inspector: literal CSS colours or theme colour tokens, each with an
// alpha that is written as a mix with transparent so a token keeps its reference.

import { formatCss, formatHex, formatHex8, parse } from "culori";
import { fullTokenName } from "../../document/theme";
import { round2 } from "./expressions";
import { isTokenRef, tokenValue, type ThemeTokens, type TokenRef } from "./tokens";

/** A CSS colour text or a colour token. */
export type ColourValue = string | TokenRef;

const HEX = /^#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/;
const MIX = /^color-mix\(\s*in\s+oklab\s*,\s*(.+?)\s+(-?(?:\d+(?:\.\d+)?|\.\d+))%\s*,\s*transparent\s*\)$/i;
const VAR = /^var\(\s*(--[A-Za-z0-9_-]+)\s*\)$/;
/** Colour models culori reads that are sRGB underneath, so hex holds them exactly. */
const RGB_MODES = new Set(["rgb", "hsl", "hwb"]);
const COLOUR_PREFIX = "--color-";

/** What a typed colour means: a hex colour, a colour token of the theme, or the text as typed; nothing when empty. */
export function parseColourInput(text: string, tokens: ThemeTokens): ColourValue | undefined {
  const trimmed = text.trim();
  if (trimmed === "") return undefined;
  const hex = HEX.exec(trimmed);
  if (hex) return `#${hex[1].toLowerCase()}`;
  if (tokens.some((t) => t.name === COLOUR_PREFIX + trimmed)) return { token: trimmed };
  return trimmed;
}

const tokenOfVariable = (variable: string): TokenRef =>
  ({ token: variable.startsWith(COLOUR_PREFIX) && variable.length > COLOUR_PREFIX.length ? variable.slice(COLOUR_PREFIX.length) : variable });

const variableOf = (ref: TokenRef) => fullTokenName("color", ref.token);

/** The colour without its alpha, and the alpha from 0 to 1. */
export function colourParts(value: ColourValue): { base: ColourValue; alpha: number } {
  if (isTokenRef(value)) return { base: value, alpha: 1 };
  const mix = MIX.exec(value.trim());
  if (mix) {
    const inner = mix[1].trim();
    const variable = VAR.exec(inner);
    return { base: variable ? tokenOfVariable(variable[1]) : inner, alpha: Number(mix[2]) / 100 };
  }
  const parsed = parse(value);
  return { base: value, alpha: parsed?.alpha ?? 1 };
}

const mixOf = (colour: string, alpha: number) => `color-mix(in oklab, ${colour} ${round2(alpha * 100)}%, transparent)`;

/** The colour at this alpha (clamped to 0 to 1); a token stays a token reference at full alpha. */
export function withAlpha(value: ColourValue, alpha: number): ColourValue {
  const a = round2(Math.min(1, Math.max(0, Number.isFinite(alpha) ? alpha : 1)));
  const { base } = colourParts(value);
  if (isTokenRef(base)) return a === 1 ? base : mixOf(`var(${variableOf(base)})`, a);
  const parsed = parse(base);
  if (!parsed) return a === 1 ? base : mixOf(base, a);
  if (RGB_MODES.has(parsed.mode)) return a < 1 ? formatHex8({ ...parsed, alpha: a }) : formatHex(parsed);
  return formatCss({ ...parsed, alpha: a === 1 ? undefined : a });
}

/** The colour as CSS a page can paint: a token resolves through the theme; nothing for an unknown token. */
export function colourToCss(value: ColourValue, tokens: ThemeTokens): string | undefined {
  const { base, alpha } = colourParts(value);
  if (!isTokenRef(base)) return typeof value === "string" ? value : undefined;
  const resolved = tokenValue(tokens, base.token, "color");
  if (resolved === undefined) return undefined;
  const out = withAlpha(resolved, alpha);
  return typeof out === "string" ? out : undefined;
}

/** The colour as "#rrggbb", or "#rrggbbaa" when it is translucent; nothing when it cannot be read. */
export function colourToHex(value: ColourValue, tokens: ThemeTokens): string | undefined {
  const css = colourToCss(value, tokens);
  const parsed = css === undefined ? undefined : parse(css) ?? parseMix(css);
  if (!parsed) return undefined;
  return (parsed.alpha ?? 1) < 1 ? formatHex8(parsed) : formatHex(parsed);
}

// culori reads no color-mix(), so a literal mixed with transparent is read as the colour at its alpha.
function parseMix(css: string) {
  const mix = MIX.exec(css.trim());
  const inner = mix ? parse(mix[1]) : undefined;
  return inner ? { ...inner, alpha: (inner.alpha ?? 1) * (Number(mix![2]) / 100) } : undefined;
}

/** A hex colour as a field shows it: no "#", upper case; other text unchanged. */
export function hexDisplay(text: string): string {
  return /^#[0-9a-fA-F]{3,8}$/.test(text) ? text.slice(1).toUpperCase() : text;
}

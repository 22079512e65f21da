// Text styles: sets of theme tokens `--text-<key>` (the size) with optional line-height,
// letter-spacing and weight companions, made from a layer, applied to it and detached from it.

import type { StyleProps, WriteProps } from "../../../document/class-engine";
import type { Theme, Token } from "../../../document/model";
import { isTokenRef } from "../../../session/values";

const PREFIX = "--text-";
const COMPANIONS = ["line-height", "letter-spacing", "font-weight"] as const;
type Companion = (typeof COMPANIONS)[number];

/** The keys of the theme's text styles, in theme order (companion tokens are not styles). */
export function textStyleKeys(tokens: readonly Pick<Token, "name">[]): string[] {
  return tokens.filter((t) => t.name.startsWith(PREFIX) && !t.name.slice(PREFIX.length).includes("--")).map((t) => t.name.slice(PREFIX.length));
}

/** "heading-1" → "Heading 1". */
export function textStyleName(key: string): string {
  const spaced = key.replace(/-/g, " ");
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

/** The key of the style a font size uses, when it is a text-style token. */
export function appliedStyleKey(fontSize: unknown): string | undefined {
  if (!isTokenRef(fontSize) || !fontSize.token.startsWith(PREFIX)) return undefined;
  const key = fontSize.token.slice(PREFIX.length);
  return key.includes("--") ? undefined : key;
}

/** A new style's key from its typed name: lower case, other runs as "-", outer hyphens trimmed, made unique. */
export function newStyleKey(name: string, tokens: readonly Pick<Token, "name">[]): string {
  const base = name.toLowerCase().replace(/[^\p{L}\p{N}]+/gu, "-").replace(/^-+|-+$/g, "") || "text-style";
  const taken = new Set(tokens.map((t) => t.name));
  let key = base;
  for (let n = 2; taken.has(PREFIX + key); n++) key = `${base}-${n}`;
  return key;
}

const fixed4 = (n: number) => String(Math.round(n * 10_000) / 10_000);
const pxOf = (css: string | undefined) => {
  const m = /^(-?\d*\.?\d+)px$/.exec((css ?? "").trim());
  return m ? Number(m[1]) : undefined;
};
const percentOf = (v: unknown) => (typeof v === "string" ? /^(-?\d*\.?\d+)%$/.exec(v) : null);

/** What a style is made from: the layer's own values (set or inherited) and its computed ones. */
export interface StyleSource {
  own: Pick<StyleProps, "lineHeight" | "letterSpacing" | "fontWeight">;
  computed?: Pick<CSSStyleDeclaration, "fontSize" | "lineHeight" | "letterSpacing" | "fontWeight"> | null;
}

// A token reference as a companion is kept as a reference to the same token, so the style follows it.
const tokenCss = (v: unknown) => (isTokenRef(v) ? `var(${v.token})` : undefined);

function lineHeightValue(own: unknown, computed: string | undefined): string | undefined {
  const value = own ?? (computed === undefined || computed === "normal" ? undefined : pxOf(computed));
  if (value === undefined || value === "auto" || value === "Auto") return undefined;
  const pct = percentOf(value);
  if (pct) return fixed4(Number(pct[1]) / 100);
  if (typeof value === "number") return `${fixed4(value)}px`;
  return tokenCss(value);
}

function letterSpacingValue(own: unknown, computed: string | undefined): string | undefined {
  const value = own ?? (computed === undefined || computed === "normal" ? undefined : pxOf(computed));
  if (value === undefined || value === 0) return undefined;
  const pct = percentOf(value);
  if (pct) return Number(pct[1]) === 0 ? undefined : `${fixed4(Number(pct[1]) / 100)}em`;
  if (typeof value === "number") return `${fixed4(value)}px`;
  return tokenCss(value);
}

/** The tokens of a style made from the layer: the size in px (16 when unknown) and the companions it has. */
export function styleTokens(key: string, source: StyleSource): Token[] {
  const size = pxOf(source.computed?.fontSize) ?? 16;
  const companions: Record<Companion, string | undefined> = {
    "line-height": lineHeightValue(source.own.lineHeight, source.computed?.lineHeight),
    "letter-spacing": letterSpacingValue(source.own.letterSpacing, source.computed?.letterSpacing),
    "font-weight": (() => {
      const weight = source.own.fontWeight ?? (source.computed?.fontWeight ? Number(source.computed.fontWeight) : undefined);
      if (typeof weight === "number" && Number.isFinite(weight)) return String(weight);
      return tokenCss(weight);
    })(),
  };
  const tokens: Token[] = [{ name: PREFIX + key, value: `${fixed4(size)}px` }];
  for (const companion of COMPANIONS) {
    const value = companions[companion];
    if (value !== undefined) tokens.push({ name: `${PREFIX}${key}--${companion}`, value });
  }
  return tokens;
}

const ofStyle = (key: string, name: string) => name === PREFIX + key || name.startsWith(`${PREFIX}${key}--`);

/** The theme with the style's tokens in the place of its old ones (appended when it had none). */
export function withStyleTokens(theme: Theme, key: string, tokens: readonly Token[]): Theme {
  const at = theme.tokens.findIndex((t) => ofStyle(key, t.name));
  const kept = theme.tokens.filter((t) => !ofStyle(key, t.name));
  const where = at < 0 ? kept.length : theme.tokens.slice(0, at).filter((t) => !ofStyle(key, t.name)).length;
  return { ...theme, tokens: [...kept.slice(0, where), ...tokens, ...kept.slice(where)] };
}

/** Applying a style: the size becomes its token, and the layer's own companions go so the style's apply. */
export function applyStyleWrite(key: string): WriteProps {
  return { fontSize: { token: PREFIX + key }, lineHeight: undefined, letterSpacing: undefined, fontWeight: undefined };
}

/** Detaching: the style's own values written into the properties the element does not set itself. */
export function detachStyleWrite(key: string, tokens: readonly Token[], own: StyleProps): WriteProps {
  const valueOf = (name: string) => tokens.find((t) => t.name === name)?.value.replace(/\s*!important$/, "").trim();
  const write: WriteProps = {};
  const size = pxOf(valueOf(PREFIX + key));
  write.fontSize = size ?? 16;
  const line = valueOf(`${PREFIX}${key}--line-height`);
  if (own.lineHeight === undefined && line !== undefined) {
    const px = pxOf(line);
    if (px !== undefined) write.lineHeight = px;
    else if (Number.isFinite(Number(line))) write.lineHeight = `${fixed4(Number(line) * 100)}%`;
  }
  const spacing = valueOf(`${PREFIX}${key}--letter-spacing`);
  if (own.letterSpacing === undefined && spacing !== undefined) {
    const px = pxOf(spacing);
    const em = /^(-?\d*\.?\d+)em$/.exec(spacing);
    if (px !== undefined) write.letterSpacing = px;
    else if (em) write.letterSpacing = `${fixed4(Number(em[1]) * 100)}%`;
  }
  const weight = Number(valueOf(`${PREFIX}${key}--font-weight`));
  if (own.fontWeight === undefined && Number.isFinite(weight) && weight > 0) write.fontWeight = weight;
  return write;
}

// Dimension values of the inspector's fields: pixels, keywords and percentages, or a token.

import { shortTokenName } from "../../document/theme";
import { evaluate, round2 } from "./expressions";
import { isTokenRef, type TokenRef } from "./tokens";

/** A number of pixels, a text ("50%", `auto`, `full`, `fit`, or raw CSS) or a token reference. */
export type DimensionValue = number | string | TokenRef;

const KEYWORDS = new Set(["auto", "full", "fit"]);
const PERCENT = /^[+-]?(?:\d+(?:\.\d+)?|\.\d+)%$/;
const TOKEN_WORD = /^[A-Za-z0-9_-]*[A-Za-z0-9_][A-Za-z0-9_-]*$/;

/** Nothing for an empty text, the value typed, or null when it cannot be read. */
export function parseDimension(text: string): DimensionValue | undefined | null {
  const trimmed = text.trim();
  if (trimmed === "") return undefined;
  if (PERCENT.test(trimmed) || KEYWORDS.has(trimmed)) return trimmed;
  const pixels = evaluate(trimmed);
  if (pixels !== undefined) return round2(pixels);
  if (TOKEN_WORD.test(trimmed)) return { token: trimmed };
  return null;
}

/** The text a field shows for a value; a token shows its short name. */
export function displayDimension(value: DimensionValue | { raw: string } | undefined | null): string {
  if (value === undefined || value === null) return "";
  if (typeof value === "number") return String(round2(value));
  if (typeof value === "string") return value;
  if (isTokenRef(value)) return value.token.startsWith("--") ? shortTokenName(value.token) || value.token : value.token;
  if (typeof (value as { raw?: unknown }).raw === "string") return (value as { raw: string }).raw;
  return "";
}

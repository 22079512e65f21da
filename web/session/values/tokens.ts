// Theme token lookups for the inspector's fields: a token's resolved value and its size in pixels.

import { fullTokenName } from "../../document/theme";
import { round2 } from "./expressions";

/** A theme token named by its short name ("brand" for "--color-brand"), or by its full variable name. */
export interface TokenRef {
  token: string;
}

/** The theme's tokens as the document holds them. */
export type ThemeTokens = readonly { readonly name: string; readonly value: string }[];

/** How many `var()` hops a token value is followed; a longer chain is left as it is. */
const VAR_HOPS = 4;
const ONLY_VAR = /^var\(\s*(--[A-Za-z0-9_-]+)\s*\)$/;

export function isTokenRef(value: unknown): value is TokenRef {
  return typeof value === "object" && value !== null && !Array.isArray(value) && typeof (value as TokenRef).token === "string";
}

function lookup(tokens: ThemeTokens, name: string): string | undefined {
  for (const t of tokens) if (t.name === name) return t.value.trim();
  return undefined;
}

/** The value of a token of the namespace, following a value that only names another variable. */
export function tokenValue(tokens: ThemeTokens, name: string, namespace = "color"): string | undefined {
  let value = lookup(tokens, fullTokenName(namespace, name));
  for (let hop = 0; value !== undefined && hop < VAR_HOPS; hop++) {
    const next = ONLY_VAR.exec(value);
    if (!next) break;
    const target = lookup(tokens, next[1]);
    if (target === undefined) break;
    value = target;
  }
  return value;
}

const PIXELS = /^(-?(?:\d+(?:\.\d+)?|\.\d+))(px|rem)$/;

/** A token's size in pixels when its value is a px or rem length (a rem is 16 px). */
export function tokenPixels(tokens: ThemeTokens, name: string, namespace = "spacing"): number | undefined {
  const value = tokenValue(tokens, name, namespace);
  const match = value === undefined ? null : PIXELS.exec(value);
  if (!match) return undefined;
  return round2(Number(match[1]) * (match[2] === "rem" ? 16 : 1));
}

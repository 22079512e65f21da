// The list behind a token chip: the theme's tokens of one namespace, the built-in scale steps the theme
// lacks, and how a query ranks them.

import type { Token } from "../../../document/model";
import { fullTokenName, shortTokenName } from "../../../document/theme";
import { tokenPixels } from "../../../session/values";
import { ranked } from "../ranked";

export interface TokenChoice {
  /** The short name, as a chip shows it ("brand" of "--color-brand"). */
  name: string;
  /** The full variable name. */
  full: string;
  value: string;
}

/** Tailwind's own radius and text size steps, offered when the theme does not define them. */
export const BUILT_IN_SCALES: Readonly<Record<string, ReadonlyArray<readonly [string, string]>>> = {
  radius: [
    ["xs", "0.125rem"], ["sm", "0.25rem"], ["md", "0.375rem"], ["lg", "0.5rem"], ["xl", "0.75rem"], ["2xl", "1rem"],
    ["3xl", "1.5rem"], ["4xl", "2rem"],
  ],
  text: [
    ["xs", "0.75rem"], ["sm", "0.875rem"], ["base", "1rem"], ["lg", "1.125rem"], ["xl", "1.25rem"], ["2xl", "1.5rem"],
    ["3xl", "1.875rem"], ["4xl", "2.25rem"], ["5xl", "3rem"], ["6xl", "3.75rem"], ["7xl", "4.5rem"], ["8xl", "6rem"],
    ["9xl", "8rem"],
  ],
};

/** A sub-token (such as "--text-sm--line-height") has "--" after its leading dashes. */
const isSubToken = (name: string) => name.replace(/^--/, "").includes("--");

/** The namespace's tokens in theme order, then the missing built-in steps, the current token first when missing. */
export function tokenChoices(tokens: readonly Token[], namespace: string, current?: string): TokenChoice[] {
  const prefix = `--${namespace}-`;
  const out: TokenChoice[] = [];
  const seen = new Set<string>();
  for (const token of tokens) {
    if (!token.name.startsWith(prefix) || isSubToken(token.name) || seen.has(token.name)) continue;
    seen.add(token.name);
    out.push({ name: shortTokenName(token.name), full: token.name, value: token.value });
  }
  for (const [name, value] of BUILT_IN_SCALES[namespace] ?? []) {
    const full = `${prefix}${name}`;
    if (!seen.has(full)) (seen.add(full), out.push({ name, full, value }));
  }
  if (current !== undefined) {
    const full = fullTokenName(namespace, current);
    if (!seen.has(full)) out.unshift({ name: shortTokenName(full), full, value: "" });
  }
  return out;
}

/** 0 when the short name starts with the query, 1 when one of its hyphen parts does, 2 when either name contains it, else hidden. */
export function tokenRank(choice: TokenChoice, query: string): number | null {
  const q = query.trim().toLowerCase().replace(/^-+/, "");
  if (q === "") return 0;
  const short = choice.name.toLowerCase();
  if (short.startsWith(q)) return 0;
  if (short.split("-").some((part) => part.startsWith(q))) return 1;
  if (short.includes(q) || choice.full.toLowerCase().replace(/^-+/, "").includes(q)) return 2;
  return null;
}

/** The choices a query shows, best first; ties keep list order. */
export const rankedTokens = (choices: readonly TokenChoice[], query: string): TokenChoice[] => ranked(choices, (c) => tokenRank(c, query));

/** A token's size in px (the built-in steps count as the theme's), for detaching it; none when it is not a length. */
export function tokenSizePx(tokens: readonly Token[], namespace: string, full: string): number | undefined {
  const builtIn = (BUILT_IN_SCALES[namespace] ?? []).map(([name, value]) => ({ name: `--${namespace}-${name}`, value }));
  return tokenPixels([...tokens, ...builtIn], full, namespace);
}

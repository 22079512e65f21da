// What the "Add classes" field suggests for the word being typed, and how bound className parts read.

import type { ClassPart } from "../../document/model";

export const MAX_SUGGESTIONS = 40;

const natural = new Intl.Collator(undefined, { numeric: true, sensitivity: "base" });

/**
 * Suggestions for the last blank-separated word of `text`: its variant prefix (up to the last ":") is kept,
 * and the rest matches names case-insensitively, names starting with it before names containing it, each
 * group with an exact match first and then in natural order.
 */
export function classSuggestions(names: readonly string[], text: string): string[] {
  const word = /(\S*)$/.exec(text)?.[1] ?? "";
  if (word === "") return [];
  const colon = word.lastIndexOf(":");
  const prefix = word.slice(0, colon + 1);
  const query = word.slice(colon + 1).toLowerCase();
  if (query === "") return [];
  const starts: string[] = [];
  const contains: string[] = [];
  for (const name of names) {
    const lower = name.toLowerCase();
    if (lower.startsWith(query)) starts.push(name);
    else if (lower.includes(query)) contains.push(name);
  }
  const order = (a: string, b: string) => Number(b.toLowerCase() === query) - Number(a.toLowerCase() === query) || natural.compare(a, b);
  return [...starts.sort(order), ...contains.sort(order)].slice(0, MAX_SUGGESTIONS).map((name) => prefix + name);
}

/** The text with its last word replaced by the picked suggestion. */
export const withSuggestion = (text: string, suggestion: string) => `${text.replace(/\S*$/, "")}${suggestion}`;

/** A className part bound to a prop as a fixed chip shows it. */
export function boundPartText(part: ClassPart): string {
  switch (part.kind) {
    case "variant":
      return `${part.map}[${part.prop}]`;
    case "toggle":
      return `${part.prop} ? ${part.on || "…"} : ${part.off || "…"}`;
    case "prop":
      return `{${part.prop}}`;
  }
}

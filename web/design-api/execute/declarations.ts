// The helpers' argument counts, read from the declarations that agents read too.

import { printApi } from "../helpers/table";

const apiText = printApi();

export interface Arity {
  min: number;
  max: number;
  forms: string[];
}

/** The parameters of a list, split at the commas that are not inside brackets. */
function topLevelParts(text: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let current = "";
  for (const ch of text) {
    if ("([{<".includes(ch)) depth++;
    else if (")]}>".includes(ch) && !(ch === ">" && current.endsWith("="))) depth--;
    if (ch === "," && depth === 0) {
      parts.push(current.trim());
      current = "";
    } else current += ch;
  }
  if (current.trim()) parts.push(current.trim());
  return parts;
}

export function readArities(text: string): { arities: Map<string, Arity>; constants: Set<string> } {
  const arities = new Map<string, Arity>();
  const constants = new Set<string>();
  for (const m of text.matchAll(/^declare const (\w+)/gm)) constants.add(m[1]);
  for (const m of text.matchAll(/^declare function (\w+)\(/gm)) {
    const name = m[1];
    let at = m.index! + m[0].length;
    let depth = 1;
    const from = at;
    while (at < text.length && depth > 0) {
      if (text[at] === "(") depth++;
      else if (text[at] === ")") depth--;
      at++;
    }
    const params = topLevelParts(text.slice(from, at - 1));
    const rest = params.some((p) => p.startsWith("..."));
    const required = params.filter((p) => !p.startsWith("...") && !/^\w+\?:/.test(p)).length;
    const max = rest ? Infinity : params.length;
    const form = `${name}(${params.map((p) => p.replace(/:.*$/s, "").trim()).join(", ")})`;
    const known = arities.get(name);
    if (known) arities.set(name, { min: Math.min(known.min, required), max: Math.max(known.max, max), forms: [...known.forms, form] });
    else arities.set(name, { min: required, max, forms: [form] });
  }
  return { arities, constants };
}

export const API_TEXT: string = apiText;
export const { arities: HELPER_ARITIES, constants: HELPER_CONSTANTS } = readArities(apiText);

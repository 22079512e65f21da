// Reading a search query: fields, phrases, sizes, kind words, colours and the remaining terms.

import { parseHex } from "./colours";
import { fontWordsOf, systemFontIn, type FontWord, type SystemFont } from "./font-words";
import { COLOUR_WORDS, KIND_WORDS, queryTokens, SEARCH_KINDS, type SearchKind } from "./words";

export interface SizeFilter {
  side: "width" | "height" | "both" | "either";
  op: ">" | "<" | ">=" | "<=" | "=";
  value: number;
}

export interface ParsedQuery {
  text: string;
  terms: string[];
  phrases: string[];
  names: string[];
  texts: string[];
  classes: string[];
  kinds: SearchKind[];
  kindWords: SearchKind[];
  of: string[];
  similar: string | null;
  scope: string | null;
  sizes: SizeFilter[];
  families: string[];
  hexes: string[];
  /** The first phrase, text, name, or the rest of the query: what an exact title is compared with. */
  main: string;
  looksLikeId: boolean;
  /** Words that keep only some fonts ("serif", "mono", "variable"). */
  fontWords: FontWord[];
  /** A system font the query names, which keeps only that font. */
  systemFont: SystemFont | null;
}

const FIELD = /(?:^|\s)(name|text|class|uses|kind|of|similar|in):(?:"([^"]*)"|(\S+))/gi;
const NUMBER = "(\\d+(?:\\.\\d+)?)";
const SIZE_PATTERNS: Array<[RegExp, (m: RegExpExecArray) => SizeFilter[]]> = [
  [new RegExp(`\\b(wider|narrower|taller|shorter|larger|bigger|smaller)\\s+than\\s+${NUMBER}\\s*(?:px)?`, "gi"), (m) => {
    const word = m[1].toLowerCase();
    const value = Number(m[2]);
    const side = word === "wider" || word === "narrower" ? "width" : word === "taller" || word === "shorter" ? "height" : word === "smaller" ? "both" : "either";
    return [{ side, op: word === "narrower" || word === "shorter" || word === "smaller" ? "<" : ">", value }];
  }],
  [new RegExp(`\\b(width|height|w|h)\\s*(>=|<=|==|>|<|=|over|under|above|below|is|of)\\s*${NUMBER}\\s*(?:px)?`, "gi"), (m) => {
    const op = ({ over: ">", above: ">", under: "<", below: "<", is: "=", of: "=", "==": "=" } as Record<string, SizeFilter["op"]>)[m[2].toLowerCase()] ?? (m[2] as SizeFilter["op"]);
    return [{ side: m[1].toLowerCase().startsWith("w") ? "width" : "height", op, value: Number(m[3]) }];
  }],
  [new RegExp(`\\b(over|under|above|below|at least|at most)\\s+${NUMBER}\\s*(?:px)?\\s*(wide|tall)?`, "gi"), (m) => {
    const op = ({ over: ">", above: ">", under: "<", below: "<", "at least": ">=", "at most": "<=" } as Record<string, SizeFilter["op"]>)[m[1].toLowerCase()];
    return [{ side: m[3] ? (m[3].toLowerCase() === "wide" ? "width" : "height") : "either", op, value: Number(m[2]) }];
  }],
  [new RegExp(`\\b${NUMBER}\\s*[x×]\\s*${NUMBER}\\b`, "gi"), (m) => [{ side: "width", op: "=", value: Number(m[1]) }, { side: "height", op: "=", value: Number(m[2]) }]],
];

/** Reads a query; `fonts` when the request asks for fonts by its kinds. */
export function parseQuery(query: string, fonts = false): ParsedQuery {
  const q: ParsedQuery = { text: query, terms: [], phrases: [], names: [], texts: [], classes: [], kinds: [], kindWords: [], of: [], similar: null, scope: null, sizes: [], families: [], hexes: [], main: "", looksLikeId: false, fontWords: [], systemFont: null };
  const trimmed = query.trim();
  q.looksLikeId = /^[A-Za-z0-9_:-]{4,64}$/.test(trimmed) && !/^(name|text|class|uses|kind|of|similar|in):/i.test(trimmed);
  let rest = query.replace(FIELD, (_all, field: string, quoted: string | undefined, bare: string | undefined) => {
    const value = quoted ?? bare ?? "";
    switch (field.toLowerCase()) {
      case "name": q.names.push(value); break;
      case "text": q.texts.push(value); break;
      case "class": case "uses": q.classes.push(...value.split(/[\s,]+/).filter(Boolean)); break;
      case "kind": for (const k of value.split(",")) { const kind = (SEARCH_KINDS as readonly string[]).includes(k.toLowerCase()) ? (k.toLowerCase() as SearchKind) : KIND_WORDS[k.toLowerCase()]; if (kind && !q.kinds.includes(kind)) q.kinds.push(kind); } break;
      case "of": q.of.push(value); break;
      case "similar": q.similar = value; break;
      case "in": q.scope = value; break;
    }
    return " ";
  });
  rest = rest.replace(/"([^"]+)"/g, (_all, phrase: string) => {
    q.phrases.push(phrase);
    return " ";
  });
  for (const [pattern, make] of SIZE_PATTERNS) {
    rest = rest.replace(pattern, (...args) => {
      const m = args.slice(0, -2) as unknown as RegExpExecArray;
      q.sizes.push(...make(m));
      return " ";
    });
  }
  const leftover: string[] = [];
  const words = rest.split(/\s+/).filter(Boolean);
  q.fontWords = fontWordsOf(words);
  // Beside a font word, "variable" asks for variable fonts, not for tokens.
  const fontsAsked = fonts || q.kinds.includes("font") || words.some((w) => KIND_WORDS[w.toLowerCase()] === "font");
  for (const word of words) {
    const lower = word.toLowerCase();
    if (fontsAsked && (lower === "variable" || lower === "variables")) {
      leftover.push(word);
      continue;
    }
    if (KIND_WORDS[lower] && !q.kindWords.includes(KIND_WORDS[lower])) {
      q.kindWords.push(KIND_WORDS[lower]);
      continue;
    }
    if (parseHex(lower) && /^#([0-9a-f]{3}|[0-9a-f]{6}|[0-9a-f]{8})$/.test(lower)) {
      q.hexes.push(lower);
      continue;
    }
    if (COLOUR_WORDS[lower]) {
      for (const f of COLOUR_WORDS[lower]) if (!q.families.includes(f)) q.families.push(f);
      continue;
    }
    if (lower === "px" || lower === "than") continue;
    leftover.push(word);
  }
  if (!fontsAsked) q.fontWords = q.fontWords.filter((w) => !("variable" in w));
  q.systemFont = systemFontIn(query, fontsAsked || q.fontWords.length > 0);
  const restText = leftover.join(" ");
  q.terms = [...new Set([...queryTokens(restText), ...q.names.flatMap(queryTokens), ...q.texts.flatMap(queryTokens), ...q.phrases.flatMap(queryTokens)])].slice(0, 30);
  q.main = q.phrases[0] ?? q.texts[0] ?? q.names[0] ?? restText.trim();
  return q;
}

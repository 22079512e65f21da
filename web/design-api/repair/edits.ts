// Repairing a failed snippet by find-and-replace edits on its joined source (the snippet and its
// tsx blocks), instead of sending the whole snippet again.

import { SnippetError } from "../execute/errors";

export interface SnippetEdit {
  find: string;
  replace: string;
  /** Replace every match instead of exactly one. */
  all?: boolean;
}

const QUOTES_NOTE =
  'had escaped quotes (\\") that the snippet does not have, so Plovik matched it with plain quotes and removed the same escapes from "replace". Write find and replace as plain text.';
const PUNCTUATION = "<>{}()[],;";
const BLOCK_LINE = /^\/\/@tsx ([A-Za-z_$][\w$]*)$/;

interface Candidate {
  find: string;
  replace: string;
  note?: string;
}

const escapeTemplate = (s: string) => s.replace(/\\/g, "\\\\").replace(/`/g, "\\`").replace(/\$\{/g, "\\${");
const unescapeTemplate = (s: string) => s.replace(/\\(\\|`|\$\{)/g, "$1");
const unescapeQuotes = (s: string) => s.replace(/\\(["'])/g, "$1");

function candidatesOf(edit: SnippetEdit): Candidate[] {
  const list: Candidate[] = [
    { find: edit.find, replace: edit.replace },
    { find: escapeTemplate(edit.find), replace: escapeTemplate(edit.replace) },
    { find: unescapeTemplate(edit.find), replace: unescapeTemplate(edit.replace) },
  ];
  if (/\\["']/.test(edit.find)) {
    const find = unescapeQuotes(edit.find);
    const replace = unescapeQuotes(edit.replace);
    list.push({ find, replace, note: QUOTES_NOTE }, { find: escapeTemplate(find), replace: escapeTemplate(replace), note: QUOTES_NOTE });
  }
  const seen = new Set<string>();
  return list.filter((c) => {
    const key = `${c.find}\u0000${c.replace}`;
    if (seen.has(key)) return false;
    seen.add(key);
    return c.find.length > 0;
  });
}

const escapeRegExp = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** A pattern that lets blanks differ: a run of blanks is one or more blanks, or any next to punctuation, and blanks may sit between a character and punctuation. */
function blankTolerant(find: string): RegExp {
  const parts: string[] = [];
  const tokens = find.match(/\s+|[^\s]/g) ?? [];
  for (let i = 0; i < tokens.length; i++) {
    const token = tokens[i];
    if (/^\s/.test(token)) {
      const before = tokens[i - 1];
      const after = tokens[i + 1];
      const nearPunctuation = (before !== undefined && PUNCTUATION.includes(before)) || (after !== undefined && PUNCTUATION.includes(after));
      parts.push(nearPunctuation ? "\\s*" : "\\s+");
      continue;
    }
    const previous = tokens[i - 1];
    if (previous !== undefined && !/^\s/.test(previous) && (PUNCTUATION.includes(previous) || PUNCTUATION.includes(token))) parts.push("\\s*");
    parts.push(escapeRegExp(token));
  }
  return new RegExp(parts.join(""), "g");
}

interface Match {
  start: number;
  end: number;
}

function exactMatches(source: string, find: string): Match[] {
  const out: Match[] = [];
  for (let at = source.indexOf(find); at >= 0; at = source.indexOf(find, at + find.length)) out.push({ start: at, end: at + find.length });
  return out;
}

function patternMatches(source: string, find: string): Match[] {
  const out: Match[] = [];
  for (const m of source.matchAll(blankTolerant(find))) if (m[0].length > 0) out.push({ start: m.index!, end: m.index! + m[0].length });
  return out;
}

const wordsOf = (text: string) => (text.match(/[\p{L}\p{N}_$]+/gu) ?? []).filter((w) => w.length > 1);

/** The window of the source that shares the most words with the find's first line, with where it lies. */
function nearestText(source: string, find: string): { place: string; excerpt: string } | null {
  const wanted = new Set(wordsOf(find.split("\n")[0]));
  if (wanted.size === 0) return null;
  let best: { place: string; excerpt: string; score: number } | null = null;
  let place = "the input";
  for (const line of source.split("\n")) {
    const block = BLOCK_LINE.exec(line);
    if (block) {
      place = `the tsx block ${block[1]}`;
      continue;
    }
    for (let start = 0; ; start += 60) {
      const end = Math.min(line.length, start + 120);
      const window = line.slice(start, end);
      const have = new Set(wordsOf(window));
      let score = 0;
      for (const w of wanted) if (have.has(w)) score++;
      if (score > 0 && (!best || score > best.score)) {
        const excerpt = `${start > 0 ? "…" : ""}${window.trim()}${end < line.length ? "…" : ""}`;
        best = { place, excerpt, score };
      }
      if (end >= line.length) break;
    }
  }
  return best && { place: best.place, excerpt: best.excerpt };
}

function checkEdits(edits: unknown): SnippetEdit[] {
  const usage = 'edits is a list of {find, replace, all?}, such as [{find: "bg-red-500", replace: "bg-blue-500"}]';
  if (!Array.isArray(edits) || edits.length === 0) throw new SnippetError(usage);
  return edits.map((edit, i) => {
    const e = edit as Partial<SnippetEdit> | null;
    if (!e || typeof e !== "object" || typeof e.find !== "string" || typeof e.replace !== "string" || (e.all !== undefined && typeof e.all !== "boolean")) {
      throw new SnippetError(`Edit ${i + 1}: ${usage}`);
    }
    if (e.find.length === 0) throw new SnippetError(`Edit ${i + 1}: "find" is empty; give the text to replace.`);
    return { find: e.find, replace: e.replace, ...(e.all ? { all: true } : {}) };
  });
}

/** Applies the edits in order, each to the result of the one before; answers the new source and the notes about how edits matched. */
export function patchSnippet(source: string, edits: readonly SnippetEdit[]): { source: string; notes: string[] } {
  const notes: string[] = [];
  let text = source;
  checkEdits(edits).forEach((edit, i) => {
    const n = i + 1;
    const candidates = candidatesOf(edit);
    let chosen: { candidate: Candidate; matches: Match[] } | null = null;
    for (const match of [exactMatches, patternMatches]) {
      for (const candidate of candidates) {
        const matches = match(text, candidate.find);
        if (matches.length > 0) {
          chosen = { candidate, matches };
          break;
        }
      }
      if (chosen) break;
    }
    if (!chosen) {
      const near = nearestText(text, edit.find);
      throw new SnippetError(`Edit ${n}: "find" text not found in the snippet (the input and the tsx blocks).${near ? ` In ${near.place}, the nearest text is: ${near.excerpt}` : ""}`);
    }
    if (chosen.matches.length > 1 && !edit.all) throw new SnippetError(`Edit ${n}: "find" matches ${chosen.matches.length} times; make it longer or set all: true`);
    if (chosen.candidate.note) notes.push(`Edit ${n}: "find" ${chosen.candidate.note}`);
    for (const m of [...chosen.matches].reverse()) text = text.slice(0, m.start) + chosen.candidate.replace + text.slice(m.end);
  });
  return { source: text, notes };
}

/** The source with the edits applied (see patchSnippet). */
export function applyEdits(source: string, edits: readonly SnippetEdit[]): string {
  return patchSnippet(source, edits).source;
}

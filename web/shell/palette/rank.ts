// How the search list orders what it finds: a query against a label scores higher when it
// occurs whole, early and at the start of a word, and lower when only its letters occur in order.

/** One thing the search list can find and run. */
export interface PaletteEntry {
  /** Unique within one list. */
  id: string;
  label: string;
  /** Muted text after the label; searched only when the label does not match. */
  detail?: string;
  /** Display text of the keys that run it. */
  shortcut?: string;
  /** A small image address shown before the label. */
  picture?: string;
  run: () => unknown;
}

export interface PaletteSection {
  title: string;
  entries: PaletteEntry[];
  /** The most entries shown while searching. */
  limit: number;
  /** Shown, in full, while the query is empty. */
  idle: boolean;
}

const SEPARATORS = new Set(["-", "_", "/", ".", ":", ">", "("]);

// Plain ASCII is tested by code; other characters by their case mappings and the Unicode space class.
function isSpace(c: string): boolean {
  const code = c.charCodeAt(0);
  return code === 32 || (code >= 9 && code <= 13) || (code > 127 && /\s/.test(c));
}
function isLower(c: string): boolean {
  const code = c.charCodeAt(0);
  if (code < 128) return code >= 97 && code <= 122;
  return c !== c.toUpperCase() && c === c.toLowerCase();
}
function isUpper(c: string): boolean {
  const code = c.charCodeAt(0);
  if (code < 128) return code >= 65 && code <= 90;
  return c !== c.toLowerCase() && c === c.toUpperCase();
}

/** Whether a word starts at `i`: the text's start, after a blank or separator, or a capital after a small letter. */
export function isWordBoundary(text: string, i: number): boolean {
  if (i === 0) return true;
  const before = text[i - 1];
  if (isSpace(before) || SEPARATORS.has(before)) return true;
  return isLower(before) && isUpper(text[i] ?? "");
}

/** The query as it is compared: trimmed, lower case, single blanks. */
export function normaliseQuery(query: string): string {
  return query.trim().toLowerCase().replace(/\s+/g, " ");
}

// Positions in the lower-cased text must be positions in the text, which the word-boundary test
// reads with its capitals; the few characters whose lower case is longer are kept as they are.
function lowerChars(text: string): string {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const c = text[i].toLowerCase();
    out += c.length === 1 ? c : text[i];
  }
  return out;
}

/** The score of a normalised query against a text and its lower case, or null when it does not match. */
function scoreLowered(q: string, text: string, lower: string): number | null {
  if (q === "") return 0;
  const penalty = text.length / 100;
  const at = lower.indexOf(q);
  if (at >= 0) return 1000 - at + (isWordBoundary(text, at) ? 100 : 0) - penalty;
  let total = 0;
  let previous = -1;
  for (let k = 0; k < q.length; k++) {
    const c = q[k];
    if (c === " ") continue;
    const found = lower.indexOf(c, previous + 1);
    if (found < 0) return null;
    total += 1;
    if (previous >= 0 && found === previous + 1) total += 5;
    if (isWordBoundary(text, found)) total += 10;
    previous = found;
  }
  return total - penalty;
}

function scoreNormalised(q: string, text: string): number | null {
  return scoreLowered(q, text, lowerChars(text));
}

/** The score of `query` against `text`; null when it does not match; 0 for an empty query. */
export function scoreText(query: string, text: string): number | null {
  return scoreNormalised(normaliseQuery(query), text);
}

/** The texts an entry is searched by, lower-cased once for as long as the entry lives. */
interface Searched {
  label: string;
  detail: string | undefined;
  labelLower: string;
  withDetail: string | null;
  withDetailLower: string | null;
}
const searched = new WeakMap<PaletteEntry, Searched>();

function searchedOf(entry: PaletteEntry): Searched {
  let s = searched.get(entry);
  if (!s || s.label !== entry.label || s.detail !== entry.detail) {
    const withDetail = entry.detail ? `${entry.detail} ${entry.label}` : null;
    s = { label: entry.label, detail: entry.detail, labelLower: lowerChars(entry.label), withDetail, withDetailLower: withDetail === null ? null : lowerChars(withDetail) };
    searched.set(entry, s);
  }
  return s;
}

/** The score of an entry: its label's, else half that of its detail and label together. */
function scoreEntryNormalised(q: string, entry: PaletteEntry): number | null {
  const s = searchedOf(entry);
  const label = scoreLowered(q, s.label, s.labelLower);
  if (label !== null) return label;
  if (s.withDetail === null || s.withDetailLower === null) return null;
  const detail = scoreLowered(q, s.withDetail, s.withDetailLower);
  return detail === null ? null : detail / 2;
}

export function scoreEntry(query: string, entry: PaletteEntry): number | null {
  return scoreEntryNormalised(normaliseQuery(query), entry);
}

interface Scored {
  entry: PaletteEntry;
  score: number;
}

function rankScored(entries: readonly PaletteEntry[], q: string, limit: number): Scored[] {
  const scored: Array<Scored & { at: number }> = [];
  entries.forEach((entry, at) => {
    const score = scoreEntryNormalised(q, entry);
    if (score !== null) scored.push({ entry, score, at });
  });
  scored.sort((a, b) => b.score - a.score || a.at - b.at);
  return scored.slice(0, Math.max(0, limit));
}

/** The entries to show for a query: the first `limit` while it is blank, else the best `limit` matches. */
export function rankEntries(entries: readonly PaletteEntry[], query: string, limit: number): PaletteEntry[] {
  const q = normaliseQuery(query);
  if (q === "") return entries.slice(0, Math.max(0, limit));
  return rankScored(entries, q, limit).map((s) => s.entry);
}

/**
 * The sections to show: while the query is blank the idle ones that have entries, in full; else each
 * section's ranked matches, sections with none dropped, ordered by their best entry's score.
 */
export function rankSections(sections: readonly PaletteSection[], query: string): PaletteSection[] {
  const q = normaliseQuery(query);
  if (q === "") return sections.filter((s) => s.idle && s.entries.length > 0).map((s) => ({ ...s, entries: [...s.entries] }));
  const ranked: Array<{ section: PaletteSection; best: number; at: number }> = [];
  sections.forEach((section, at) => {
    const found = rankScored(section.entries, q, section.limit);
    if (found.length > 0) ranked.push({ section: { ...section, entries: found.map((s) => s.entry) }, best: found[0].score, at });
  });
  ranked.sort((a, b) => b.best - a.best || a.at - b.at);
  return ranked.map((r) => r.section);
}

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
const isLower = (c: string) => c !== c.toUpperCase() && c === c.toLowerCase();
const isUpper = (c: string) => c !== c.toLowerCase() && c === c.toUpperCase();

/** Whether a word starts at `i`: the text's start, after a blank or separator, or a capital after a small letter. */
export function isWordBoundary(text: string, i: number): boolean {
  if (i === 0) return true;
  const before = text[i - 1];
  if (/\s/.test(before) || SEPARATORS.has(before)) return true;
  return isLower(before) && isUpper(text[i] ?? "");
}

/** The query as it is compared: trimmed, lower case, single blanks. */
export function normaliseQuery(query: string): string {
  return query.trim().toLowerCase().replace(/\s+/g, " ");
}

// Lower-cases one character at a time so that positions in the result are positions in the text,
// which the word-boundary test reads with its capitals.
function lowerChars(text: string): string {
  let out = "";
  for (let i = 0; i < text.length; i++) {
    const c = text[i].toLowerCase();
    out += c.length === 1 ? c : text[i];
  }
  return out;
}

/** The score of a normalised query against a text, or null when the text does not match. */
function scoreNormalised(q: string, text: string): number | null {
  if (q === "") return 0;
  const lower = lowerChars(text);
  const penalty = text.length / 100;
  const at = lower.indexOf(q);
  if (at >= 0) return 1000 - at + (isWordBoundary(text, at) ? 100 : 0) - penalty;
  let total = 0;
  let previous = -1;
  for (const c of q.replace(/ /g, "")) {
    const found = lower.indexOf(c, previous + 1);
    if (found < 0) return null;
    total += 1;
    if (previous >= 0 && found === previous + 1) total += 5;
    if (isWordBoundary(text, found)) total += 10;
    previous = found;
  }
  return total - penalty;
}

/** The score of `query` against `text`; null when it does not match; 0 for an empty query. */
export function scoreText(query: string, text: string): number | null {
  return scoreNormalised(normaliseQuery(query), text);
}

/** The score of an entry: its label's, else half that of its detail and label together. */
function scoreEntryNormalised(q: string, entry: PaletteEntry): number | null {
  const label = scoreNormalised(q, entry.label);
  if (label !== null) return label;
  if (!entry.detail) return null;
  const detail = scoreNormalised(q, `${entry.detail} ${entry.label}`);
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

// The search's reading of a MiniSearch index: OR over words already tokenized, scored as
// MiniSearch's own search scores them, without an object per match.

import MiniSearch, { type Options } from "minisearch";
import type { SearchDoc } from "./documents";

/** One word of a query for the engine: matched as it is, and by prefix or with slips when asked. */
export interface EngineWord {
  term: string;
  prefix: boolean;
  /** The share of the word's length that may differ (MiniSearch's `fuzzy`); 0 for none. */
  fuzzy: number;
  boost: number;
  /** The bit a match of this word sets (below 32), or -1 for none. */
  bit: number;
  /** Whether the bit goes to the direct matches or to those through an expansion. */
  direct: boolean;
}

/** What `Engine` reads of MiniSearch's own index (MiniSearch 7, pinned by the lock file). */
interface EngineParts {
  _options: { searchOptions: { weights: { fuzzy: number; prefix: number }; maxFuzzy: number; bm25: { k: number; b: number; d: number } } };
  _index: {
    get(term: string): FieldPostings | undefined;
    atPrefix(prefix: string): Iterable<[string, FieldPostings]>;
    fuzzyGet(term: string, distance: number): Map<string, [FieldPostings, number]>;
  };
  _fieldIds: Record<string, number>;
  _fieldLength: Map<number, number[]>;
  _avgFieldLength: number[];
  _documentCount: number;
  _nextId: number;
}
/** Per field id, the documents with the word and how often each has it. */
type FieldPostings = Map<number, Map<number, number>>;

/**
 * MiniSearch's index, queried with OR over words already tokenized, scored as its `search` scores
 * (BM25+ per field, times the field's and the word's boosts, prefix and slip weights, the sum times
 * the number of words matched), added up in flat tables instead of an object per match.
 */
export class Engine extends MiniSearch<SearchDoc> {
  private tables?: { score: Float64Array; words: Uint16Array; last: Int32Array; direct: Uint32Array; through: Uint32Array; touched: Int32Array };

  constructor(options: Options<SearchDoc>) {
    super(options);
  }

  /** The documents by the engine's own short ids. */
  byShortId(docs: Map<string, SearchDoc>): SearchDoc[] {
    const out: SearchDoc[] = [];
    for (const [shortId, key] of this._documentIds) out[shortId] = docs.get(key as string)!;
    return out;
  }

  /** Each match of the words, with its score and the bits of the words it matched. */
  each(words: readonly EngineWord[], boosts: Record<string, number>, fn: (shortId: number, score: number, direct: number, through: number) => void): void {
    const self = this as unknown as EngineParts;
    const { weights, maxFuzzy, bm25 } = self._options.searchOptions;
    const size = self._nextId;
    if (!this.tables || this.tables.score.length < size) {
      this.tables = { score: new Float64Array(size), words: new Uint16Array(size), last: new Int32Array(size).fill(-1), direct: new Uint32Array(size), through: new Uint32Array(size), touched: new Int32Array(size) };
    }
    const t = this.tables;
    let touched = 0;
    const fields = Object.keys(boosts).map((f) => [self._fieldIds[f], boosts[f]] as const).filter(([id]) => id !== undefined);
    const n = self._documentCount;
    const { k, b, d } = bm25;
    const add = (wordAt: number, w: EngineWord, weight: number, postings: FieldPostings | undefined) => {
      if (!postings) return;
      for (const [fieldId, fieldBoost] of fields) {
        const freqs = postings.get(fieldId);
        if (!freqs) continue;
        const matching = freqs.size;
        const avg = self._avgFieldLength[fieldId];
        const idf = Math.log(1 + (n - matching + 0.5) / (matching + 0.5));
        const scale = weight * w.boost * fieldBoost;
        for (const [doc, tf] of freqs) {
          const length = self._fieldLength.get(doc)![fieldId];
          t.score[doc] += scale * (idf * (d + (tf * (k + 1)) / (tf + k * (1 - b + (b * length) / avg))));
          if (t.last[doc] !== wordAt) {
            if (t.last[doc] === -1) t.touched[touched++] = doc;
            t.last[doc] = wordAt;
            t.words[doc]++;
            if (w.bit >= 0) {
              if (w.direct) t.direct[doc] |= 1 << w.bit;
              else t.through[doc] |= 1 << w.bit;
            }
          }
        }
      }
    };
    words.forEach((w, at) => {
      add(at, w, 1, self._index.get(w.term));
      const allowed = w.fuzzy ? Math.min(maxFuzzy, Math.round(w.term.length * w.fuzzy)) : 0;
      const slips = allowed ? self._index.fuzzyGet(w.term, allowed) : undefined;
      if (w.prefix) {
        for (const [term, postings] of self._index.atPrefix(w.term)) {
          const distance = term.length - w.term.length;
          if (!distance) continue;
          // A word that is both a prefix match and a slip counts as a prefix match.
          slips?.delete(term);
          add(at, w, (weights.prefix * term.length) / (term.length + 0.3 * distance), postings);
        }
      }
      if (slips) {
        for (const [term, [postings, distance]] of slips) if (distance) add(at, w, (weights.fuzzy * term.length) / (term.length + distance), postings);
      }
    });
    for (let i = 0; i < touched; i++) {
      const doc = t.touched[i];
      fn(doc, t.score[doc] * t.words[doc], t.direct[doc], t.through[doc]);
      t.score[doc] = 0;
      t.words[doc] = 0;
      t.last[doc] = -1;
      t.direct[doc] = 0;
      t.through[doc] = 0;
    }
  }
}

// The class engine's ordering: every class seen placed once in Tailwind's order, and lists sorted by it.

import { ClassInfo, ListState, sortByRank } from "./class-info";
import { EngineRecords } from "./engine-records";

/** The room between neighbouring ranks after a renumbering, and the largest rank (ranks are kept in 32-bit arrays). */
const RANK_GAP = 1 << 16;
const MAX_RANK = 0x3fffffff;

export class EngineRanking extends EngineRecords {
  // Tailwind orders two classes by their own rules alone, whatever else is in the list, so a class seen
  // is placed once among those seen before: by comparing pairs when few are new, else by ranking all anew.
  // Unknown classes come first. Ranks are spread apart, so a class placed between two others takes a rank
  // between theirs and every other rank stands; only when two neighbours have no room left are all renumbered.
  readonly ranks = new Map<string, number>();
  ordered: string[] = [];
  /** Bumped whenever the classes are renumbered, which makes the ranks kept on class records and lists stale. */
  rankEpoch = 0;
  /** The rank of a class record's class, kept on the record while the order stands. */
  rankOf(info: ClassInfo): number {
    if (info.rankEpoch === this.rankEpoch) return info.rank;
    let r = this.ranks.get(info.rec.raw);
    if (r === undefined) {
      this.ensureRanks([info.rec.raw]);
      r = this.ranks.get(info.rec.raw)!;
    }
    info.rank = r;
    info.rankEpoch = this.rankEpoch;
    return r;
  }
  precedes(a: string, b: string) {
    const [[, ra], [, rb]] = this.design.getClassOrder([a, b]);
    return ra! < rb!;
  }
  rankAll(unseen: string[]) {
    const order = this.design.getClassOrder([...this.ordered, ...unseen]).filter(([cls, rank]) => {
      if (rank === null) this.ranks.set(cls, -1);
      return rank !== null;
    }) as [string, bigint][];
    order.sort((a, b) => (a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0));
    this.ordered = order.map(([cls]) => cls);
    this.renumber();
  }
  /** Spreads the ranks of the ordered classes evenly over the small integers, above the -1 of unknown ones. */
  renumber() {
    const n = this.ordered.length;
    const gap = Math.max(1, Math.min(RANK_GAP, Math.floor(MAX_RANK / (n + 1))));
    for (let i = 0; i < n; i++) this.ranks.set(this.ordered[i], (i + 1) * gap);
    this.rankEpoch++;
  }
  ensureRanks(classes: readonly string[]) {
    let unseen: string[] | undefined;
    for (const cls of classes) if (!this.ranks.has(cls) && !unseen?.includes(cls)) (unseen ??= []).push(cls);
    if (!unseen) return;
    const n = this.ordered.length;
    if (unseen.length * 2 * (1 + Math.log2(n + 1)) >= n + unseen.length) return this.rankAll(unseen);
    let crowded = false;
    for (const cls of unseen) {
      if (this.design.getClassOrder([cls])[0][1] === null) {
        this.ranks.set(cls, -1);
        continue;
      }
      const ordered = this.ordered;
      let lo = 0;
      let hi = ordered.length;
      while (lo < hi) {
        const mid = (lo + hi) >>> 1;
        if (this.precedes(ordered[mid], cls)) lo = mid + 1;
        else hi = mid;
      }
      ordered.splice(lo, 0, cls);
      if (crowded) continue;
      const before = lo > 0 ? this.ranks.get(ordered[lo - 1])! : 0;
      const after = lo + 1 < ordered.length ? this.ranks.get(ordered[lo + 1])! : before + 2 * RANK_GAP;
      if (after - before < 2 || after > MAX_RANK) crowded = true;
      else this.ranks.set(cls, before + Math.floor((after - before) / 2));
    }
    if (crowded) this.renumber();
  }
  sort(classes: readonly string[]): string[] {
    return this.sortInPlace(classes.slice());
  }
  /** Ranks of the array being sorted, by place. */
  rankScratch = new Int32Array(64);
  /** Puts the array itself in Tailwind's order, equal ranks keeping their order, and gives it back. */
  sortInPlace(out: string[]): string[] {
    const n = out.length;
    if (this.rankScratch.length < n) this.rankScratch = new Int32Array(n * 2);
    const rank = this.rankScratch;
    let unseen = false;
    for (let i = 0; i < n; i++) {
      const r = this.ranks.get(out[i]);
      if (r === undefined) unseen = true;
      else rank[i] = r;
    }
    if (unseen) {
      this.ensureRanks(out);
      for (let i = 0; i < n; i++) rank[i] = this.ranks.get(out[i])!;
    }
    if (n > 32) {
      const idx = new Array<number>(n);
      for (let i = 0; i < n; i++) idx[i] = i;
      idx.sort((a, b) => rank[a] - rank[b] || a - b);
      const classes = out.slice();
      for (let i = 0; i < n; i++) out[i] = classes[idx[i]];
      return out;
    }
    sortByRank(out, rank, n);
    return out;
  }

  /** The places of a list's classes in Tailwind's order, kept with the list while the order stands. */
  sortedPlaces(list: ListState): number[] {
    if (list.sorted && list.epoch === this.rankEpoch) return list.sorted;
    const { infos } = list;
    const n = infos.length;
    // Classes not placed yet are placed together, which lets many be ranked at once.
    let unseen: string[] | undefined;
    for (let i = 0; i < n; i++) {
      const info = infos[i];
      if (info.rankEpoch !== this.rankEpoch && !this.ranks.has(info.rec.raw)) (unseen ??= []).push(info.rec.raw);
    }
    if (unseen) this.ensureRanks(unseen);
    if (this.rankScratch.length < n) this.rankScratch = new Int32Array(n * 2);
    const rank = this.rankScratch;
    for (let epoch = -1; epoch !== this.rankEpoch; ) {
      epoch = this.rankEpoch;
      for (let i = 0; i < n; i++) rank[i] = this.rankOf(infos[i]);
    }
    const places = new Array<number>(n);
    for (let i = 0; i < n; i++) places[i] = i;
    if (n > 32) {
      const ranks = rank.slice(0, n);
      places.sort((a, b) => ranks[a] - ranks[b] || a - b);
    } else sortByRank(places, rank, n);
    list.sorted = places;
    list.epoch = this.rankEpoch;
    return places;
  }

  /** Sorts the first `n` records by rank, equal ranks keeping their order, and gives their ranks, in that order. */
  emittedRanks(items: ClassInfo[], n: number): Int32Array {
    if (this.rankScratch.length < n) this.rankScratch = new Int32Array(n * 2);
    const rank = this.rankScratch;
    for (let epoch = -1; epoch !== this.rankEpoch; ) {
      epoch = this.rankEpoch;
      for (let i = 0; i < n; i++) rank[i] = this.rankOf(items[i]);
    }
    sortByRank(items, rank, n);
    return rank;
  }
}

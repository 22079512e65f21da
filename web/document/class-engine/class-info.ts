// What the class engine keeps of one class and of one class list, and the small helpers over them.

import { groupOf, type SlotValue, type StyleProps } from "./slots";
import { SLOT_GROUP, slotId } from "./slot-tables";
import { ClassRecord, ReadResult } from "./types";

export interface ClassInfo {
  rec: ClassRecord;
  /** The record's variant, kept at hand for the loops of reading and writing. */
  variant: string | undefined;
  /** Whether the class stands for style slots under a variant. */
  editable: boolean;
  slots: string[];
  values: SlotValue[];
  ids: number[];
  /** The group numbers of its slots, each once, in slot order. */
  groups: number[];
  /** The property names the class counts for: the gap slots for `gap` and their own name, sizes for themselves. */
  provenanceNames: string[];
  /** The class alone in a list, shared by every provenance entry it is the only class of. */
  alone: readonly string[];
  /** Whether its text holds an arbitrary value in an absolute unit (pt, pc, in, cm, mm, q), which writing keeps. */
  absolute: boolean;
  /** A number drawn per class, mixed into the key of each list it is in. */
  hash: number;
  /** Whether its CSS is more than the classes written for its slots give (`outline-none`, `truncate`); found when first needed. */
  lossy: boolean | undefined;
  /** Whether writing its slots alone gives the class itself back; found when first needed. */
  canonical: boolean | undefined;
  /** The number of the last write that put it in its result, so a result holds each class once. */
  stamp: number;
  /** Its place in Tailwind's order, good while the engine's order is the one numbered `rankEpoch`. */
  rank: number;
  rankEpoch: number;
}

/** What the engine keeps of a class list it has seen. */
export interface ListState {
  /** The record of each class in list order; their texts tell whether an array still holds the same classes. */
  infos: ClassInfo[];
  hash: number;
  /** The next list kept under the same key. */
  next: ListState | undefined;
  /** The places of the style classes, in Tailwind's order. */
  order: number[] | undefined;
  read: ReadResult | undefined;
  /** The places of all its classes in Tailwind's order, equal ranks in list order, while the order numbered `epoch` stands. */
  sorted: number[] | undefined;
  epoch: number;
  /** What writes of a reading gave it, by variant and the reading's key; UNCHANGED where it was given back. */
  writes: Map<string | number, readonly string[]> | undefined;
  /** What writes of one plain value (a number or a text) of one property gave it, by property number and value. */
  edits: Map<number, Map<string | number, readonly string[]>> | undefined;
  /** What merging its slots under the base variant found, and under other variants. */
  baseMerge: MergeFound | undefined;
  variantMerges: Map<string, MergeFound> | undefined;
}

/**
 * What a merge of a list's slots under one variant found, laid out for use as it is: a write looks values and
 * groups up by number here, with nothing copied out.
 */
export interface MergeFound {
  /** The value of each slot by slot number, undefined where none is set. */
  values: (SlotValue | undefined)[];
  /** The slots set, in the order first set. */
  ids: IdList;
  /** By group number: how many classes set the group, and the place of the last of them. */
  counts: Int32Array;
  last: Int32Array;
}

/**
 * A list of small numbers kept between writes: emptied by its count, so its storage is made once (an array whose
 * length is set to 0 gives its storage up, and every write grew it again).
 */
export class IdList {
  items = new Int32Array(64);
  n = 0;
  push(id: number) {
    if (this.n === this.items.length) {
      const grown = new Int32Array(this.n * 2);
      grown.set(this.items);
      this.items = grown;
    }
    this.items[this.n++] = id;
  }
}

/** Insertion sort of the first `n` items of a short list by their ranks, moved along; equal ranks keep their order. */
export function sortByRank<T>(items: T[], rank: { [i: number]: number }, n: number) {
  for (let j = 1; j < n; j++) {
    const item = items[j];
    const r = rank[j];
    let k = j - 1;
    while (k >= 0 && rank[k] > r) {
      items[k + 1] = items[k];
      rank[k + 1] = rank[k];
      k--;
    }
    items[k + 1] = item;
    rank[k + 1] = r;
  }
}

/** A counter scrambled into a well-spread 30-bit number (small integers are stored unboxed). */
export function mix(n: number): number {
  n = Math.imul(n ^ (n >>> 16), 0x85ebca6b);
  n = Math.imul(n ^ (n >>> 13), 0xc2b2ae35);
  return (n ^ (n >>> 16)) & 0x3fffffff;
}

/** An array the engine has read, with a copy of the texts it held then. */
export interface SeenArray {
  list: ListState;
  classes: string[];
}

export function sameTexts(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

export function sameClasses(infos: readonly ClassInfo[], classes: readonly string[]): boolean {
  if (infos.length !== classes.length) return false;
  for (let i = 0; i < infos.length; i++) if (infos[i].rec.raw !== classes[i]) return false;
  return true;
}

const ABSOLUTE_UNITS = /\[[^\]]*?\d(?:pt|pc|in|cm|mm|q)\b[^\]]*\]/;
export const EMPTY_LIST: readonly string[] = Object.freeze([]);
export const NO_VARIANTS: Record<string, StyleProps> = Object.freeze({}) as Record<string, StyleProps>;

/** Which classes of a list set each property, in list order. */
function provenanceOf(infos: readonly ClassInfo[]): Record<string, string[]> {
  // A property set by one class shares that class's frozen list; a second class gets the list its own copy.
  const provenance: Record<string, string[]> = Object.create(null);
  let grown: string[][] | undefined;
  for (let i = 0; i < infos.length; i++) {
    const info = infos[i];
    if (!info.editable) continue;
    const cls = info.rec.raw;
    for (const key of info.provenanceNames) {
      const names = provenance[key];
      if (!names) provenance[key] = info.alone as string[];
      else if (names !== info.alone && !names.includes(cls)) {
        if (names.length === 1) (grown ??= []).push((provenance[key] = [names[0], cls]));
        else names.push(cls);
      }
    }
  }
  if (grown) for (const names of grown) Object.freeze(names);
  return Object.freeze(provenance);
}

/** What each reading's provenance is worked out from, and the provenance once it has been. */
export const provenanceSources = new WeakMap<object, { infos: readonly ClassInfo[]; made: Record<string, string[]> | undefined }>();
/** The provenance of a reading as a property of its own, listed with the others, worked out on first use. */
export const PROVENANCE: PropertyDescriptor = Object.freeze({
  enumerable: true,
  configurable: false,
  get(this: object): Record<string, string[]> {
    const source = provenanceSources.get(this);
    if (!source) return Object.freeze(Object.create(null));
    return (source.made ??= provenanceOf(source.infos));
  },
});

export function describe(rec: ClassRecord, hash: number): ClassInfo {
  const slots = [...rec.slots.keys()];
  const provenance: string[] = [];
  const count = (name: string) => {
    if (!provenance.includes(name)) provenance.push(name);
  };
  for (const slot of slots) {
    if (slot === "gap.row") (count("gap"), count("rowGap"));
    else if (slot === "gap.column") (count("gap"), count("columnGap"));
    else if (slot === "width" || slot === "height") count(slot);
    else count(groupOf(slot));
  }
  const ids = slots.map(slotId);
  return {
    rec,
    variant: rec.variant,
    editable: Boolean(rec.variant) && slots.length > 0,
    slots,
    // Shared by every reading of every list the class is in, so frozen.
    values: [...rec.slots.values()].map((v) => (typeof v === "object" ? Object.freeze(v) : v)) as SlotValue[],
    ids,
    groups: [...new Set(ids.map((id) => SLOT_GROUP[id]))],
    provenanceNames: provenance,
    alone: Object.freeze([rec.raw]),
    absolute: ABSOLUTE_UNITS.test(rec.raw),
    hash,
    lossy: undefined,
    canonical: undefined,
    stamp: 0,
    rank: 0,
    rankEpoch: -1,
  };
}

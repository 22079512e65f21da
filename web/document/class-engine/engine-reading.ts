// The class engine's reading: a class list found again by its classes, its slots merged per variant, and the
// style properties composed from them, kept with the list.

import { CORNERS, isToken, sameValue, SIDES, type SlotValue, type StyleProps } from "./slots";
import { ClassInfo, EMPTY_LIST, IdList, ListState, NO_VARIANTS, PROVENANCE, SeenArray, provenanceSources, sameClasses, sameTexts } from "./class-info";
import { ALONE_IDS, BORDER_WIDTH, KEY_PLANS, CORNER_IDS, GAP_COLUMN, GAP_ROW, GROUP_NAMES, OUTLINE_COLOUR, OUTLINE_OFFSET, OUTLINE_STYLE, OUTLINE_WIDTH, OVERFLOW_X, OVERFLOW_Y, SCALE_X, SCALE_Y, SIDE_GROUP_IDS, SIDE_GROUP_NAMES, SLOT_NAMES } from "./slot-tables";
import { ReadResult } from "./types";
import { keyed, readable } from "./value-keys";
import { EngineRanking } from "./engine-ranking";

/** A property's number among the properties `write` takes. */
const planOf = (name: string) => KEY_PLANS.get(name)!.index!;
const SIDE_GROUP_PLANS = SIDE_GROUP_NAMES.map(planOf);
const ALONE_PLANS = ALONE_IDS.map((id) => planOf(SLOT_NAMES[id]));
const [RADIUS_PLAN, GAP_PLAN, ROW_GAP_PLAN, COLUMN_GAP_PLAN, OVERFLOW_PLAN, SCALE_PLAN, OUTLINE_PLAN] = ["radius", "gap", "rowGap", "columnGap", "overflow", "scale", "outline"].map(planOf);
/**
 * The properties' numbers in the order `composeMerged` sets them, which is the order a reading lists its
 * properties in: walking a reading's values by number in this order meets what walking the reading itself meets.
 */
export const COMPOSED_ORDER: readonly number[] = [
  ...SIDE_GROUP_PLANS, RADIUS_PLAN, GAP_PLAN, ROW_GAP_PLAN, COLUMN_GAP_PLAN, OVERFLOW_PLAN, SCALE_PLAN, OUTLINE_PLAN, ...ALONE_PLANS,
];


const NO_VALUES: readonly (SlotValue | undefined)[] = Object.freeze(new Array<SlotValue | undefined>(SLOT_NAMES.length).fill(undefined));
const NO_IDS = new IdList();
const NO_GROUPS = new Int32Array(GROUP_NAMES.length);

export class EngineReading extends EngineRanking {
  // Reading is pure for an engine, so what it finds is kept per class list; callers treat results as read-only
  // (shared parts are frozen). A list is found again by the array itself while that still holds the same texts
  // (compared by identity first, which is why each array keeps its own copy), else by a number mixed from its
  // classes' numbers.
  readonly lists = new Map<number, ListState>();
  listCount = 0;
  readonly listsByArray = new WeakMap<readonly string[], SeenArray>();
  /** The lists with kept writes (see EngineWriting), and how many writes are kept in all. */
  readonly listsWritten: ListState[] = [];
  writesKept = 0;
  dropWrites() {
    for (const l of this.listsWritten) (l.writes = undefined), (l.edits = undefined);
    this.listsWritten.length = 0;
    this.writesKept = 0;
  }
  last: SeenArray | undefined = undefined;
  lastArray: readonly string[] | undefined = undefined;
  listOf(classes: readonly string[]): ListState {
    if (classes === this.lastArray && sameTexts(this.last!.classes, classes)) return this.last!.list;
    let seen = this.listsByArray.get(classes);
    if (!seen || !sameTexts(seen.classes, classes)) {
      const infos = new Array<ClassInfo>(classes.length);
      let hash = classes.length;
      for (let i = 0; i < classes.length; i++) {
        const info = (infos[i] = this.infoOf(classes[i]));
        // Kept within small integers, which the engine stores unboxed.
        hash = (Math.imul(hash ^ info.hash, 0x9e3779b1) ^ (hash >>> 15)) & 0x3fffffff;
      }
      let list = this.lists.get(hash);
      while (list && !sameClasses(list.infos, classes)) list = list.next;
      if (!list) {
        // The writes kept go with the lists, so that they keep no list alive the engine let go.
        if (this.listCount >= 4096) {
          this.lists.clear();
          this.listCount = 0;
          this.dropWrites();
        }
        list = { infos, hash, next: this.lists.get(hash), order: undefined, read: undefined, sorted: undefined, epoch: -1, writes: undefined, edits: undefined, baseMerge: undefined, variantMerges: undefined };
        this.lists.set(hash, list);
        this.listCount++;
      }
      seen = { list, classes: classes.slice() };
      this.listsByArray.set(classes, seen);
    }
    this.lastArray = classes;
    this.last = seen;
    return seen.list;
  }

  /** The places of a list's style classes in Tailwind's order, equal ranks keeping list order. */
  orderOf(list: ListState): number[] {
    if (list.order) return list.order;
    // Taken from the order of all its classes, which writing the list needs too.
    const { infos } = list;
    const order: number[] = [];
    for (const i of this.sortedPlaces(list)) if (infos[i].editable) order.push(i);
    return (list.order = order);
  }

  // What the last merge found: the values by slot number, the slots set, and per group how many classes set it and
  // the last of them. They belong to the list merged and are only read.
  merged: readonly (SlotValue | undefined)[] = NO_VALUES;
  mergedIds: IdList = NO_IDS;
  groupCounts: Int32Array = NO_GROUPS;
  groupClasses: Int32Array = NO_GROUPS;
  /**
   * Merges the slots a list's classes set under the variant, later classes in Tailwind's order winning. What a
   * merge finds is kept with the list, so merging it again only points at it.
   */
  merge(list: ListState, variant: string) {
    let found = variant === "base" ? list.baseMerge : list.variantMerges?.get(variant);
    if (!found) {
      const values = new Array<SlotValue | undefined>(SLOT_NAMES.length).fill(undefined);
      const ids = new IdList();
      const counts = new Int32Array(GROUP_NAMES.length);
      const last = new Int32Array(GROUP_NAMES.length);
      const { infos } = list;
      const order = this.orderOf(list);
      for (let j = 0; j < order.length; j++) {
        const i = order[j];
        const info = infos[i];
        if (info.variant !== variant) continue;
        const groups = info.groups;
        for (let k = 0; k < groups.length; k++) {
          counts[groups[k]]++;
          last[groups[k]] = i;
        }
        const slotIds = info.ids;
        const slotValues = info.values;
        for (let k = 0; k < slotIds.length; k++) {
          const id = slotIds[k];
          if (values[id] === undefined) ids.push(id);
          values[id] = slotValues[k];
        }
      }
      found = { values, ids, counts, last };
      if (variant === "base") list.baseMerge = found;
      else (list.variantMerges ??= new Map()).set(variant, found);
    }
    this.merged = found.values;
    this.mergedIds = found.ids;
    this.groupCounts = found.counts;
    this.groupClasses = found.last;
  }
  has(id: number) {
    return this.merged[id] !== undefined;
  }
  valueAt(id: number) {
    return this.merged[id];
  }

  /** The properties of the last merge, composed in slot number order. */
  composeMerged(): StyleProps {
    const at = this.merged;
    const props: Record<string, unknown> = {};
    const values = new Array<unknown>(KEY_PLANS.size).fill(undefined);
    const put = (name: string, plan: number, v: unknown) => {
      props[name] = v;
      values[plan] = v;
    };
    for (let g = 0; g < SIDE_GROUP_IDS.length; g++) {
      const ids = SIDE_GROUP_IDS[g];
      let obj: Record<string, SlotValue> | undefined;
      for (let i = 0; i < 4; i++) {
        const v = at[ids[i]];
        if (readable(v) && (g !== BORDER_WIDTH || typeof v === "number")) (obj ??= {})[SIDES[i]] = v!;
      }
      if (obj) put(SIDE_GROUP_NAMES[g], SIDE_GROUP_PLANS[g], Object.freeze(obj));
    }
    let radius: Record<string, SlotValue> | undefined;
    for (let i = 0; i < 4; i++) {
      const v = at[CORNER_IDS[i]];
      if (readable(v)) (radius ??= {})[CORNERS[i]] = v!;
    }
    if (radius) put("radius", RADIUS_PLAN, Object.freeze(radius));
    const row = at[GAP_ROW];
    const column = at[GAP_COLUMN];
    if (readable(row) && readable(column) && sameValue(row, column)) put("gap", GAP_PLAN, row);
    else {
      if (readable(row)) put("rowGap", ROW_GAP_PLAN, row);
      if (readable(column)) put("columnGap", COLUMN_GAP_PLAN, column);
    }
    const ox = at[OVERFLOW_X];
    if (typeof ox === "string" && ox === at[OVERFLOW_Y]) put("overflow", OVERFLOW_PLAN, ox);
    const sx = at[SCALE_X];
    const sy = at[SCALE_Y];
    if (typeof sx === "number" && typeof sy === "number" && sameValue(sx, sy)) put("scale", SCALE_PLAN, sx);
    const w = at[OUTLINE_WIDTH];
    const o = at[OUTLINE_OFFSET];
    const c = at[OUTLINE_COLOUR];
    const st = at[OUTLINE_STYLE];
    // Only readable parts make an outline: `outline-none` alone is a raw style, not an outline of width 0.
    const colour = typeof c === "string" || isToken(c);
    const style = st === "solid" || st === "dashed";
    if (typeof w === "number" || typeof o === "number" || colour || style) {
      const outline: Record<string, unknown> = { width: typeof w === "number" ? w : 0, offset: typeof o === "number" ? o : 0 };
      if (colour) outline.colour = c;
      if (style) outline.style = st;
      put("outline", OUTLINE_PLAN, Object.freeze(outline));
    }
    // Every other slot under its own name, in slot order, so every reading lists its properties in one order.
    for (let k = 0; k < ALONE_IDS.length; k++) {
      const id = ALONE_IDS[k];
      const v = at[id];
      if (v !== undefined && readable(v)) put(SLOT_NAMES[id], ALONE_PLANS[k], v);
    }
    // Frozen, as what was read is kept for the list: a caller's change would reach every later reading.
    return keyed(Object.freeze(props), values) as StyleProps;
  }

  read(classes: readonly string[]): ReadResult {
    const list = this.listOf(classes);
    return list.read ?? (list.read = this.readUncached(list));
  }

  readUncached(list: ListState): ReadResult {
    const { infos } = list;
    // Variants in the order their first class comes in Tailwind's order.
    let props: StyleProps | undefined;
    let byVariant: Record<string, StyleProps> | undefined;
    let variants: string[] | undefined;
    for (const i of this.orderOf(list)) {
      const v = infos[i].rec.variant!;
      if (v !== "base" && !variants?.includes(v)) (variants ??= []).push(v);
    }
    this.merge(list, "base");
    props = this.composeMerged();
    if (variants) {
      byVariant = {};
      for (const v of variants) {
        this.merge(list, v);
        byVariant[v] = this.composeMerged();
      }
    }
    let passthrough: string[] | undefined;
    for (let i = 0; i < infos.length; i++) {
      const info = infos[i];
      if (info.editable) continue;
      const cls = info.rec.raw;
      if (!passthrough) passthrough = [cls];
      else if (!passthrough.includes(cls)) passthrough.push(cls);
    }
    const reading = {
      props,
      byVariant: byVariant ? Object.freeze(byVariant) : NO_VARIANTS,
      passthrough: (passthrough ? Object.freeze(passthrough) : EMPTY_LIST) as string[],
    } as ReadResult;
    // Which classes set each property is worked out when first asked for: the inspector asks for the
    // layers it shows, while writing and drawing never need it.
    Object.defineProperty(reading, "provenance", PROVENANCE);
    provenanceSources.set(reading, { infos, made: undefined });
    return Object.freeze(reading);
  }
}

// The class engine's writing: properties expanded into slot changes, the groups they touch rewritten, and
// the kept and emitted classes merged back in Tailwind's order.

import { isRaw, isToken, type SlotValue, type StyleProps, type WriteProps } from "./slots";
import { ClassInfo, IdList, ListState } from "./class-info";
import { BACKGROUND_IMAGE, BACKGROUND_PLAN, GROUP_NAMES, GROUP_SLOTS, KEY_PLANS, KeyPlan, OUTLINE_PARTS, SLOT_GROUP, SLOT_NAMES } from "./slot-tables";
import { readingEntry, readValuesOf, valueKey } from "./value-keys";
import { EngineEmit } from "./engine-emit";
import { COMPOSED_ORDER } from "./engine-reading";

const ABSENT = Symbol("absent");
type EmitNode = Map<string | number | symbol, EmitNode | ClassInfo[]>;
const NO_INFOS: readonly ClassInfo[] = Object.freeze([]);
/** A kept write that gave its list back as it came. */
const UNCHANGED: readonly string[] = Object.freeze([]);
/** How many writes an engine keeps (some megabytes at most); past that it starts afresh. */
const WRITES_KEPT = 10_000;

/** The properties `write` takes, by number. */
const PLANS: readonly KeyPlan[] = [...KEY_PLANS.values()];

/**
 * The property number and value of a write of one plain value (a text, or a number other than -0, which a map
 * takes for 0) to one known property; undefined for any other write.
 */
function plainEdit(props: WriteProps): { index: number; value: string | number } | undefined {
  let found: { index: number; value: string | number } | undefined;
  for (const name in props) {
    if (found !== undefined) return undefined;
    const plan = KEY_PLANS.get(name);
    const value = (props as Record<string, unknown>)[name];
    if (plan === undefined || !(typeof value === "string" || (typeof value === "number" && !Object.is(value, -0)))) return undefined;
    found = { index: plan.index!, value };
  }
  return found;
}

/** A reading's properties by property number, for comparing without a look-up by name. */
function byPlan(reading: StyleProps): unknown[] {
  const values = new Array<unknown>(KEY_PLANS.size).fill(undefined);
  for (const key in reading) {
    const plan = KEY_PLANS.get(key);
    if (plan !== undefined) values[plan.index!] = (reading as Record<string, unknown>)[key];
  }
  return values;
}

/**
 * A key for properties of at most a few plain values (numbers, texts, or none), such as an edit of one property;
 * undefined for any others. It cannot be a reading's key, which holds no control characters.
 */
function plainKey(props: WriteProps): string | undefined {
  let key = "\u0001";
  let n = 0;
  for (const name in props) {
    if (++n > 4 || name.includes("\u0001")) return undefined;
    const v = (props as Record<string, unknown>)[name];
    if (v === undefined || v === null) key += `${name}\u0003\u0001`;
    else if (typeof v === "number") key += `${name}\u0004${Object.is(v, -0) ? "-0" : v}\u0001`;
    else if (typeof v === "string" && !v.includes("\u0001")) key += `${name}\u0005${v}\u0001`;
    else return undefined;
  }
  return key;
}

export class EngineWriting extends EngineEmit {
  /**
   * Puts every slot the properties set among the changes, in property order; a later one for a slot wins. A
   * property that is the very value the list reads to (`reading`, by property number) is only noted, with its
   * value, so a write can leave its groups alone where rewriting them would give their classes back. `own` holds
   * the values of properties that are a reading the engine made, by property number.
   */
  expandInto(props: WriteProps, reading: readonly unknown[] | undefined, own: readonly unknown[] | undefined) {
    // A reading the engine made is walked by its values by number, in the order it lists them: the same
    // properties met in the same order, without looking the reading's own properties up (each reading of a new
    // set of properties is an object of a new shape, which every look-up into it would have to learn again).
    if (own !== undefined) {
      for (let j = 0; j < COMPOSED_ORDER.length; j++) {
        const index = COMPOSED_ORDER[j];
        const value = own[index];
        if (value !== undefined) this.expandKey(PLANS[index], value, reading);
      }
      return;
    }
    for (const key in props) {
      // A property the engine does not know sets no slot.
      const plan = KEY_PLANS.get(key);
      if (plan === undefined) continue;
      this.expandKey(plan, (props as Record<string, unknown>)[key], reading);
    }
  }

  expandKey(plan: KeyPlan, value: unknown, reading: readonly unknown[] | undefined) {
    // A background image as read may still be tidied by writing, so it is always compared in full.
    if (reading !== undefined && value !== undefined && value === reading[plan.index!] && plan !== BACKGROUND_PLAN) {
      this.samePlans.push(plan);
      this.sameValues.push(value);
      return;
    }
    this.expandOne(plan, value);
  }

  expandOne(plan: KeyPlan, value: unknown) {
    const { ids } = plan;
    if (plan.parts && value !== null && typeof value === "object" && !isToken(value) && !isRaw(value as SlotValue) && !Array.isArray(value)) {
      // A record of parts sets the parts it names (`outline` names its own parts the same way).
      const parts = plan.parts;
      const record = value as Record<string, unknown>;
      for (let i = 0; i < parts.length; i++) if (parts[i] in record) this.putChange(ids[i], record[parts[i]]);
    } else if (plan.parts === OUTLINE_PARTS) {
      // An outline given as no value clears it; as anything else but a record, it sets nothing.
      if (value === undefined || value === null) for (const id of ids) this.putChange(id, undefined);
    } else for (const id of ids) this.putChange(id, value);
  }

  /** Properties of a write that hold the very values read, and those values, until the write settles them. */
  readonly samePlans: KeyPlan[] = [];
  readonly sameValues: unknown[] = [];

  /**
   * Settles the properties a write gave as read: those whose groups no other property touches and whose classes
   * are what writing the same values gives stay out of the write; the others are asked for like any property.
   * When another property touches one of their groups, order decides which wins, so all are expanded again.
   */
  settleSame(props: WriteProps, list: ListState) {
    const plans = this.samePlans;
    const values = this.sameValues;
    let clash = false;
    for (let j = 0; j < plans.length && !clash; j++) for (const g of plans[j].groups!) if (this.touchedStamps[g] === this.changePass) clash = true;
    if (clash) {
      plans.length = 0;
      values.length = 0;
      this.expandInto(props, undefined, readValuesOf(props));
      return;
    }
    for (let j = 0; j < plans.length; j++) {
      const plan = plans[j];
      let settled = true;
      for (const g of plan.groups!) if (!this.settled(list, g)) settled = false;
      if (!settled) this.expandOne(plan, values[j]);
    }
    plans.length = 0;
    values.length = 0;
  }

  /**
   * Whether the list's classes of the group, under the variant, are just what writing its current values gives:
   * one class sets it, that class sets nothing else, and writing its slots gives the class itself back.
   */
  settled(list: ListState, g: number): boolean {
    if (this.groupCounts[g] !== 1) return false;
    const info = list.infos[this.groupClasses[g]];
    return info.groups.length === 1 && this.isCanonical(info);
  }

  /** Whether writing a class's slots alone, under its variant, gives back just the class. */
  isCanonical(info: ClassInfo): boolean {
    if (info.canonical !== undefined) return info.canonical;
    const targets = new Map<string, SlotValue>();
    for (let k = 0; k < info.ids.length; k++) targets.set(info.slots[k], info.values[k]);
    const written = this.emitGroupUncached(GROUP_NAMES[info.groups[0]], targets, info.rec.variant!);
    return (info.canonical = info.groups.length === 1 && written.length === 1 && written[0] === info.rec.raw);
  }

  // Scratch space for a write, by slot number: the slots asked for and the slots of classes kept, each marked with
  // the number of the write, so nothing needs clearing between writes.
  changeStamps = new Int32Array(SLOT_NAMES.length + 16);
  changeValues: (SlotValue | undefined)[] = new Array(SLOT_NAMES.length + 16);
  keptStamps = new Int32Array(SLOT_NAMES.length + 16);
  changePass = 0;
  readonly changeIds = new IdList();
  /** The groups a write rewrites, in the order they became affected. */
  readonly affected = new IdList();
  groupStamps = new Int32Array(GROUP_NAMES.length + 16);
  /** The groups a property of the write sets a slot of, marked with the number of the write. */
  touchedStamps = new Int32Array(GROUP_NAMES.length + 16);
  /** The places of a list's classes a write replaces, marked with the number of the write. */
  classStamps = new Int32Array(64);
  readonly markedOrder = new IdList();
  putChange(id: number, value: unknown) {
    let v = value as SlotValue | undefined;
    if (v === null) v = undefined;
    else if (typeof v === "object" ? !Array.isArray(v) && isToken(v) && !v.token.startsWith("--") : id === BACKGROUND_IMAGE && typeof v === "string") {
      v = this.normaliseValue(SLOT_NAMES[id], v);
    }
    if (this.changeStamps[id] !== this.changePass) (this.changeStamps[id] = this.changePass), this.changeIds.push(id);
    this.changeValues[id] = v;
    this.touchedStamps[SLOT_GROUP[id]] = this.changePass;
  }
  /** The value a write wants in a slot: the one asked for, else the current one unless its class is kept. */
  wantedAt(id: number): SlotValue | undefined {
    if (this.changeStamps[id] === this.changePass) return this.changeValues[id];
    if (this.keptStamps[id] === this.changePass) return undefined;
    return this.valueAt(id);
  }

  // Emitted classes per variant and group, found by the group's wanted values in part order (absent ones too).
  emitted = new Map<string, EmitNode[]>();
  emittedCount = 0;
  emitGroup(g: number, variant: string): readonly ClassInfo[] {
    const ids = GROUP_SLOTS[g];
    let any = false;
    for (const id of ids) if (this.wantedAt(id) !== undefined) (any = true);
    if (!any) return NO_INFOS;
    let byGroup = this.emitted.get(variant);
    if (!byGroup) this.emitted.set(variant, (byGroup = []));
    let node: EmitNode = byGroup[g] ?? (byGroup[g] = new Map());
    for (let k = 0; k < ids.length; k++) {
      const v = this.wantedAt(ids[k]);
      const key = v === undefined ? ABSENT : valueKey(v);
      const next = node.get(key);
      if (k === ids.length - 1) {
        if (next) return next as ClassInfo[];
        // The group's wanted slots in the order a map of the current slots overlaid with the changes has them.
        const targets = new Map<string, SlotValue>();
        const { mergedIds, changeIds } = this;
        for (let j = 0; j < mergedIds.n; j++) {
          const id = mergedIds.items[j];
          if (SLOT_GROUP[id] === g && this.wantedAt(id) !== undefined) targets.set(SLOT_NAMES[id], this.wantedAt(id)!);
        }
        for (let j = 0; j < changeIds.n; j++) {
          const id = changeIds.items[j];
          if (SLOT_GROUP[id] === g && this.changeValues[id] !== undefined) targets.set(SLOT_NAMES[id], this.changeValues[id]!);
        }
        const out = this.emitGroupUncached(GROUP_NAMES[g], targets, variant).map((cls) => this.infoOf(cls));
        if (++this.emittedCount > 4096) (this.emitted = new Map()), (this.emittedCount = 0);
        else node.set(key, out);
        return out;
      }
      if (next) node = next as EmitNode;
      else node.set(key, (node = new Map()));
    }
    return NO_INFOS;
  }

  /**
   * Whether the classes written for a class's own slots would give less CSS than the class does: its declarations,
   * nested ones too, by where they sit and by property, against theirs in Tailwind's order.
   */
  isLossy(info: ClassInfo): boolean {
    if (info.lossy !== undefined) return info.lossy;
    const variant = info.rec.variant!;
    const written: string[] = [];
    for (const g of info.groups) {
      const targets = new Map<string, SlotValue>();
      for (let k = 0; k < info.ids.length; k++) if (SLOT_GROUP[info.ids[k]] === g) targets.set(info.slots[k], info.values[k]);
      for (const cls of this.emitGroupUncached(GROUP_NAMES[g], targets, variant)) if (!written.includes(cls)) written.push(cls);
    }
    if (written.length === 1 && written[0] === info.rec.raw) return (info.lossy = false);
    const own = this.cssOf([info.rec.raw]);
    const theirs = this.cssOf(this.sort(written));
    let lossy = own.size !== theirs.size;
    for (const [key, value] of own) if (!lossy && theirs.get(key) !== value) lossy = true;
    return (info.lossy = lossy);
  }

  write(classes: readonly string[], props: WriteProps, options?: { variant?: string }): string[] {
    const variant = options?.variant ?? "base";
    if (variant !== "base" && this.classify(`${variant}:block`).variant !== variant) {
      throw new Error(`${variant} is not a container variant or a state. Use one such as @3xl or hover.`);
    }
    // A write is pure for an engine, so what a write gave is kept by list and properties, to a bounded number of
    // results: for a reading the engine made (which never changes) by the reading, for a few plain values (an
    // inspector's edit) by the values; the caller gets a copy, free to change.
    const list = this.listOf(classes);
    const entry = readingEntry(props);
    // An edit of one plain value of one property, the inspector's usual write, is kept by property number and
    // value, with no key to build; any other write by the reading's key or its plain values' key.
    const edit = entry === undefined && variant === "base" ? plainEdit(props) : undefined;
    let key: string | number | undefined;
    if (edit !== undefined) key = edit.value;
    else {
      const own = entry?.key ?? plainKey(props);
      key = own === undefined || variant === "base" ? own : `${variant}\u0002${own}`;
    }
    if (key !== undefined) {
      const kept = (edit !== undefined ? list.edits?.get(edit.index) : list.writes)?.get(key);
      if (kept !== undefined) return kept === UNCHANGED ? (classes as string[]) : kept.slice();
    }
    const out = this.writeWith(list, classes, props, variant, true, entry?.values);
    if (key !== undefined) this.keepWrite(list, edit?.index, key, out === classes ? UNCHANGED : out.slice());
    return out;
  }

  /** Keeps a write's result under `key`: among the edits of property `index`, or among the list's writes. */
  keepWrite(list: ListState, index: number | undefined, key: string | number, out: readonly string[]) {
    if (this.writesKept >= WRITES_KEPT) this.dropWrites();
    if (!list.writes && !list.edits) this.listsWritten.push(list);
    if (index === undefined) (list.writes ??= new Map()).set(key, out);
    else {
      const edits = (list.edits ??= new Map());
      let byValue = edits.get(index);
      if (!byValue) edits.set(index, (byValue = new Map()));
      byValue.set(key, out);
    }
    this.writesKept++;
  }

  /** A write (`own`: the values of properties that are a reading the engine made); `overrides` lets a class whose CSS is more than its slots stay while classes written for some of them win. */
  writeWith(list: ListState, classes: readonly string[], props: WriteProps, variant: string, overrides: boolean, own: readonly unknown[] | undefined): string[] {
    const known = list.read;
    if (this.changeStamps.length < SLOT_NAMES.length) {
      this.changeStamps = new Int32Array(SLOT_NAMES.length + 16);
      this.changeValues = new Array(SLOT_NAMES.length + 16);
      this.keptStamps = new Int32Array(SLOT_NAMES.length + 16);
    }
    if (this.groupStamps.length < GROUP_NAMES.length) {
      this.groupStamps = new Int32Array(GROUP_NAMES.length + 16);
      this.touchedStamps = new Int32Array(GROUP_NAMES.length + 16);
    }
    if (++this.changePass === 0x7fffffff) {
      this.changeStamps.fill(0);
      this.keptStamps.fill(0);
      this.groupStamps.fill(0);
      this.touchedStamps.fill(0);
      this.classStamps.fill(0);
      for (const info of this.infos.values()) info.stamp = 0;
      this.changePass = 1;
    }
    const changeIds = this.changeIds;
    changeIds.n = 0;
    const read = known && (variant === "base" ? known.props : known.byVariant[variant]);
    const reading = read && (readValuesOf(read) ?? byPlan(read));
    this.expandInto(props, reading, own);
    this.merge(list, variant);
    // Properties given as read change nothing, so only the others can make this write a change.
    let changed = false;
    for (let j = 0; j < changeIds.n; j++) {
      const id = changeIds.items[j];
      const v = this.changeValues[id];
      const current = this.merged[id];
      // Most values asked for are the very ones read, so identity answers before any comparing.
      if (v === current || (v !== undefined && this.equalFor(SLOT_NAMES[id], current, v))) continue;
      changed = true;
      break;
    }
    if (!changed) {
      this.samePlans.length = 0;
      this.sameValues.length = 0;
      return classes as string[];
    }
    if (this.samePlans.length) this.settleSame(props, list);
    // Groups of the slots asked for, in that order.
    const affected = this.affected;
    affected.n = 0;
    for (let j = 0; j < changeIds.n; j++) {
      const g = SLOT_GROUP[changeIds.items[j]];
      if (this.groupStamps[g] !== this.changePass) (this.groupStamps[g] = this.changePass), affected.push(g);
    }
    // Classes of an affected group go, and every group they also set is rewritten with them.
    const infos = list.infos;
    if (this.classStamps.length < infos.length) this.classStamps = new Int32Array(infos.length * 2);
    const marked = this.classStamps;
    const pass = this.changePass;
    const markedOrder = this.markedOrder;
    markedOrder.n = 0;
    // Passes over the list until no marked class brought in a group not affected before.
    for (let before = -1; before !== affected.n; ) {
      before = affected.n;
      for (let i = 0; i < infos.length; i++) {
        const info = infos[i];
        if (marked[i] === pass || info.variant !== variant) continue;
        const groups = info.groups;
        let hit = false;
        for (let k = 0; k < groups.length && !hit; k++) hit = this.groupStamps[groups[k]] === pass;
        if (!hit) continue;
        marked[i] = pass;
        markedOrder.push(i);
        for (const g of groups) if (this.groupStamps[g] !== pass) (this.groupStamps[g] = pass), affected.push(g);
      }
    }
    // A class stays as written while it still says what is wanted of slots not asked for, when writing it anew
    // would lose something: an absolute unit as written, or CSS beyond its slots (`outline-none` sets Tailwind's
    // outline style variable too, which an arbitrary property would not).
    // Such a class also stays when only some of its slots are asked for, as long as the classes written for those
    // win over it (`truncate` with a new white space keeps its ellipsis); the result is checked for that below.
    let overridden = false;
    for (let j = 0; j < markedOrder.n; j++) {
      const i = markedOrder.items[j];
      const info = infos[i];
      if (!info.absolute && info.lossy === false) continue;
      if (info.absolute && info.ids.length !== 1) continue;
      const ids = info.ids;
      let holds = true;
      let asked = 0;
      for (let k = 0; k < ids.length && holds; k++) {
        const id = ids[k];
        if (this.changeStamps[id] === pass) asked++;
        else holds = this.keptStamps[id] !== pass && this.has(id) && this.equalFor(info.slots[k], info.values[k], this.valueAt(id));
      }
      if (!holds || asked === ids.length || (asked > 0 && (info.absolute || !overrides))) continue;
      if (!info.absolute && !this.isLossy(info)) continue;
      marked[i] = 0;
      if (asked > 0) overridden = true;
      for (const id of ids) if (this.changeStamps[id] !== pass) this.keptStamps[id] = pass;
    }
    // The emitted classes, each once, in Tailwind's order; then merged with the list's kept classes, which are
    // in that order already, each class once (marked on its record with the number of this write).
    const items = this.items;
    let n = 0;
    for (let j = 0; j < affected.n; j++) {
      const emitted = this.emitGroup(affected.items[j], variant);
      for (let k = 0; k < emitted.length; k++) {
        const info = emitted[k];
        if (info.stamp === pass) continue;
        info.stamp = pass;
        items[n++] = info;
      }
    }
    // Ranking a class met anew can shift the others, so both are ranked again until the order stood.
    let sorted: number[];
    let rank: Int32Array;
    do {
      sorted = this.sortedPlaces(list);
      rank = this.emittedRanks(items, n);
    } while (list.epoch !== this.rankEpoch);
    // Gathered where they are kept between writes, then copied once at their number.
    const gathered = this.gathered;
    let m = 0;
    let e = 0;
    for (let p = 0; p < sorted.length; p++) {
      const i = sorted[p];
      if (marked[i] === pass) continue;
      const info = infos[i];
      const r = info.rank;
      while (e < n && rank[e] < r) gathered[m++] = items[e++].rec.raw;
      if (info.stamp === pass) continue;
      info.stamp = pass;
      gathered[m++] = info.rec.raw;
    }
    while (e < n) gathered[m++] = items[e++].rec.raw;
    const out = gathered.slice(0, m);
    if (overridden && !this.holdsChanges(out, variant)) return this.writeWith(list, classes, props, variant, false, own);
    return out;
  }

  /** Whether the classes read, under the variant, to every value the current write asked for. */
  holdsChanges(classes: string[], variant: string): boolean {
    const { changeIds, changeValues } = this;
    const asked = Array.from(changeIds.items.subarray(0, changeIds.n), (id) => [id, changeValues[id]] as const);
    this.merge(this.listOf(classes), variant);
    return asked.every(([id, v]) => (v === undefined ? !this.has(id) : this.equalFor(SLOT_NAMES[id], this.merged[id], v)));
  }

  /** The records gathered for a write's result, the first so many of them; the rest are left from earlier writes. */
  readonly items: ClassInfo[] = [];
  /** The classes of a write's result, likewise. */
  readonly gathered: string[] = [];
}

// The utility-class engine: Tailwind CSS classes read into style properties and written back.

import { resolveVars } from "../theme/css-values";
import { arbitraryProperty, colourSuffix, CSS_PROPERTY, escapeArbitrary, keywordClass, lengthSuffix, normaliseCss, spacingSuffix, tokenSuffix, withRoot, type ThemeFacts } from "./emit";
import { formatNumber, type Lookup } from "./quantity";
import { collapseShadow, makeReaders, readSlots, type Decl } from "./read-css";
import { CORNERS, groupOf, isRaw, isToken, sameValue, SIDES, type SlotValue, type StyleProps, type WriteProps } from "./slots";
import { loadTailwind, type Compiler, type DesignSystem } from "./tailwind";
import { ClassInfo, EMPTY_LIST, IdList, ListState, NO_VARIANTS, PROVENANCE, SeenArray, describe, mix, provenanceSources, sameClasses, sameTexts, sortByRank } from "./class-info";
import { ALONE_IDS, BACKGROUND_IMAGE, BACKGROUND_PLAN, BORDER_WIDTH, CORNER_IDS, FormItem, GAP_COLUMN, GAP_ROW, GAP_RULES, GROUP_NAMES, GROUP_SLOTS, KEY_PLANS, KeyPlan, OUTLINE_COLOUR, OUTLINE_OFFSET, OUTLINE_PARTS, OUTLINE_STYLE, OUTLINE_WIDTH, OVERFLOW_X, OVERFLOW_Y, SCALE_X, SCALE_Y, SIDE_GROUP_IDS, SIDE_GROUP_NAMES, SIDE_ROOTS, SIDE_RULES, SIZE_RULES, SLOT_GROUP, SLOT_NAMES, STATES, UNCHECKED, escapeClass, tokenNamespaces } from "./slot-tables";
import { ThemeValues, themeValues } from "./theme-values";
import { AstNode, Candidate, ClassEngine, ClassRecord, NamespaceEntry, ReadResult } from "./types";
import { readable, valueKey } from "./value-keys";

export async function createClassEngine(themeCss: string): Promise<ClassEngine> {
  const { design, compiler } = await loadTailwind(themeCss);
  layoutKept();
  return new Engine(design, compiler, themeValues(themeCss, design));
}

/**
 * A theme's values and what is worked out from them alone. Engines built from the same theme text share one, so the
 * functions that read through it stay the same objects and code made fast for them stays fast for the next engine.
 */
class Engine implements ClassEngine {
  private readonly values: Map<string, { value: string; isDefault: boolean }>;
  private readonly lookup: Lookup;
  private readonly readers: ReturnType<typeof makeReaders>;
  readonly spacing: number;
  private readonly facts: ThemeFacts;

  constructor(private readonly design: DesignSystem, private readonly compiler: Compiler, private readonly theme: ThemeValues) {
    this.values = theme.values;
    this.lookup = theme.lookup;
    this.readers = theme.readers;
    this.spacing = theme.spacing;
    this.facts = theme.facts;
  }

  namespace(ns: string): NamespaceEntry[] {
    return this.theme.namespace(ns);
  }

  token(name: string): string | undefined {
    const v = this.lookup(name);
    return v === undefined ? undefined : resolveVars(v, this.lookup).trim();
  }


  // Class records, cached per class text, with what reading and writing need of each.
  readonly infos = new Map<string, ClassInfo>();
  classCount = 0;
  infoOf(cls: string): ClassInfo {
    let info = this.infos.get(cls);
    if (!info) this.infos.set(cls, (info = describe(this.classifyUncached(cls), mix(++this.classCount))));
    return info;
  }
  classify(cls: string): ClassRecord {
    return this.infoOf(cls).rec;
  }

  classifyUncached(cls: string): ClassRecord {
    let candidate: Candidate | null = null;
    let ast: AstNode[] = [];
    try {
      candidate = this.design.parseCandidate(cls)[0] ?? null;
      ast = candidate ? this.design.candidatesToAst([cls])[0] ?? [] : [];
    } catch {
      candidate = null;
      ast = [];
    }
    const selector = "." + escapeClass(cls);
    const own: Decl[] = [];
    const declarations: Decl[] = [];
    const walk = (nodes: AstNode[], inOwn: boolean) => {
      for (const n of nodes) {
        if (n.kind === "declaration") {
          const d = { property: n.property, value: n.value ?? "" };
          declarations.push(d);
          if (inOwn) own.push(d);
        } else if (n.kind === "rule") walk(n.nodes, n.selector === selector);
        else if (n.kind === "at-rule") {
          if (n.name !== "@property") walk(n.nodes, false);
        } else if (n.kind === "context" || n.kind === "at-root") walk(n.nodes, false);
      }
    };
    walk(ast, false);
    const known = ast.length > 0;
    const record: ClassRecord = { raw: cls, slots: new Map(), known, candidate, declarations };
    if (!candidate || !known) return record;
    const variants = candidate.variants;
    if (!candidate.important && variants.length === 1 && variants[0].kind === "static" && STATES.has(variants[0].root)) {
      const rest = this.classify(cls.slice(variants[0].root.length + 1));
      if (rest.variant === "base") {
        record.variant = variants[0].root;
        record.slots = rest.slots;
      }
      return record;
    }
    if (candidate.important) return record;
    if (variants.length === 0) record.variant = "base";
    else if (variants.length === 1) {
      const v = variants[0];
      if (v.kind === "functional" && (v.root === "@" || v.root === "@min" || v.root === "@max") && v.value && !v.modifier) {
        record.variant = this.design.printVariant(v);
      }
    }
    if (record.variant) record.slots = readSlots(own, this.readers);
    return record;
  }

  // Tailwind orders two classes by their own rules alone, whatever else is in the list, so a class seen
  // is placed once among those seen before: by comparing pairs when few are new, else by ranking all anew.
  // Unknown classes come first.
  readonly ranks = new Map<string, number>();
  ordered: string[] = [];
  /** Bumped whenever classes met anew shift the places of others, which makes the ranks kept on class records stale. */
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
    this.ordered.forEach((cls, i) => this.ranks.set(cls, i));
    this.rankEpoch++;
  }
  ensureRanks(classes: readonly string[]) {
    let unseen: string[] | undefined;
    for (const cls of classes) if (!this.ranks.has(cls) && !unseen?.includes(cls)) (unseen ??= []).push(cls);
    if (!unseen) return;
    const n = this.ordered.length;
    if (unseen.length * 2 * (1 + Math.log2(n + 1)) >= n + unseen.length) return this.rankAll(unseen);
    let placed = -1;
    for (const cls of unseen) {
      if (this.design.getClassOrder([cls])[0][1] === null) {
        this.ranks.set(cls, -1);
        continue;
      }
      let lo = 0;
      let hi = this.ordered.length;
      while (lo < hi) {
        const mid = (lo + hi) >>> 1;
        if (this.precedes(this.ordered[mid], cls)) lo = mid + 1;
        else hi = mid;
      }
      this.ordered.splice(lo, 0, cls);
      if (placed < 0 || lo < placed) placed = lo;
    }
    if (placed >= 0) {
      for (let i = placed; i < this.ordered.length; i++) this.ranks.set(this.ordered[i], i);
      this.rankEpoch++;
    }
  }
  /** The ranks of the classes at the given places, placing those not seen yet. */
  ranksOf(infos: readonly ClassInfo[], at: readonly number[]): number[] {
    const ranked = new Array<number>(at.length);
    let unseen: string[] | undefined;
    for (let j = 0; j < at.length; j++) {
      const cls = infos[at[j]].rec.raw;
      const r = this.ranks.get(cls);
      if (r === undefined) (unseen ??= []).push(cls);
      else ranked[j] = r;
    }
    if (unseen) {
      this.ensureRanks(unseen);
      for (let j = 0; j < at.length; j++) ranked[j] = this.ranks.get(infos[at[j]].rec.raw)!;
    }
    return ranked;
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

  // Reading is pure for an engine, so what it finds is kept per class list; callers treat results as read-only
  // (shared parts are frozen). A list is found again by the array itself while that still holds the same texts
  // (compared by identity first, which is why each array keeps its own copy), else by a number mixed from its
  // classes' numbers.
  readonly lists = new Map<number, ListState>();
  listCount = 0;
  readonly listsByArray = new WeakMap<readonly string[], SeenArray>();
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
        if (this.listCount >= 4096) (this.lists.clear(), (this.listCount = 0));
        list = { infos, hash, next: this.lists.get(hash), order: undefined, read: undefined, sorted: undefined, epoch: -1 };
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
    const { infos } = list;
    const editable: number[] = [];
    for (let i = 0; i < infos.length; i++) if (infos[i].editable) editable.push(i);
    // Lists are short, and equal classes keep their places.
    sortByRank(editable, this.ranksOf(infos, editable), editable.length);
    return (list.order = editable);
  }

  // Scratch space for merging one variant's slots, by slot number; a merge first clears what the last one set.
  merged: (SlotValue | undefined)[] = new Array(SLOT_NAMES.length + 16).fill(undefined);
  /** The slots set in the last merge, in the order first set. */
  readonly mergedIds = new IdList();
  mergePass = 0;
  groupCounts = new Int32Array(GROUP_NAMES.length + 64);
  groupCountStamps = new Int32Array(GROUP_NAMES.length + 64);
  groupClasses = new Int32Array(GROUP_NAMES.length + 64);
  /** Merges the slots a list's classes set under the variant, later classes in Tailwind's order winning. */
  merge(list: ListState, variant: string | undefined) {
    const merged = this.merged;
    const mergedIds = this.mergedIds;
    for (let k = 0; k < mergedIds.n; k++) merged[mergedIds.items[k]] = undefined;
    mergedIds.n = 0;
    if (merged.length < SLOT_NAMES.length) this.merged = new Array(SLOT_NAMES.length + 16).fill(undefined);
    const { infos } = list;
    // How many classes set each group, and the last of them, marked with the number of this merge.
    const pass = ++this.mergePass;
    const counts = this.groupCounts;
    const stamps = this.groupCountStamps;
    for (const i of this.orderOf(list)) {
      const info = infos[i];
      if (info.variant !== variant) continue;
      for (const g of info.groups) {
        if (stamps[g] !== pass) (stamps[g] = pass), (counts[g] = 0);
        counts[g]++;
        this.groupClasses[g] = i;
      }
      const { ids, values } = info;
      for (let k = 0; k < ids.length; k++) {
        const id = ids[k];
        if (merged[id] === undefined) mergedIds.push(id);
        merged[id] = values[k];
      }
    }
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
    for (let g = 0; g < SIDE_GROUP_IDS.length; g++) {
      const ids = SIDE_GROUP_IDS[g];
      let obj: Record<string, SlotValue> | undefined;
      for (let i = 0; i < 4; i++) {
        const v = at[ids[i]];
        if (readable(v) && (g !== BORDER_WIDTH || typeof v === "number")) (obj ??= {})[SIDES[i]] = v!;
      }
      if (obj) props[SIDE_GROUP_NAMES[g]] = Object.freeze(obj);
    }
    let radius: Record<string, SlotValue> | undefined;
    for (let i = 0; i < 4; i++) {
      const v = at[CORNER_IDS[i]];
      if (readable(v)) (radius ??= {})[CORNERS[i]] = v!;
    }
    if (radius) props.radius = Object.freeze(radius);
    const row = at[GAP_ROW];
    const column = at[GAP_COLUMN];
    if (readable(row) && readable(column) && sameValue(row, column)) props.gap = row;
    else {
      if (readable(row)) props.rowGap = row;
      if (readable(column)) props.columnGap = column;
    }
    const ox = at[OVERFLOW_X];
    if (typeof ox === "string" && ox === at[OVERFLOW_Y]) props.overflow = ox;
    const sx = at[SCALE_X];
    const sy = at[SCALE_Y];
    if (typeof sx === "number" && typeof sy === "number" && sameValue(sx, sy)) props.scale = sx;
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
      props.outline = Object.freeze(outline);
    }
    // Every other slot under its own name, in slot order: readings of the same properties then share one shape,
    // and readings of others share its beginning, which makes them quicker to build and to walk.
    for (const id of ALONE_IDS) {
      const v = at[id];
      if (v !== undefined && readable(v)) props[SLOT_NAMES[id]] = v;
    }
    // Frozen, as what was read is kept for the list: a caller's change would reach every later reading.
    return Object.freeze(props) as StyleProps;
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

  /** Equality that also compares a token by the value it resolves to, read as the slot reads it. */
  equalFor(slot: string, a: SlotValue | undefined, b: SlotValue | undefined): boolean {
    if ((slot === "outline.width" || slot === "outline.offset") && (a ?? 0) === 0 && (b ?? 0) === 0) return true;
    if (sameValue(a, b)) return true;
    if (a === undefined || b === undefined) return false;
    const resolve = (v: SlotValue): SlotValue => {
      if (!isToken(v)) return v;
      const text = this.token(v.token);
      const prop = CSS_PROPERTY[slot];
      if (text === undefined || !prop || !this.readers[prop]) return v;
      const slots = new Map<string, SlotValue>();
      this.readers[prop](text, (s, val) => slots.set(s, val));
      return slots.get(slot) ?? v;
    };
    if (!isToken(a) && !isToken(b)) return false;
    return sameValue(resolve(a), resolve(b));
  }

  completeToken(slot: string, name: string): string {
    if (name.startsWith("--")) return name;
    const candidates = tokenNamespaces(slot).map((ns) => `${ns}-${name}`);
    return candidates.find((c) => this.values.has(c)) ?? candidates[0] ?? `--${name}`;
  }

  normaliseValue(slot: string, v: unknown): SlotValue | undefined {
    if (v === undefined || v === null) return undefined;
    if (isToken(v)) return v.token.startsWith("--") ? v : { token: this.completeToken(slot, v.token) };
    if (slot === "backgroundImage" && typeof v === "string") {
      return v.replace(/url\(([^)]*)\)/g, (_m, inner: string) => `url(${inner.trim().replace(/\s+/g, "%20")})`);
    }
    return v as SlotValue;
  }

  /**
   * Puts every slot the properties set among the changes, in property order; a later one for a slot wins. A
   * property that is the very value the list reads to (`reading`) is only noted, with its value, so a write can
   * leave its groups alone where rewriting them would give their classes back.
   */
  expandInto(props: WriteProps, reading: StyleProps | undefined) {
    const same = this.samePlans;
    for (const key in props) {
      // A property the engine does not know sets no slot.
      const plan = KEY_PLANS.get(key);
      if (plan === undefined) continue;
      const value = (props as Record<string, unknown>)[key];
      // A background image as read may still be tidied by writing, so it is always compared in full.
      if (reading !== undefined && value !== undefined && value === (reading as Record<string, unknown>)[key] && plan !== BACKGROUND_PLAN) {
        same.push(plan);
        this.sameValues.push(value);
        continue;
      }
      this.expandOne(plan, value);
    }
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
      this.expandInto(props, undefined);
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
    if (g >= this.groupCounts.length || this.groupCountStamps[g] !== this.mergePass || this.groupCounts[g] !== 1) return false;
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

  // ---- emitting classes for a group's target slots ----

  sideClass(group: string, root: string, value: SlotValue): string | undefined {
    if (group === "borderWidth") {
      if (typeof value === "number") {
        if (Math.abs(value - 1) < 1e-9) return root;
        if (value >= 0 && Number.isInteger(value)) return `${root}-${value}`;
        return `${root}-[${formatNumber(value)}px]`;
      }
      if (isToken(value)) return `${root}-${tokenSuffix(value.token, ["--spacing"], this.facts, "length")}`;
      if (isRaw(value)) return `${root}-[${escapeArbitrary(value.raw)}]`;
      return undefined;
    }
    const s = lengthSuffix(value, SIDE_RULES[group], this.facts);
    return s && withRoot(root, s);
  }

  radiusSuffix(value: SlotValue): string | undefined {
    if (typeof value === "number") {
      if (value === 0) return "none";
      const key = this.facts.keyFor("--radius", (t) => {
        const q = this.facts.quantity(t);
        return !!q && q.unit === "px" && Math.abs(q.value - value) < 1e-6;
      });
      return key ?? `[${formatNumber(value)}px]`;
    }
    if (value === "full") return "full";
    if (isToken(value)) return tokenSuffix(value.token, ["--radius"], this.facts);
    if (isRaw(value)) return `[${escapeArbitrary(value.raw)}]`;
    if (typeof value === "string") return `[${escapeArbitrary(value)}]`;
    return undefined;
  }

  sizeClass(root: string, value: SlotValue) {
    const s = lengthSuffix(value, SIZE_RULES, this.facts);
    return s && withRoot(root, s);
  }

  numberClass(root: string, value: SlotValue, times: number, negative: boolean, unit = ""): string | undefined {
    if (typeof value !== "number") return isRaw(value) ? `${root}-[${escapeArbitrary(value.raw)}]` : undefined;
    const n = value * times;
    if (Math.abs(n - Math.round(n)) < 1e-9 && (n >= 0 || negative)) {
      const r = Math.round(n);
      return r < 0 ? `-${root}-${-r}` : `${root}-${r}`;
    }
    return `${root}-[${formatNumber(value)}${unit}]`;
  }

  matchNumberKey(ns: string, value: number, unit: string, scale = 1) {
    return this.facts.keyFor(ns, (t) => {
      const q = this.facts.quantity(t);
      return !!q && q.unit === unit && Math.abs(q.value * scale - value) < 1e-6;
    });
  }

  /** The class for one slot alone, or undefined when it has none. */
  slotClass(slot: string, value: SlotValue): string | undefined {
    const g = groupOf(slot);
    const part = slot.slice(g.length + 1);
    if (SIDE_ROOTS[g]) return this.sideClass(g, SIDE_ROOTS[g][part as "top"], value);
    if (g === "radius") {
      const root = { topLeft: "rounded-tl", topRight: "rounded-tr", bottomRight: "rounded-br", bottomLeft: "rounded-bl" }[part]!;
      const s = this.radiusSuffix(value);
      return s && `${root}-${s}`;
    }
    if (g === "gap") {
      const s = lengthSuffix(value, GAP_RULES, this.facts);
      return s && withRoot(part === "row" ? "gap-y" : "gap-x", s);
    }
    if (g === "overflow") return keywordClass(`overflow-${part}-`, value);
    if (g === "scale") return this.numberClass(`scale-${part}`, value, 100, true);
    if (g === "outline") {
      if (part === "width") {
        if (value === 0) return undefined;
        if (value === 1) return "outline";
        if (typeof value === "number") return value > 0 && Number.isInteger(value) ? `outline-${value}` : `outline-[${formatNumber(value)}px]`;
        return isRaw(value) ? `outline-[${escapeArbitrary(value.raw)}]` : undefined;
      }
      if (part === "offset") {
        if (value === 0) return undefined;
        if (typeof value === "number" && Number.isInteger(value)) return value < 0 ? `-outline-offset-${-value}` : `outline-offset-${value}`;
        return undefined;
      }
      if (part === "colour") {
        const s = colourSuffix(value, this.facts, "color");
        return s && `outline-${s}`;
      }
      return keywordClass("outline-", value);
    }
    switch (slot) {
      case "width": return this.sizeClass("w", value);
      case "height": return this.sizeClass("h", value);
      case "minWidth": return this.sizeClass("min-w", value);
      case "maxWidth": return this.sizeClass("max-w", value);
      case "minHeight": return this.sizeClass("min-h", value);
      case "maxHeight": return this.sizeClass("max-h", value);
      case "display": return keywordClass("", value, { none: "hidden" });
      case "position": return keywordClass("", value);
      case "flexDirection":
        return typeof value === "string"
          ? ({ row: "flex-row", column: "flex-col", "row-reverse": "flex-row-reverse", "column-reverse": "flex-col-reverse" } as Record<string, string>)[value]
          : undefined;
      case "flexWrap": return typeof value === "string" && /^[a-z-]+$/.test(value) ? `flex-${value}` : undefined;
      case "justifyContent": return keywordClass("justify-", value);
      case "alignItems": return keywordClass("items-", value);
      case "alignSelf": return keywordClass("self-", value);
      case "borderStyle": return keywordClass("border-", value);
      case "blend": return keywordClass("mix-blend-", value);
      case "objectFit": return keywordClass("object-", value);
      case "textAlign": return keywordClass("text-", value);
      case "whiteSpace": return keywordClass("whitespace-", value);
      case "fontStyle": return keywordClass("", value, { italic: "italic", normal: "not-italic" });
      case "numericFigure": case "numericSpacing": case "numericFraction": case "slashedZero": case "fontSmoothing":
        return keywordClass("", value);
      case "textTransform": return keywordClass("", value, { none: "normal-case" });
      case "textDecoration": return keywordClass("", value, { none: "no-underline" });
      case "flexGrow":
        if (value === 1) return "flex-1";
        if (typeof value === "number") return value >= 0 && Number.isInteger(value) ? `grow-${value}` : `grow-[${formatNumber(value)}]`;
        return undefined;
      case "opacity": return this.numberClass("opacity", value, 100, false);
      case "zIndex": return this.numberClass("z", value, 1, true);
      case "rotate": return this.numberClass("rotate", value, 1, true, "deg");
      case "lineClamp":
        if (isRaw(value)) return "line-clamp-none";
        return typeof value === "number" ? (Number.isInteger(value) && value >= 0 ? `line-clamp-${value}` : `line-clamp-[${formatNumber(value)}]`) : undefined;
      case "fontStretch":
        if (typeof value !== "number") return undefined;
        return Number.isInteger(value) ? `font-stretch-${value}%` : `font-stretch-[${formatNumber(value)}%]`;
      case "fontWeight": {
        if (isToken(value)) return `font-${tokenSuffix(value.token, ["--font-weight"], this.facts)}`;
        if (typeof value !== "number") return undefined;
        const key = this.matchNumberKey("--font-weight", value, "");
        return key ? `font-${key}` : `font-[${formatNumber(value)}]`;
      }
      case "background": { const s = colourSuffix(value, this.facts); return s && `bg-${s}`; }
      case "colour": { const s = colourSuffix(value, this.facts, "color"); return s && `text-${s}`; }
      case "borderColour": { const s = colourSuffix(value, this.facts, "color"); return s && `border-${s}`; }
      case "fontSize":
        if (isToken(value)) return `text-${tokenSuffix(value.token, ["--text"], this.facts, "length")}`;
        if (typeof value === "number") return `text-[${formatNumber(value)}px]`;
        if (isRaw(value)) return `text-[length:${escapeArbitrary(value.raw)}]`;
        return typeof value === "string" ? `text-[length:${escapeArbitrary(value)}]` : undefined;
      case "fontFamily":
        if (isToken(value)) return `font-${tokenSuffix(value.token, ["--font"], this.facts, "family-name")}`;
        return typeof value === "string" ? `font-[family-name:${escapeArbitrary(value)}]` : undefined;
      case "lineHeight": {
        if (isToken(value)) return `leading-${tokenSuffix(value.token, ["--leading"], this.facts)}`;
        if (typeof value === "number") return `leading-${spacingSuffix(value, this.facts)}`;
        const pct = typeof value === "string" ? /^([\d.]+)%$/.exec(value) : null;
        if (!pct) return undefined;
        const ratio = Number(pct[1]) / 100;
        if (Math.abs(ratio - 1) < 1e-9) return "leading-none";
        const key = this.matchNumberKey("--leading", ratio, "");
        return key ? `leading-${key}` : `leading-[${formatNumber(ratio)}]`;
      }
      case "letterSpacing": {
        if (isToken(value)) return `tracking-${tokenSuffix(value.token, ["--tracking"], this.facts)}`;
        if (typeof value === "number") return `tracking-${this.matchNumberKey("--tracking", value, "px") ?? `[${formatNumber(value)}px]`}`;
        const pct = typeof value === "string" ? /^(-?[\d.]+)%$/.exec(value) : null;
        if (!pct) return undefined;
        const em = Number(pct[1]) / 100;
        return `tracking-${this.matchNumberKey("--tracking", em, "em") ?? `[${formatNumber(em)}em]`}`;
      }
      case "shadows": {
        if (isRaw(value)) return `shadow-[${escapeArbitrary(value.raw)}]`;
        if (isToken(value)) return `shadow-${tokenSuffix(value.token, ["--shadow"], this.facts)}`;
        if (!Array.isArray(value)) return undefined;
        if (!value.length) return "shadow-none";
        const joined = value.map(collapseShadow).join(", ");
        const key = this.facts.keyFor("--shadow", (t) => normaliseCss(t) === normaliseCss(joined));
        return key ? `shadow-${key}` : `shadow-[${escapeArbitrary(joined)}]`;
      }
      case "blur": case "backdropBlur": {
        const root = slot === "blur" ? "blur" : "backdrop-blur";
        if (value === 0) return `${root}-none`;
        if (isToken(value)) return `${root}-${tokenSuffix(value.token, ["--blur"], this.facts)}`;
        if (isRaw(value)) return `${root}-[${escapeArbitrary(value.raw)}]`;
        if (typeof value !== "number") return undefined;
        return `${root}-${this.matchNumberKey("--blur", value, "px") ?? `[${formatNumber(value)}px]`}`;
      }
      case "backgroundImage": {
        if (isRaw(value)) return `bg-[${escapeArbitrary(value.raw)}]`;
        if (typeof value !== "string") return undefined;
        if (value === "none") return "bg-none";
        if (/^(url\(|(repeating-)?(linear|radial|conic)-gradient\()/.test(value)) return `bg-[${escapeArbitrary(value)}]`;
        return `bg-[image:${escapeArbitrary(value)}]`;
      }
      case "aspectRatio": {
        if (value === "auto") return "aspect-auto";
        if (isToken(value)) return `aspect-${tokenSuffix(value.token, ["--aspect"], this.facts)}`;
        const m = typeof value === "string" ? /^([\d.]+)\s*\/\s*([\d.]+)$/.exec(value) : null;
        if (!m) return undefined;
        const [a, b] = [Number(m[1]), Number(m[2])];
        if (a === b) return "aspect-square";
        const key = this.facts.keyFor("--aspect", (t) => normaliseCss(t) === normaliseCss(`${m[1]} / ${m[2]}`));
        if (key) return `aspect-${key}`;
        if (Number.isInteger(a) && Number.isInteger(b)) return `aspect-${a}/${b}`;
        return `aspect-[${formatNumber(a)}/${formatNumber(b)}]`;
      }
      case "fontVariationSettings": case "fontFeatureSettings":
        return undefined;
    }
    return undefined;
  }

  /** The group's shortest form: classes and the slots each stands for. */
  shortestForm(group: string, targets: Map<string, SlotValue>): FormItem[] {
    const get = (s: string) => targets.get(s);
    const eq = (a: string, b: string) => targets.has(a) && targets.has(b) && sameValue(get(a), get(b));
    const single = (slot: string): FormItem => ({ cls: this.slotClass(slot, get(slot)!), slots: [slot] });
    const items: FormItem[] = [];
    if (SIDE_ROOTS[group]) {
      const r = SIDE_ROOTS[group];
      const s = (p: string) => `${group}.${p}`;
      const sides = SIDES.map(s);
      if (sides.every((x) => targets.has(x)) && sides.every((x) => sameValue(get(x), get(sides[0])))) {
        return [{ cls: this.sideClass(group, r.all, get(sides[0])!), slots: sides }];
      }
      if (eq(s("left"), s("right"))) items.push({ cls: this.sideClass(group, r.x, get(s("left"))!), slots: [s("left"), s("right")] });
      else for (const p of ["left", "right"]) if (targets.has(s(p))) items.push(single(s(p)));
      if (eq(s("top"), s("bottom"))) items.push({ cls: this.sideClass(group, r.y, get(s("top"))!), slots: [s("top"), s("bottom")] });
      else for (const p of ["top", "bottom"]) if (targets.has(s(p))) items.push(single(s(p)));
      return items;
    }
    if (group === "radius") {
      const c = (p: string) => `radius.${p}`;
      const corners = CORNERS.map(c);
      const pair = (a: string, b: string, root: string): FormItem[] => {
        if (eq(c(a), c(b))) {
          const sfx = this.radiusSuffix(get(c(a))!);
          return [{ cls: sfx && `${root}-${sfx}`, slots: [c(a), c(b)] }];
        }
        return [a, b].filter((p) => targets.has(c(p))).map((p) => single(c(p)));
      };
      if (corners.every((x) => targets.has(x)) && corners.every((x) => sameValue(get(x), get(corners[0])))) {
        const sfx = this.radiusSuffix(get(corners[0])!);
        return [{ cls: sfx && `rounded-${sfx}`, slots: corners }];
      }
      const tb = [...pair("topLeft", "topRight", "rounded-t"), ...pair("bottomRight", "bottomLeft", "rounded-b")];
      const lr = [...pair("topLeft", "bottomLeft", "rounded-l"), ...pair("topRight", "bottomRight", "rounded-r")];
      return lr.length < tb.length ? lr : tb;
    }
    if (group === "size") {
      if (eq("width", "height")) return [{ cls: this.sizeClass("size", get("width")!), slots: ["width", "height"] }];
      return ["width", "height"].filter((s) => targets.has(s)).map(single);
    }
    if (group === "gap") {
      if (eq("gap.row", "gap.column")) {
        const s = lengthSuffix(get("gap.row")!, GAP_RULES, this.facts);
        return [{ cls: s && withRoot("gap", s), slots: ["gap.row", "gap.column"] }];
      }
      return ["gap.row", "gap.column"].filter((s) => targets.has(s)).map(single);
    }
    if (group === "overflow" && eq("overflow.x", "overflow.y")) {
      return [{ cls: keywordClass("overflow-", get("overflow.x")!), slots: ["overflow.x", "overflow.y"] }];
    }
    if (group === "scale" && eq("scale.x", "scale.y")) {
      return [{ cls: this.numberClass("scale", get("scale.x")!, 100, true), slots: ["scale.x", "scale.y"] }];
    }
    return [...targets.keys()].map(single);
  }

  prefix(variant: string, cls: string) {
    return (variant === "base" ? cls : `${variant}:${cls}`);
  }

  /** Whether the classes, under the variant, set exactly these slots of the group to these values. */
  check(classes: string[], variant: string, group: string, targets: Map<string, SlotValue>): boolean {
    const got = new Map<string, SlotValue>();
    for (const cls of classes) {
      const rec = this.classify(cls);
      if (rec.variant !== variant || rec.slots.size === 0) return false;
      for (const [slot, v] of rec.slots) {
        if (groupOf(slot) !== group) return false;
        got.set(slot, v);
      }
    }
    for (const slot of got.keys()) if (!targets.has(slot)) return false;
    for (const [slot, v] of targets) if (!this.equalFor(slot, got.get(slot), v)) return false;
    return true;
  }

  emitGroupUncached(group: string, targets: Map<string, SlotValue>, variant: string): string[] {
    const form = this.shortestForm(group, targets);
    if (form.every((f) => f.cls !== undefined || f.slots.every((s) => (s === "outline.width" || s === "outline.offset") && targets.get(s) === 0))) {
      const classes = form.filter((f) => f.cls !== undefined).map((f) => this.prefix(variant, f.cls!));
      if (form.every((f) => f.slots.every((s) => UNCHECKED.has(s)))) return classes;
      if (this.check(classes, variant, group, targets)) return classes;
    }
    const out: string[] = [];
    for (const [slot, value] of targets) {
      if ((slot === "outline.width" || slot === "outline.offset") && value === 0) continue;
      const cls = this.slotClass(slot, value);
      if (UNCHECKED.has(slot)) {
        if (cls) out.push(this.prefix(variant, cls));
        continue;
      }
      if (cls && this.check([this.prefix(variant, cls)], variant, group, new Map([[slot, value]]))) {
        out.push(this.prefix(variant, cls));
        continue;
      }
      const arbitrary = arbitraryProperty(slot, value);
      if (arbitrary) out.push(this.prefix(variant, arbitrary));
    }
    return out;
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

  /** The declarations Tailwind generates for classes, by the rules and at-rules they sit in and by property; later ones win. */
  cssOf(classes: readonly string[]): Map<string, string> {
    const out = new Map<string, string>();
    const walk = (nodes: AstNode[], place: string, top: boolean) => {
      for (const n of nodes) {
        if (n.kind === "declaration") out.set(`${place}\u0000${n.property}`, n.value ?? "");
        else if (n.kind === "rule") walk(n.nodes, top ? place : `${place} ${n.selector}`, false);
        else if (n.kind === "at-rule") {
          if (n.name !== "@property") walk(n.nodes, `${place} ${n.name} ${n.params}`, top);
        } else if (n.kind === "context" || n.kind === "at-root") walk(n.nodes, place, top);
      }
    };
    try {
      for (const ast of this.design.candidatesToAst(classes as string[])) walk(ast, "", true);
    } catch {
      // a class Tailwind cannot build adds nothing
    }
    return out;
  }

  write(classes: readonly string[], props: WriteProps, options?: { variant?: string }): string[] {
    const variant = options?.variant ?? "base";
    if (variant !== "base" && this.classify(`${variant}:block`).variant !== variant) {
      throw new Error(`${variant} is not a container variant or a state. Use one such as @3xl or hover.`);
    }
    return this.writeWith(classes, props, variant, true);
  }

  /** A write; `overrides` lets a class whose CSS is more than its slots stay while classes written for some of them win. */
  writeWith(classes: readonly string[], props: WriteProps, variant: string, overrides: boolean): string[] {
    const list = this.listOf(classes);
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
    const reading = known && (variant === "base" ? known.props : known.byVariant[variant]);
    this.expandInto(props, reading);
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
    const out: string[] = [];
    let e = 0;
    for (let p = 0; p < sorted.length; p++) {
      const i = sorted[p];
      if (marked[i] === pass) continue;
      const info = infos[i];
      const r = info.rank;
      while (e < n && rank[e] < r) out.push(items[e++].rec.raw);
      if (info.stamp === pass) continue;
      info.stamp = pass;
      out.push(info.rec.raw);
    }
    while (e < n) out.push(items[e++].rec.raw);
    if (overridden && !this.holdsChanges(out, variant)) return this.writeWith(classes, props, variant, false);
    return out;
  }

  /** Whether the classes read, under the variant, to every value the current write asked for. */
  holdsChanges(classes: string[], variant: string): boolean {
    const { changeIds, changeValues } = this;
    const asked = Array.from(changeIds.items.subarray(0, changeIds.n), (id) => [id, changeValues[id]] as const);
    this.merge(this.listOf(classes), variant);
    return asked.every(([id, v]) => (v === undefined ? !this.has(id) : this.equalFor(SLOT_NAMES[id], this.merged[id], v)));
  }

  /** The places of a list's classes in Tailwind's order, kept with the list while the order stands. */
  sortedPlaces(list: ListState): number[] {
    if (list.sorted && list.epoch === this.rankEpoch) return list.sorted;
    const { infos } = list;
    let rank: number[] = [];
    for (let epoch = -1; epoch !== this.rankEpoch; ) {
      epoch = this.rankEpoch;
      rank = infos.map((info) => this.rankOf(info));
    }
    list.sorted = infos.map((_, i) => i).sort((a, b) => rank[a] - rank[b] || a - b);
    list.epoch = this.rankEpoch;
    return list.sorted;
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

  /** The records gathered for a write's result, the first so many of them; the rest are left from earlier writes. */
  readonly items: ClassInfo[] = [];
  // The compiler builds incrementally: it keeps every class it was given.
  readonly seen = new Set<string>();
  sheet: string | undefined = undefined;
  css(classes: readonly string[]): string {
    let fresh = this.sheet === undefined;
    for (const c of classes) if (!this.seen.has(c)) (this.seen.add(c), (fresh = true));
    if (fresh) this.sheet = this.compiler.build([...this.seen]);
    return this.sheet!;
  }

}

/**
 * One blank engine made the way every engine is, with an empty theme and no compiler, kept for as long as the module
 * is: V8 keeps an object layout only while some object has it, so when the last engine went, the next one got a new
 * layout and all code made fast for engines was thrown away and made again. It holds nothing read or worked out.
 */
let layout: Engine | undefined;
function layoutKept() {
  layout ??= new Engine(null as unknown as DesignSystem, null as unknown as Compiler, new ThemeValues(NO_DESIGN));
}
const NO_DESIGN = { theme: { entries: () => [] } } as unknown as DesignSystem;

const ABSENT = Symbol("absent");
type EmitNode = Map<string | number | symbol, EmitNode | ClassInfo[]>;
const NO_INFOS: readonly ClassInfo[] = Object.freeze([]);

/** Every class name and variant name a theme offers. */
export async function tailwindNames(themeCss: string): Promise<{ classes: string[]; variants: string[] }> {
  const { design } = await loadTailwind(themeCss);
  const classes = design.getClassList().map(([name]) => name);
  const variants: string[] = [];
  for (const v of design.getVariants()) {
    if (v.values.length) for (const value of v.values) variants.push(`${v.name}${v.hasDash ? "-" : ""}${value}`);
    else variants.push(v.name);
  }
  return { classes, variants };
}

const engines = new Map<string, Promise<ClassEngine>>();

/** One engine per theme style sheet, kept for reuse; a theme that fails to build is not kept. */
export function classEngineFor(themeCss: string): Promise<ClassEngine> {
  let engine = engines.get(themeCss);
  if (!engine) {
    engine = createClassEngine(themeCss);
    engines.set(themeCss, engine);
    engine.catch(() => engines.delete(themeCss));
  }
  return engine;
}

// The utility-class engine: Tailwind CSS classes read into style properties and written back.
import { resolveVars } from "../theme/css-values";
import {
  arbitraryProperty, colourSuffix, CSS_PROPERTY, escapeArbitrary, keywordClass, lengthSuffix, normaliseCss,
  spacingSuffix, tokenSuffix, withRoot, type LengthRules, type ThemeFacts,
} from "./emit";
import { evaluate, formatNumber, type Lookup } from "./quantity";
import { collapseShadow, makeReaders, readSlots, type Decl } from "./read-css";
import {
  CORNERS, groupOf, isRaw, isToken, sameValue, SIDES, slotsOfGroup, type SlotValue, type StyleProps, type WriteProps,
} from "./slots";
import { loadTailwind, type Compiler, type DesignSystem } from "./tailwind";

type Candidate = ReturnType<DesignSystem["parseCandidate"]>[number];
type AstNode = ReturnType<DesignSystem["candidatesToAst"]>[number][number];

export interface ClassRecord {
  raw: string;
  /** "base", a container variant such as "@3xl", a state, or undefined when not editable as style. */
  variant?: string;
  slots: Map<string, SlotValue>;
  known: boolean;
  candidate: Candidate | null;
  declarations: Decl[];
}

export interface ReadResult {
  props: StyleProps;
  byVariant: Record<string, StyleProps>;
  provenance: Record<string, string[]>;
  passthrough: string[];
}

export interface NamespaceEntry {
  key: string;
  value: string;
  isDefault: boolean;
}

export interface ClassEngine {
  read(classes: readonly string[]): ReadResult;
  write(classes: readonly string[], props: WriteProps, options?: { variant?: string }): string[];
  token(name: string): string | undefined;
  sort(classes: readonly string[]): string[];
  css(classes: readonly string[]): string;
  classify(cls: string): ClassRecord;
  namespace(namespace: string): NamespaceEntry[];
  readonly spacing: number;
}

const STATES = new Set(["hover", "focus", "active", "disabled"]);
const THEME_DEFAULT = 4;

/** The selector text of a class, escaped as CSS.escape does. */
export function escapeClass(cls: string): string {
  let out = "";
  for (let i = 0; i < cls.length; i++) {
    const ch = cls[i];
    const code = cls.charCodeAt(i);
    if (code === 0) out += "\uFFFD";
    else if ((code >= 1 && code <= 31) || code === 127 || (i === 0 && code >= 48 && code <= 57) ||
      (i === 1 && code >= 48 && code <= 57 && cls.charCodeAt(0) === 45)) out += `\\${code.toString(16)} `;
    else if (i === 0 && ch === "-" && cls.length === 1) out += "\\-";
    else if (code >= 128 || ch === "-" || ch === "_" || /[0-9A-Za-z]/.test(ch)) out += ch;
    else out += `\\${ch}`;
  }
  return out;
}

function tokenNamespaces(slot: string): string[] {
  const g = groupOf(slot);
  if (slot === "background" || slot === "colour" || slot === "borderColour" || slot === "outline.colour") return ["--color"];
  if (["width", "height", "minWidth", "maxWidth", "minHeight", "maxHeight"].includes(slot)) return ["--container", "--spacing"];
  if (["inset", "padding", "margin", "borderWidth", "gap"].includes(g)) return ["--spacing"];
  const map: Record<string, string[]> = {
    radius: ["--radius"], fontSize: ["--text"], fontFamily: ["--font"], fontWeight: ["--font-weight"],
    lineHeight: ["--leading"], letterSpacing: ["--tracking"], shadows: ["--shadow"], blur: ["--blur"],
    backdropBlur: ["--blur"], aspectRatio: ["--aspect"],
  };
  return map[g] ?? [];
}

/** Slots whose classes have no CSS property of their own to check against. */
const UNCHECKED = new Set([
  "shadows", "blur", "backdropBlur", "numericFigure", "numericSpacing", "numericFraction", "slashedZero",
  "fontSmoothing", "lineClamp", "scale.x", "scale.y",
]);

const SIDE_ROOTS: Record<string, { all: string; x: string; y: string; top: string; right: string; bottom: string; left: string }> = {
  padding: { all: "p", x: "px", y: "py", top: "pt", right: "pr", bottom: "pb", left: "pl" },
  margin: { all: "m", x: "mx", y: "my", top: "mt", right: "mr", bottom: "mb", left: "ml" },
  inset: { all: "inset", x: "inset-x", y: "inset-y", top: "top", right: "right", bottom: "bottom", left: "left" },
  borderWidth: { all: "border", x: "border-x", y: "border-y", top: "border-t", right: "border-r", bottom: "border-b", left: "border-l" },
};

const SIDE_RULES: Record<string, LengthRules> = {
  padding: { negative: false, fractions: false, keywords: [], namespaces: ["--spacing"] },
  margin: { negative: true, fractions: false, keywords: ["auto"], namespaces: ["--spacing"] },
  inset: { negative: true, fractions: true, keywords: ["auto", "full"], namespaces: ["--spacing"] },
};
const SIZE_RULES: LengthRules = { negative: false, fractions: true, keywords: ["auto", "full", "fit"], namespaces: ["--container", "--spacing"] };
const GAP_RULES: LengthRules = { negative: false, fractions: false, keywords: [], namespaces: ["--spacing"] };

type FormItem = { cls: string | undefined; slots: string[] };

/** Slot names by part, made once so lookups hash them once. */
const partSlots = (group: string, parts: readonly string[]) => ({ parts, slots: parts.map((p) => `${group}.${p}`) });
const PART_SLOTS = new Map([
  ["inset", partSlots("inset", SIDES)], ["padding", partSlots("padding", SIDES)], ["margin", partSlots("margin", SIDES)],
  ["borderWidth", partSlots("borderWidth", SIDES)], ["radius", partSlots("radius", CORNERS)],
]);
const OUTLINE_SLOTS = new Map(["width", "offset", "colour", "style"].map((p) => [p, `outline.${p}`]));

// Slot names numbered, so merging a list's classes fills an array instead of hashing names.
const SLOT_IDS = new Map<string, number>();
const SLOT_NAMES: string[] = [];
const DOTTED: boolean[] = [];
function slotId(name: string): number {
  let id = SLOT_IDS.get(name);
  if (id === undefined) {
    id = SLOT_NAMES.length;
    SLOT_IDS.set(name, id);
    SLOT_NAMES.push(name);
    DOTTED.push(name.includes("."));
  }
  return id;
}

/** The slots a list's classes set under one variant: values by slot number, and the numbers in the order first set. */
interface Merged {
  values: (SlotValue | undefined)[];
  order: number[];
}

/** A class record with what reading and writing ask of it, worked out once per class. */
interface ClassInfo {
  rec: ClassRecord;
  /** Whether the class stands for style slots under a variant. */
  editable: boolean;
  slots: string[];
  values: SlotValue[];
  ids: number[];
  /** The groups of its slots, in slot order. */
  groups: string[];
  /** The property names the class counts for: the gap slots for `gap` and their own name, sizes for themselves. */
  provenance: string[];
}

/** What the engine keeps of a class list it has seen. */
interface ListState {
  /** The classes as first seen, kept apart from the caller's array. */
  classes: string[];
  infos: ClassInfo[];
  merged: Map<string, Merged> | undefined;
  slots: Map<string, Map<string, SlotValue>> | undefined;
  read: ReadResult | undefined;
}

function sameClasses(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

function describe(rec: ClassRecord): ClassInfo {
  const slots = [...rec.slots.keys()];
  const provenance = new Set<string>();
  for (const slot of slots) {
    if (slot === "gap.row") provenance.add("gap").add("rowGap");
    else if (slot === "gap.column") provenance.add("gap").add("columnGap");
    else if (slot === "width" || slot === "height") provenance.add(slot);
    else provenance.add(groupOf(slot));
  }
  return {
    rec,
    editable: Boolean(rec.variant) && slots.length > 0,
    slots,
    values: [...rec.slots.values()],
    ids: slots.map(slotId),
    groups: [...new Set(slots.map(groupOf))],
    provenance: [...provenance],
  };
}

export async function createClassEngine(themeCss: string): Promise<ClassEngine> {
  const { design, compiler } = await loadTailwind(themeCss);
  return buildEngine(design, compiler);
}

function buildEngine(design: DesignSystem, compiler: Compiler): ClassEngine {
  const values = new Map<string, { value: string; isDefault: boolean }>();
  for (const [key, entry] of design.theme.entries()) {
    values.set(key, { value: entry.value, isDefault: (entry.options & THEME_DEFAULT) !== 0 });
  }
  const lookup: Lookup = (name) => values.get(name)?.value;
  const readers = makeReaders(lookup);
  const spacingQ = evaluate("var(--spacing)", lookup);
  const spacing = spacingQ && spacingQ.unit === "px" && spacingQ.value > 0 ? spacingQ.value : 4;

  const namespaceCache = new Map<string, NamespaceEntry[]>();
  const namespace = (ns: string): NamespaceEntry[] => {
    const hit = namespaceCache.get(ns);
    if (hit) return hit;
    const own: NamespaceEntry[] = [];
    const defaults: NamespaceEntry[] = [];
    for (const [key, entry] of values) {
      if (!key.startsWith(ns + "-")) continue;
      const short = key.slice(ns.length + 1);
      if (!short || short.includes("--")) continue;
      (entry.isDefault ? defaults : own).push({ key: short, value: entry.value, isDefault: entry.isDefault });
    }
    const list = [...own, ...defaults];
    namespaceCache.set(ns, list);
    return list;
  };

  const resolvedCache = new Map<string, NamespaceEntry[]>();
  const resolvedNamespace = (ns: string): NamespaceEntry[] => {
    let list = resolvedCache.get(ns);
    if (!list) resolvedCache.set(ns, (list = namespace(ns).map((e) => ({ ...e, value: resolveVars(e.value, lookup).trim() }))));
    return list;
  };

  const token = (name: string): string | undefined => {
    const v = lookup(name);
    return v === undefined ? undefined : resolveVars(v, lookup).trim();
  };

  const facts: ThemeFacts = {
    spacing,
    defines: (name) => values.has(name),
    keyFor(ns, matches) {
      return resolvedNamespace(ns).find((e) => matches(e.value))?.key;
    },
    quantity: (text) => evaluate(text, lookup),
  };

  // Class records, cached per class text, with what reading and writing need of each.
  const infos = new Map<string, ClassInfo>();
  const infoOf = (cls: string): ClassInfo => {
    let info = infos.get(cls);
    if (!info) infos.set(cls, (info = describe(classifyUncached(cls))));
    return info;
  };
  const classify = (cls: string): ClassRecord => infoOf(cls).rec;

  const classifyUncached = (cls: string): ClassRecord => {
    let candidate: Candidate | null = null;
    let ast: AstNode[] = [];
    try {
      candidate = design.parseCandidate(cls)[0] ?? null;
      ast = candidate ? design.candidatesToAst([cls])[0] ?? [] : [];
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
      const rest = classify(cls.slice(variants[0].root.length + 1));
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
        record.variant = design.printVariant(v);
      }
    }
    if (record.variant) record.slots = readSlots(own, readers);
    return record;
  };

  // Tailwind orders two classes by their own rules alone, whatever else is in the list, so a class seen
  // is placed once among those seen before: by comparing pairs when few are new, else by ranking all anew.
  // Unknown classes come first.
  const ranks = new Map<string, number>();
  let ordered: string[] = [];
  const precedes = (a: string, b: string) => {
    const [[, ra], [, rb]] = design.getClassOrder([a, b]);
    return ra! < rb!;
  };
  const rankAll = (unseen: string[]) => {
    const order = design.getClassOrder([...ordered, ...unseen]).filter(([cls, rank]) => {
      if (rank === null) ranks.set(cls, -1);
      return rank !== null;
    }) as [string, bigint][];
    order.sort((a, b) => (a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0));
    ordered = order.map(([cls]) => cls);
    ordered.forEach((cls, i) => ranks.set(cls, i));
  };
  const ensureRanks = (classes: readonly string[]) => {
    let unseen: string[] | undefined;
    for (const cls of classes) if (!ranks.has(cls) && !unseen?.includes(cls)) (unseen ??= []).push(cls);
    if (!unseen) return;
    const n = ordered.length;
    if (unseen.length * 2 * (1 + Math.log2(n + 1)) >= n + unseen.length) return rankAll(unseen);
    let placed = -1;
    for (const cls of unseen) {
      if (design.getClassOrder([cls])[0][1] === null) {
        ranks.set(cls, -1);
        continue;
      }
      let lo = 0;
      let hi = ordered.length;
      while (lo < hi) {
        const mid = (lo + hi) >>> 1;
        if (precedes(ordered[mid], cls)) lo = mid + 1;
        else hi = mid;
      }
      ordered.splice(lo, 0, cls);
      if (placed < 0 || lo < placed) placed = lo;
    }
    if (placed >= 0) for (let i = placed; i < ordered.length; i++) ranks.set(ordered[i], i);
  };
  /** The ranks of the classes at the given places, placing those not seen yet. */
  const ranksOf = (classes: readonly string[], at: readonly number[]): number[] => {
    const ranked = new Array<number>(at.length);
    let unseen: string[] | undefined;
    for (let j = 0; j < at.length; j++) {
      const r = ranks.get(classes[at[j]]);
      if (r === undefined) (unseen ??= []).push(classes[at[j]]);
      else ranked[j] = r;
    }
    if (unseen) {
      ensureRanks(unseen);
      for (let j = 0; j < at.length; j++) ranked[j] = ranks.get(classes[at[j]])!;
    }
    return ranked;
  };
  const sortIndexes = (classes: readonly string[]): number[] => {
    ensureRanks(classes);
    const n = classes.length;
    const rank = new Array<number>(n);
    let sorted = true;
    for (let i = 0; i < n; i++) {
      rank[i] = ranks.get(classes[i])!;
      if (i > 0 && rank[i] < rank[i - 1]) sorted = false;
    }
    const idx = new Array<number>(n);
    for (let i = 0; i < n; i++) idx[i] = i;
    return sorted ? idx : idx.sort((a, b) => rank[a] - rank[b] || a - b);
  };
  const sort = (classes: readonly string[]): string[] => sortIndexes(classes).map((i) => classes[i]);

  // Reading is pure for an engine, so what it finds is kept per class list; callers treat results as read-only.
  // A list is found again by its text, or faster by the array itself while that still holds the same classes.
  const emitCache = new Map<string, string[]>();
  const remember = <T,>(cache: Map<string, T>, key: string, value: T): T => {
    if (cache.size >= 4096) cache.clear();
    cache.set(key, value);
    return value;
  };

  const lists = new Map<string, ListState>();
  const listsByArray = new WeakMap<readonly string[], ListState>();
  let lastArray: readonly string[] | undefined;
  let lastList: ListState | undefined;
  const listOf = (classes: readonly string[]): ListState => {
    if (classes === lastArray && sameClasses(lastList!.classes, classes)) return lastList!;
    let list = listsByArray.get(classes);
    if (!list || !sameClasses(list.classes, classes)) {
      const key = classes.join("\u0000");
      list = lists.get(key);
      if (!list) {
        const infos = new Array<ClassInfo>(classes.length);
        for (let i = 0; i < classes.length; i++) infos[i] = infoOf(classes[i]);
        list = remember(lists, key, { classes: classes.slice(), infos, merged: undefined, slots: undefined, read: undefined });
      }
      listsByArray.set(classes, list);
    }
    lastArray = classes;
    lastList = list;
    return list;
  };

  /** The slots per variant, later classes in Tailwind's order winning. */
  const mergedOf = (list: ListState): Map<string, Merged> => {
    if (list.merged) return list.merged;
    const byVariant = new Map<string, Merged>();
    const { classes, infos } = list;
    const editable: number[] = [];
    for (let i = 0; i < infos.length; i++) if (infos[i].editable) editable.push(i);
    const ranked = ranksOf(classes, editable);
    // Insertion sort: lists are short, and equal classes keep their places.
    for (let j = 1; j < editable.length; j++) {
      const i = editable[j];
      const r = ranked[j];
      let k = j - 1;
      while (k >= 0 && ranked[k] > r) {
        editable[k + 1] = editable[k];
        ranked[k + 1] = ranked[k];
        k--;
      }
      editable[k + 1] = i;
      ranked[k + 1] = r;
    }
    let variant: string | undefined;
    let merged: Merged | undefined;
    for (const i of editable) {
      const info = infos[i];
      if (info.rec.variant !== variant) {
        variant = info.rec.variant!;
        merged = byVariant.get(variant);
        // Sized up front: slot numbers reach past the end, and an array written far past its end turns slow.
        if (!merged) byVariant.set(variant, (merged = { values: new Array(SLOT_NAMES.length), order: [] }));
      }
      const { ids, values } = info;
      const m = merged!;
      for (let k = 0; k < ids.length; k++) {
        if (m.values[ids[k]] === undefined) m.order.push(ids[k]);
        m.values[ids[k]] = values[k];
      }
    }
    return (list.merged = byVariant);
  };

  const variantSlots = (list: ListState): Map<string, Map<string, SlotValue>> => {
    if (list.slots) return list.slots;
    const byVariant = new Map<string, Map<string, SlotValue>>();
    for (const [variant, { values, order }] of mergedOf(list)) byVariant.set(variant, new Map(order.map((id) => [SLOT_NAMES[id], values[id]!])));
    return (list.slots = byVariant);
  };

  const read = (classes: readonly string[]): ReadResult => {
    const list = listOf(classes);
    return list.read ?? (list.read = readUncached(list));
  };

  const readUncached = (list: ListState): ReadResult => {
    const merged = mergedOf(list);
    const props = compose(merged.get("base") ?? NOTHING);
    const byVariant: Record<string, StyleProps> = Object.create(null);
    for (const [variant, m] of merged) if (variant !== "base") byVariant[variant] = compose(m);
    // Property sets differ from list to list; records without a fixed shape stay fast for that.
    const provenance: Record<string, string[]> = Object.create(null);
    const passthrough: string[] = [];
    const { classes, infos } = list;
    for (let i = 0; i < classes.length; i++) {
      const cls = classes[i];
      const info = infos[i];
      if (!info.editable) {
        if (!passthrough.includes(cls)) passthrough.push(cls);
        continue;
      }
      for (const key of info.provenance) {
        const names = provenance[key];
        if (!names) provenance[key] = [cls];
        else if (names[names.length - 1] !== cls && !names.includes(cls)) names.push(cls);
      }
    }
    return { props, byVariant, provenance, passthrough };
  };

  /** Equality that also compares a token by the value it resolves to, read as the slot reads it. */
  const equalFor = (slot: string, a: SlotValue | undefined, b: SlotValue | undefined): boolean => {
    if ((slot === "outline.width" || slot === "outline.offset") && (a ?? 0) === 0 && (b ?? 0) === 0) return true;
    if (sameValue(a, b)) return true;
    if (a === undefined || b === undefined) return false;
    const resolve = (v: SlotValue): SlotValue => {
      if (!isToken(v)) return v;
      const text = token(v.token);
      const prop = CSS_PROPERTY[slot];
      if (text === undefined || !prop || !readers[prop]) return v;
      const slots = new Map<string, SlotValue>();
      readers[prop](text, (s, val) => slots.set(s, val));
      return slots.get(slot) ?? v;
    };
    if (!isToken(a) && !isToken(b)) return false;
    return sameValue(resolve(a), resolve(b));
  };

  const completeToken = (slot: string, name: string): string => {
    if (name.startsWith("--")) return name;
    const candidates = tokenNamespaces(slot).map((ns) => `${ns}-${name}`);
    return candidates.find((c) => values.has(c)) ?? candidates[0] ?? `--${name}`;
  };

  const normaliseValue = (slot: string, v: unknown): SlotValue | undefined => {
    if (v === undefined || v === null) return undefined;
    if (isToken(v)) return { token: completeToken(slot, v.token) };
    if (slot === "backgroundImage" && typeof v === "string") {
      return v.replace(/url\(([^)]*)\)/g, (_m, inner: string) => `url(${inner.trim().replace(/\s+/g, "%20")})`);
    }
    return v as SlotValue;
  };

  /** Calls `put` with every slot the properties set, in property order; a slot may come more than once. */
  const expandInto = (props: WriteProps, put: (slot: string, v: SlotValue | undefined) => void) => {
    const set = (slot: string, v: unknown) => put(slot, normaliseValue(slot, v));
    for (const key of Object.keys(props) as (keyof WriteProps)[]) {
      const value = props[key] as unknown;
      if (key === "size") {
        set("width", value);
        set("height", value);
      } else if (key === "rowGap") set("gap.row", value);
      else if (key === "columnGap") set("gap.column", value);
      else if (key === "gap" || key === "overflow" || key === "scale") {
        for (const s of slotsOfGroup(key)) set(s, value);
      } else if (key === "outline") {
        if (value === undefined || value === null) for (const s of slotsOfGroup("outline")) set(s, undefined);
        else {
          for (const [part, v] of Object.entries(value as object)) {
            const slot = OUTLINE_SLOTS.get(part);
            if (slot) set(slot, v);
          }
        }
      } else if (PART_SLOTS.has(key)) {
        const { parts, slots } = PART_SLOTS.get(key)!;
        if (value !== null && typeof value === "object" && !isToken(value) && !isRaw(value as SlotValue) && !Array.isArray(value)) {
          for (let i = 0; i < parts.length; i++) if (parts[i] in (value as object)) set(slots[i], (value as Record<string, unknown>)[parts[i]]);
        } else for (const slot of slots) set(slot, value);
      } else set(key, value);
    }
  };

  const expand = (props: WriteProps): Map<string, SlotValue | undefined> => {
    const changes = new Map<string, SlotValue | undefined>();
    expandInto(props, (slot, v) => changes.set(slot, v));
    return changes;
  };

  // ---- emitting classes for a group's target slots ----

  const sideClass = (group: string, root: string, value: SlotValue): string | undefined => {
    if (group === "borderWidth") {
      if (typeof value === "number") {
        if (Math.abs(value - 1) < 1e-9) return root;
        if (value >= 0 && Number.isInteger(value)) return `${root}-${value}`;
        return `${root}-[${formatNumber(value)}px]`;
      }
      if (isToken(value)) return `${root}-${tokenSuffix(value.token, ["--spacing"], facts, "length")}`;
      if (isRaw(value)) return `${root}-[${escapeArbitrary(value.raw)}]`;
      return undefined;
    }
    const s = lengthSuffix(value, SIDE_RULES[group], facts);
    return s && withRoot(root, s);
  };

  const radiusSuffix = (value: SlotValue): string | undefined => {
    if (typeof value === "number") {
      if (value === 0) return "none";
      const key = facts.keyFor("--radius", (t) => {
        const q = facts.quantity(t);
        return !!q && q.unit === "px" && Math.abs(q.value - value) < 1e-6;
      });
      return key ?? `[${formatNumber(value)}px]`;
    }
    if (value === "full") return "full";
    if (isToken(value)) return tokenSuffix(value.token, ["--radius"], facts);
    if (isRaw(value)) return `[${escapeArbitrary(value.raw)}]`;
    if (typeof value === "string") return `[${escapeArbitrary(value)}]`;
    return undefined;
  };

  const sizeClass = (root: string, value: SlotValue) => {
    const s = lengthSuffix(value, SIZE_RULES, facts);
    return s && withRoot(root, s);
  };

  const numberClass = (root: string, value: SlotValue, times: number, negative: boolean, unit = ""): string | undefined => {
    if (typeof value !== "number") return isRaw(value) ? `${root}-[${escapeArbitrary(value.raw)}]` : undefined;
    const n = value * times;
    if (Math.abs(n - Math.round(n)) < 1e-9 && (n >= 0 || negative)) {
      const r = Math.round(n);
      return r < 0 ? `-${root}-${-r}` : `${root}-${r}`;
    }
    return `${root}-[${formatNumber(value)}${unit}]`;
  };

  const matchNumberKey = (ns: string, value: number, unit: string, scale = 1) =>
    facts.keyFor(ns, (t) => {
      const q = facts.quantity(t);
      return !!q && q.unit === unit && Math.abs(q.value * scale - value) < 1e-6;
    });

  /** The class for one slot alone, or undefined when it has none. */
  const slotClass = (slot: string, value: SlotValue): string | undefined => {
    const g = groupOf(slot);
    const part = slot.slice(g.length + 1);
    if (SIDE_ROOTS[g]) return sideClass(g, SIDE_ROOTS[g][part as "top"], value);
    if (g === "radius") {
      const root = { topLeft: "rounded-tl", topRight: "rounded-tr", bottomRight: "rounded-br", bottomLeft: "rounded-bl" }[part]!;
      const s = radiusSuffix(value);
      return s && `${root}-${s}`;
    }
    if (g === "gap") {
      const s = lengthSuffix(value, GAP_RULES, facts);
      return s && withRoot(part === "row" ? "gap-y" : "gap-x", s);
    }
    if (g === "overflow") return keywordClass(`overflow-${part}-`, value);
    if (g === "scale") return numberClass(`scale-${part}`, value, 100, true);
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
        const s = colourSuffix(value, facts, "color");
        return s && `outline-${s}`;
      }
      return keywordClass("outline-", value);
    }
    switch (slot) {
      case "width": return sizeClass("w", value);
      case "height": return sizeClass("h", value);
      case "minWidth": return sizeClass("min-w", value);
      case "maxWidth": return sizeClass("max-w", value);
      case "minHeight": return sizeClass("min-h", value);
      case "maxHeight": return sizeClass("max-h", value);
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
      case "opacity": return numberClass("opacity", value, 100, false);
      case "zIndex": return numberClass("z", value, 1, true);
      case "rotate": return numberClass("rotate", value, 1, true, "deg");
      case "lineClamp":
        if (isRaw(value)) return "line-clamp-none";
        return typeof value === "number" ? (Number.isInteger(value) && value >= 0 ? `line-clamp-${value}` : `line-clamp-[${formatNumber(value)}]`) : undefined;
      case "fontStretch":
        if (typeof value !== "number") return undefined;
        return Number.isInteger(value) ? `font-stretch-${value}%` : `font-stretch-[${formatNumber(value)}%]`;
      case "fontWeight": {
        if (isToken(value)) return `font-${tokenSuffix(value.token, ["--font-weight"], facts)}`;
        if (typeof value !== "number") return undefined;
        const key = matchNumberKey("--font-weight", value, "");
        return key ? `font-${key}` : `font-[${formatNumber(value)}]`;
      }
      case "background": { const s = colourSuffix(value, facts); return s && `bg-${s}`; }
      case "colour": { const s = colourSuffix(value, facts, "color"); return s && `text-${s}`; }
      case "borderColour": { const s = colourSuffix(value, facts, "color"); return s && `border-${s}`; }
      case "fontSize":
        if (isToken(value)) return `text-${tokenSuffix(value.token, ["--text"], facts, "length")}`;
        if (typeof value === "number") return `text-[${formatNumber(value)}px]`;
        if (isRaw(value)) return `text-[length:${escapeArbitrary(value.raw)}]`;
        return typeof value === "string" ? `text-[length:${escapeArbitrary(value)}]` : undefined;
      case "fontFamily":
        if (isToken(value)) return `font-${tokenSuffix(value.token, ["--font"], facts, "family-name")}`;
        return typeof value === "string" ? `font-[family-name:${escapeArbitrary(value)}]` : undefined;
      case "lineHeight": {
        if (isToken(value)) return `leading-${tokenSuffix(value.token, ["--leading"], facts)}`;
        if (typeof value === "number") return `leading-${spacingSuffix(value, facts)}`;
        const pct = typeof value === "string" ? /^([\d.]+)%$/.exec(value) : null;
        if (!pct) return undefined;
        const ratio = Number(pct[1]) / 100;
        if (Math.abs(ratio - 1) < 1e-9) return "leading-none";
        const key = matchNumberKey("--leading", ratio, "");
        return key ? `leading-${key}` : `leading-[${formatNumber(ratio)}]`;
      }
      case "letterSpacing": {
        if (isToken(value)) return `tracking-${tokenSuffix(value.token, ["--tracking"], facts)}`;
        if (typeof value === "number") return `tracking-${matchNumberKey("--tracking", value, "px") ?? `[${formatNumber(value)}px]`}`;
        const pct = typeof value === "string" ? /^(-?[\d.]+)%$/.exec(value) : null;
        if (!pct) return undefined;
        const em = Number(pct[1]) / 100;
        return `tracking-${matchNumberKey("--tracking", em, "em") ?? `[${formatNumber(em)}em]`}`;
      }
      case "shadows": {
        if (isRaw(value)) return `shadow-[${escapeArbitrary(value.raw)}]`;
        if (isToken(value)) return `shadow-${tokenSuffix(value.token, ["--shadow"], facts)}`;
        if (!Array.isArray(value)) return undefined;
        if (!value.length) return "shadow-none";
        const joined = value.map(collapseShadow).join(", ");
        const key = facts.keyFor("--shadow", (t) => normaliseCss(t) === normaliseCss(joined));
        return key ? `shadow-${key}` : `shadow-[${escapeArbitrary(joined)}]`;
      }
      case "blur": case "backdropBlur": {
        const root = slot === "blur" ? "blur" : "backdrop-blur";
        if (value === 0) return `${root}-none`;
        if (isToken(value)) return `${root}-${tokenSuffix(value.token, ["--blur"], facts)}`;
        if (isRaw(value)) return `${root}-[${escapeArbitrary(value.raw)}]`;
        if (typeof value !== "number") return undefined;
        return `${root}-${matchNumberKey("--blur", value, "px") ?? `[${formatNumber(value)}px]`}`;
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
        if (isToken(value)) return `aspect-${tokenSuffix(value.token, ["--aspect"], facts)}`;
        const m = typeof value === "string" ? /^([\d.]+)\s*\/\s*([\d.]+)$/.exec(value) : null;
        if (!m) return undefined;
        const [a, b] = [Number(m[1]), Number(m[2])];
        if (a === b) return "aspect-square";
        const key = facts.keyFor("--aspect", (t) => normaliseCss(t) === normaliseCss(`${m[1]} / ${m[2]}`));
        if (key) return `aspect-${key}`;
        if (Number.isInteger(a) && Number.isInteger(b)) return `aspect-${a}/${b}`;
        return `aspect-[${formatNumber(a)}/${formatNumber(b)}]`;
      }
      case "fontVariationSettings": case "fontFeatureSettings":
        return undefined;
    }
    return undefined;
  };

  /** The group's shortest form: classes and the slots each stands for. */
  const shortestForm = (group: string, targets: Map<string, SlotValue>): FormItem[] => {
    const get = (s: string) => targets.get(s);
    const eq = (a: string, b: string) => targets.has(a) && targets.has(b) && sameValue(get(a), get(b));
    const single = (slot: string): FormItem => ({ cls: slotClass(slot, get(slot)!), slots: [slot] });
    const items: FormItem[] = [];
    if (SIDE_ROOTS[group]) {
      const r = SIDE_ROOTS[group];
      const s = (p: string) => `${group}.${p}`;
      const sides = SIDES.map(s);
      if (sides.every((x) => targets.has(x)) && sides.every((x) => sameValue(get(x), get(sides[0])))) {
        return [{ cls: sideClass(group, r.all, get(sides[0])!), slots: sides }];
      }
      if (eq(s("left"), s("right"))) items.push({ cls: sideClass(group, r.x, get(s("left"))!), slots: [s("left"), s("right")] });
      else for (const p of ["left", "right"]) if (targets.has(s(p))) items.push(single(s(p)));
      if (eq(s("top"), s("bottom"))) items.push({ cls: sideClass(group, r.y, get(s("top"))!), slots: [s("top"), s("bottom")] });
      else for (const p of ["top", "bottom"]) if (targets.has(s(p))) items.push(single(s(p)));
      return items;
    }
    if (group === "radius") {
      const c = (p: string) => `radius.${p}`;
      const corners = CORNERS.map(c);
      const pair = (a: string, b: string, root: string): FormItem[] => {
        if (eq(c(a), c(b))) {
          const sfx = radiusSuffix(get(c(a))!);
          return [{ cls: sfx && `${root}-${sfx}`, slots: [c(a), c(b)] }];
        }
        return [a, b].filter((p) => targets.has(c(p))).map((p) => single(c(p)));
      };
      if (corners.every((x) => targets.has(x)) && corners.every((x) => sameValue(get(x), get(corners[0])))) {
        const sfx = radiusSuffix(get(corners[0])!);
        return [{ cls: sfx && `rounded-${sfx}`, slots: corners }];
      }
      const tb = [...pair("topLeft", "topRight", "rounded-t"), ...pair("bottomRight", "bottomLeft", "rounded-b")];
      const lr = [...pair("topLeft", "bottomLeft", "rounded-l"), ...pair("topRight", "bottomRight", "rounded-r")];
      return lr.length < tb.length ? lr : tb;
    }
    if (group === "size") {
      if (eq("width", "height")) return [{ cls: sizeClass("size", get("width")!), slots: ["width", "height"] }];
      return ["width", "height"].filter((s) => targets.has(s)).map(single);
    }
    if (group === "gap") {
      if (eq("gap.row", "gap.column")) {
        const s = lengthSuffix(get("gap.row")!, GAP_RULES, facts);
        return [{ cls: s && withRoot("gap", s), slots: ["gap.row", "gap.column"] }];
      }
      return ["gap.row", "gap.column"].filter((s) => targets.has(s)).map(single);
    }
    if (group === "overflow" && eq("overflow.x", "overflow.y")) {
      return [{ cls: keywordClass("overflow-", get("overflow.x")!), slots: ["overflow.x", "overflow.y"] }];
    }
    if (group === "scale" && eq("scale.x", "scale.y")) {
      return [{ cls: numberClass("scale", get("scale.x")!, 100, true), slots: ["scale.x", "scale.y"] }];
    }
    return [...targets.keys()].map(single);
  };

  const prefix = (variant: string, cls: string) => (variant === "base" ? cls : `${variant}:${cls}`);

  /** Whether the classes, under the variant, set exactly these slots of the group to these values. */
  const check = (classes: string[], variant: string, group: string, targets: Map<string, SlotValue>): boolean => {
    const got = new Map<string, SlotValue>();
    for (const cls of classes) {
      const rec = classify(cls);
      if (rec.variant !== variant || rec.slots.size === 0) return false;
      for (const [slot, v] of rec.slots) {
        if (groupOf(slot) !== group) return false;
        got.set(slot, v);
      }
    }
    for (const slot of got.keys()) if (!targets.has(slot)) return false;
    for (const [slot, v] of targets) if (!equalFor(slot, got.get(slot), v)) return false;
    return true;
  };

  const emitGroup = (group: string, targets: Map<string, SlotValue>, variant: string): string[] => {
    if (!targets.size) return [];
    let key = `${variant}\u0000${group}`;
    for (const [slot, v] of targets) key += `\u0000${slot}=${valueKey(v)}`;
    const hit = emitCache.get(key);
    if (hit) return hit;
    return remember(emitCache, key, emitGroupUncached(group, targets, variant));
  };

  const emitGroupUncached = (group: string, targets: Map<string, SlotValue>, variant: string): string[] => {
    const form = shortestForm(group, targets);
    if (form.every((f) => f.cls !== undefined || f.slots.every((s) => (s === "outline.width" || s === "outline.offset") && targets.get(s) === 0))) {
      const classes = form.filter((f) => f.cls !== undefined).map((f) => prefix(variant, f.cls!));
      if (form.every((f) => f.slots.every((s) => UNCHECKED.has(s)))) return classes;
      if (check(classes, variant, group, targets)) return classes;
    }
    const out: string[] = [];
    for (const [slot, value] of targets) {
      if ((slot === "outline.width" || slot === "outline.offset") && value === 0) continue;
      const cls = slotClass(slot, value);
      if (UNCHECKED.has(slot)) {
        if (cls) out.push(prefix(variant, cls));
        continue;
      }
      if (cls && check([prefix(variant, cls)], variant, group, new Map([[slot, value]]))) {
        out.push(prefix(variant, cls));
        continue;
      }
      const arbitrary = arbitraryProperty(slot, value);
      if (arbitrary) out.push(prefix(variant, arbitrary));
    }
    return out;
  };

  const KEEP_UNITS = /\[[^\]]*?\d(?:pt|pc|in|cm|mm|q)\b[^\]]*\]/;

  /**
   * Whether every property given is the very value the list reads to, which writes back to the same slots.
   * Background images are left to the full comparison, since writing tidies their addresses.
   */
  const givesBack = (props: WriteProps, composed: StyleProps | undefined): boolean => {
    if (!composed) return false;
    const read = composed as Record<string, unknown>;
    // Read results are kept and never changed, so the very object read gives back what it read.
    if (props === composed && read.backgroundImage === undefined) return true;
    for (const key of Object.keys(props)) {
      const v = (props as Record<string, unknown>)[key];
      if (v === undefined || v !== read[key] || key === "backgroundImage") return false;
    }
    return true;
  };

  const write = (classes: readonly string[], props: WriteProps, options: { variant?: string } = {}): string[] => {
    const variant = options.variant ?? "base";
    if (variant !== "base" && classify(`${variant}:block`).variant !== variant) {
      throw new Error(`${variant} is not a container variant or a state. Use one such as @3xl or hover.`);
    }
    const list = listOf(classes);
    if (list.read && givesBack(props, variant === "base" ? list.read.props : list.read.byVariant[variant])) return classes as string[];
    const current = variantSlots(list).get(variant) ?? new Map<string, SlotValue>();
    // When every value given equals the current one, so does the last given for each slot.
    let same = true;
    expandInto(props, (slot, v) => {
      if (same && !(v === undefined ? !current.has(slot) : equalFor(slot, current.get(slot), v))) same = false;
    });
    if (same) return classes as string[];
    const changes = expand(props);
    let unchanged = true;
    for (const [slot, v] of changes) {
      if (v === undefined ? !current.has(slot) : equalFor(slot, current.get(slot), v)) continue;
      unchanged = false;
      break;
    }
    if (unchanged) return classes as string[];
    const targets = new Map(current);
    for (const [slot, v] of changes) {
      if (v === undefined) targets.delete(slot);
      else targets.set(slot, v);
    }
    const affected: string[] = [];
    const affectedSet = new Set<string>();
    for (const slot of changes.keys()) {
      const g = groupOf(slot);
      if (!affectedSet.has(g)) (affectedSet.add(g), affected.push(g));
    }
    // Classes of an affected group go, and every group they also set is rewritten with them.
    const infos = list.infos;
    const marked = new Uint8Array(infos.length);
    const markedOrder: number[] = [];
    for (let grew = true; grew; ) {
      grew = false;
      for (let i = 0; i < infos.length; i++) {
        const info = infos[i];
        if (marked[i] || info.rec.variant !== variant) continue;
        const groups = info.groups;
        let hit = false;
        for (const g of groups) {
          if (affectedSet.has(g)) {
            hit = true;
            break;
          }
        }
        if (!hit) continue;
        marked[i] = 1;
        markedOrder.push(i);
        grew = true;
        for (const g of groups) if (!affectedSet.has(g)) (affectedSet.add(g), affected.push(g));
      }
    }
    for (const i of markedOrder) {
      const info = infos[i];
      if (info.slots.length !== 1) continue;
      const slot = info.slots[0];
      if (changes.has(slot) || !KEEP_UNITS.test(classes[i])) continue;
      if (!targets.has(slot) || !equalFor(slot, info.values[0], targets.get(slot))) continue;
      marked[i] = 0;
      targets.delete(slot);
    }
    const byGroup = new Map<string, Map<string, SlotValue>>();
    for (const g of affected) byGroup.set(g, new Map());
    for (const [slot, v] of targets) byGroup.get(groupOf(slot))?.set(slot, v);
    const out = new Set<string>();
    for (let i = 0; i < classes.length; i++) if (!marked[i]) out.add(classes[i]);
    for (const group of affected) for (const cls of emitGroup(group, byGroup.get(group)!, variant)) out.add(cls);
    return sort([...out]);
  };

  // The compiler builds incrementally: it keeps every class it was given.
  const seen = new Set<string>();
  let sheet: string | undefined;
  const css = (classes: readonly string[]): string => {
    let fresh = sheet === undefined;
    for (const c of classes) if (!seen.has(c)) (seen.add(c), (fresh = true));
    if (fresh) sheet = compiler.build([...seen]);
    return sheet!;
  };

  return { read, write, token, sort, css, classify, namespace, spacing };
}

/** A short text that tells slot values apart, for cache keys. */
function valueKey(v: SlotValue): string {
  if (typeof v === "number") return `n${v}`;
  if (typeof v === "string") return `s${v}`;
  if (Array.isArray(v)) return `l${JSON.stringify(v)}`;
  return isToken(v) ? `t${v.token}` : `r${(v as { raw: string }).raw}`;
}

const readable = (v: SlotValue | undefined) => v !== undefined && !isRaw(v);

const NOTHING: Merged = { values: [], order: [] };
const SIDE_GROUPS = ["inset", "padding", "margin", "borderWidth"].map((g) => ({ group: g, ids: SIDES.map((p) => slotId(`${g}.${p}`)) }));
const CORNER_IDS = CORNERS.map((c) => slotId(`radius.${c}`));
const [GAP_ROW, GAP_COLUMN, OVERFLOW_X, OVERFLOW_Y, SCALE_X, SCALE_Y, OUTLINE_WIDTH, OUTLINE_OFFSET, OUTLINE_COLOUR, OUTLINE_STYLE] = [
  "gap.row", "gap.column", "overflow.x", "overflow.y", "scale.x", "scale.y", "outline.width", "outline.offset", "outline.colour", "outline.style",
].map(slotId);

function compose({ values, order }: Merged): StyleProps {
  const props: Record<string, unknown> = Object.create(null);
  for (const { group, ids } of SIDE_GROUPS) {
    let obj: Record<string, SlotValue> | undefined;
    for (let i = 0; i < 4; i++) {
      const v = values[ids[i]];
      if (readable(v) && (group !== "borderWidth" || typeof v === "number")) (obj ??= {})[SIDES[i]] = v!;
    }
    if (obj) props[group] = obj;
  }
  let radius: Record<string, SlotValue> | undefined;
  for (let i = 0; i < 4; i++) {
    const v = values[CORNER_IDS[i]];
    if (readable(v)) (radius ??= {})[CORNERS[i]] = v!;
  }
  if (radius) props.radius = radius;
  const row = values[GAP_ROW];
  const column = values[GAP_COLUMN];
  if (readable(row) && readable(column) && sameValue(row, column)) props.gap = row;
  else {
    if (readable(row)) props.rowGap = row;
    if (readable(column)) props.columnGap = column;
  }
  const ox = values[OVERFLOW_X];
  const oy = values[OVERFLOW_Y];
  if (typeof ox === "string" && ox === oy) props.overflow = ox;
  const sx = values[SCALE_X];
  const sy = values[SCALE_Y];
  if (typeof sx === "number" && typeof sy === "number" && sameValue(sx, sy)) props.scale = sx;
  const w = values[OUTLINE_WIDTH];
  const o = values[OUTLINE_OFFSET];
  const c = values[OUTLINE_COLOUR];
  const s = values[OUTLINE_STYLE];
  if (w !== undefined || o !== undefined || c !== undefined || s !== undefined) {
    const outline: Record<string, unknown> = { width: typeof w === "number" ? w : 0, offset: typeof o === "number" ? o : 0 };
    if (typeof c === "string" || isToken(c)) outline.colour = c;
    if (s === "solid" || s === "dashed") outline.style = s;
    props.outline = outline;
  }
  for (const id of order) {
    const v = values[id];
    if (DOTTED[id] || !readable(v)) continue;
    props[SLOT_NAMES[id]] = v;
  }
  return props as StyleProps;
}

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

// Entry-by-entry merging of the parts of a design that hold independent entries: head
// fonts, head extras, theme modes, extra CSS and variant maps. A field merged as one
// whole value would let the disk's edit of one entry silently drop a local edit of
// another, so each entry goes through the value rule on its own, and every entry
// where the disk's change overwrote a local one is named as a conflict.

import postcss from "postcss";
import type { Head, HeadFont, Mode, ModeSet, Theme, Token, VariantMap } from "../model";
import { deepEqual } from "../equal";
import { listRule, valueRule } from "./rules";

/** Collects the conflicts of one merge, each named by what it is about. */
export type Conflicts = string[];

/**
 * Merges keyed entries one key at a time. When both sides changed an entry present on
 * all three, `deep` may merge its insides (and report its own conflicts); otherwise the
 * value rule decides and a conflict is named `${what} ${key}`.
 */
export function mergeEntries<T>(
  base: readonly T[],
  ours: readonly T[],
  theirs: readonly T[],
  key: (x: T) => string,
  what: string,
  conflicts: Conflicts,
  deep?: (b: T, o: T, t: T, at: string) => T,
): T[] {
  const index = (list: readonly T[]) => new Map(list.map((x) => [key(x), x]));
  const b = index(base);
  const o = index(ours);
  const t = index(theirs);
  const result = new Map<string, T>();
  for (const k of new Set([...b.keys(), ...o.keys(), ...t.keys()])) {
    const bv = b.get(k);
    const ov = o.get(k);
    const tv = t.get(k);
    if (deep && bv !== undefined && ov !== undefined && tv !== undefined && !deepEqual(bv, ov) && !deepEqual(bv, tv)) {
      result.set(k, deep(bv, ov, tv, `${what} ${k}`));
      continue;
    }
    const picked = valueRule(bv, ov, tv);
    if (picked.conflict) conflicts.push(`${what} ${k}`);
    if (picked.value !== undefined) result.set(k, picked.value);
  }
  const order = listRule(base.map(key), ours.map(key), theirs.map(key), new Set(result.keys()));
  return order.list.map((k) => result.get(k)!);
}

/** One field by the value rule, naming a conflict. */
function field<T>(b: T, o: T, t: T, what: string, conflicts: Conflicts): T {
  const picked = valueRule(b, o, t);
  if (picked.conflict) conflicts.push(what);
  return picked.value;
}

/** Keys that repeat get a running number, so two rules with one selector stay two entries. */
function numbered<T>(list: readonly T[], key: (x: T) => string): { key: string; value: T }[] {
  const seen = new Map<string, number>();
  return list.map((value) => {
    const k = key(value);
    const n = (seen.get(k) ?? 0) + 1;
    seen.set(k, n);
    return { key: n === 1 ? k : `${k}#${n}`, value };
  });
}

const byKey = (e: { key: string }) => e.key;

export function mergeHead(b: Head, o: Head, t: Head, conflicts: Conflicts): Head {
  const fonts = mergeEntries<HeadFont>(b.fonts, o.fonts, t.fonts, (f) => f.family, "font", conflicts);
  // A head extra is one verbatim element: an edit is a new entry, so no edit is lost.
  const extra = mergeEntries(numbered(b.extra, String), numbered(o.extra, String), numbered(t.extra, String), byKey, "head element", conflicts).map((e) => e.value);
  return {
    title: field(b.title, o.title, t.title, "title", conflicts),
    lang: field(b.lang, o.lang, t.lang, "language", conflicts),
    fonts,
    extra,
  };
}

function mergeModeSets(b: readonly ModeSet[], o: readonly ModeSet[], t: readonly ModeSet[], conflicts: Conflicts): ModeSet[] {
  return mergeEntries(b, o, t, (s) => s.attribute, "mode set", conflicts, (bs, os, ts, at) => ({
    attribute: bs.attribute,
    defaultValue: field(bs.defaultValue, os.defaultValue, ts.defaultValue, `${at} default`, conflicts),
    modes: mergeEntries<Mode>(bs.modes, os.modes, ts.modes, (m) => m.value, `${at} mode`, conflicts, (bm, om, tm, atMode) => ({
      value: bm.value,
      overrides: mergeEntries<Token>(bm.overrides, om.overrides, tm.overrides, (x) => x.name, `${atMode} token`, conflicts),
    })),
  }));
}

/** The top-level rules of a style sheet, each printed, keyed by its selector or at-rule; undefined when it does not parse. */
function cssEntries(css: string): { key: string; value: string }[] | undefined {
  try {
    const root = postcss.parse(css);
    const keyOf = (n: postcss.ChildNode) =>
      n.type === "rule" ? `rule ${n.selector.trim()}` : n.type === "atrule" ? `@${n.name} ${n.params.trim()}` : n.type === "comment" ? `comment ${n.text}` : `decl ${n.toString()}`;
    return numbered(root.nodes, keyOf).map((e) => ({ key: e.key, value: e.value.toString().trim() }));
  } catch {
    return undefined;
  }
}

function mergeCss(b: string, o: string, t: string, conflicts: Conflicts): string {
  // When only one side changed the text it is taken as written.
  if (deepEqual(b, o) || deepEqual(b, t) || deepEqual(o, t)) return field(b, o, t, "extra CSS", conflicts);
  const [eb, eo, et] = [cssEntries(b), cssEntries(o), cssEntries(t)];
  if (!eb || !eo || !et) return field(b, o, t, "extra CSS", conflicts);
  return mergeEntries(eb, eo, et, byKey, "CSS", conflicts)
    .map((e) => e.value)
    .join("\n\n");
}

export function mergeTheme(b: Theme, o: Theme, t: Theme, conflicts: Conflicts): Theme {
  return {
    tokens: mergeEntries(b.tokens, o.tokens, t.tokens, (x) => x.name, "token", conflicts),
    modes: mergeModeSets(b.modes, o.modes, t.modes, conflicts),
    extraCss: mergeCss(b.extraCss, o.extraCss, t.extraCss, conflicts),
  };
}

/** Variant maps by name, and inside a map changed on both sides each option on its own. */
export function mergeVariantMaps(b: readonly VariantMap[], o: readonly VariantMap[], t: readonly VariantMap[], conflicts: Conflicts): VariantMap[] {
  return mergeEntries(b, o, t, (m) => m.name, "variant map", conflicts, (bm, om, tm, at) => {
    const options = (m: VariantMap) => Object.entries(m.classes).map(([option, classes]) => ({ option, classes }));
    const merged = mergeEntries(options(bm), options(om), options(tm), (x) => x.option, `${at} option`, conflicts);
    return { name: bm.name, prop: field(bm.prop, om.prop, tm.prop, `${at} prop`, conflicts), classes: Object.fromEntries(merged.map((x) => [x.option, x.classes])) };
  });
}

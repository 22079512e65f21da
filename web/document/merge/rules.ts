// The three small rules of the three-way merge: one value, one keyed record's
// presence, and the order of a list. The disk side ("theirs") wins every conflict.

import { deepEqual } from "../equal";

export interface Picked<T> {
  value: T;
  conflict: boolean;
}

/** When theirs equals base the result is ours; otherwise theirs, a conflict when ours differs from both. */
export function valueRule<T>(base: T, ours: T, theirs: T): Picked<T> {
  if (deepEqual(theirs, base)) return { value: ours, conflict: false };
  return { value: theirs, conflict: !deepEqual(ours, base) && !deepEqual(ours, theirs) };
}

export interface Presence {
  keep: boolean;
  conflict: boolean;
}

/** Whether a keyed record survives, given where it is and what each side holds. */
export function presenceRule<T>(base: T | undefined, ours: T | undefined, theirs: T | undefined): Presence {
  const inB = base !== undefined;
  const inO = ours !== undefined;
  const inT = theirs !== undefined;
  if (inO && inT) return { keep: true, conflict: false };
  if (!inB) return { keep: inO || inT, conflict: false };
  if (!inO && !inT) return { keep: false, conflict: false };
  if (inO) return { keep: false, conflict: !deepEqual(base, ours) };
  const changed = !deepEqual(base, theirs);
  return { keep: changed, conflict: changed };
}

function relativeOrder(list: readonly string[], other: ReadonlySet<string>): string[] {
  return list.filter((x) => other.has(x));
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((x, i) => x === b[i]);

/** The merged order of a list: the side that changed the shared order leads, the others' entries slot in after their neighbours. */
export function listRule(base: readonly string[], ours: readonly string[], theirs: readonly string[], keep: ReadonlySet<string>): { list: string[]; conflict: boolean } {
  const sb = new Set(base);
  const so = new Set(ours);
  const st = new Set(theirs);
  const diskChanged = !sameList(relativeOrder(base, st), relativeOrder(theirs, sb));
  const oursChanged = !sameList(relativeOrder(base, so), relativeOrder(ours, sb));
  let conflict = false;
  if (diskChanged && oursChanged) {
    const all = new Set(base.filter((x) => so.has(x) && st.has(x)));
    conflict = !sameList(relativeOrder(ours, all), relativeOrder(theirs, all));
  }
  const lead = diskChanged ? theirs : ours;
  const other = diskChanged ? ours : theirs;
  const out: string[] = [];
  const placed = new Set<string>();
  for (const x of lead) {
    if (keep.has(x) && !placed.has(x)) {
      out.push(x);
      placed.add(x);
    }
  }
  for (const list of [other, base]) {
    for (let i = 0; i < list.length; i++) {
      const x = list[i];
      if (!keep.has(x) || placed.has(x)) continue;
      let at = 0;
      for (let k = i - 1; k >= 0; k--) {
        if (placed.has(list[k])) {
          at = out.indexOf(list[k]) + 1;
          break;
        }
      }
      out.splice(at, 0, x);
      placed.add(x);
    }
  }
  for (const x of keep) if (!placed.has(x)) out.push(x);
  return { list: out, conflict };
}

/** Merges keyed entries one key at a time by the value rule; a result of undefined drops the key. */
export function keyedRule<T>(base: readonly T[], ours: readonly T[], theirs: readonly T[], key: (x: T) => string): { list: T[]; conflict: boolean } {
  const index = (list: readonly T[]) => new Map(list.map((x) => [key(x), x]));
  const b = index(base);
  const o = index(ours);
  const t = index(theirs);
  const result = new Map<string, T>();
  let conflict = false;
  for (const k of new Set([...b.keys(), ...o.keys(), ...t.keys()])) {
    const picked = valueRule(b.get(k), o.get(k), t.get(k));
    conflict ||= picked.conflict;
    if (picked.value !== undefined) result.set(k, picked.value);
  }
  const order = listRule(base.map(key), ours.map(key), theirs.map(key), new Set(result.keys()));
  return { list: order.list.map((k) => result.get(k)!), conflict };
}

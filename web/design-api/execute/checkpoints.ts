// Checkpoints inside a call and the history of earlier calls, which travels in the design's kept
// globals so that the runtime holds nothing between calls.

import type { Operation } from "../../document/model";
import { applyOps, isOperation } from "../../document/ops";
import { HelperError } from "./errors";
import { apply, inverseOf, record, type HistoryEntry, type RedoEntry, type RunState } from "./state";

export const HISTORY_KEY = "__plovikHistory";
export const REDO_KEY = "__plovikRedo";
export const HISTORY_SYMBOL = Symbol.for("plovik.execute.history");
export const REDO_SYMBOL = Symbol.for("plovik.execute.redo");
const LIMIT = 20;
const COPY_CHARS = 256_000;
const NO_HISTORY = "This session has no earlier execute call to undo. The history keeps the last 20 calls (less on the hosted server and the Mac daemon, where it must stay small); for older work use the design versions.";

const isOps = (v: unknown): v is Operation[] => Array.isArray(v) && v.every((o) => isOperation(o));
function isEntry(v: unknown): v is HistoryEntry {
  if (!v || typeof v !== "object") return false;
  const e = v as HistoryEntry;
  return typeof e.label === "string" && isOps(e.inverse) && Array.isArray(e.checkpoints) &&
    e.checkpoints.every((c) => c && typeof c.name === "string" && isOps(c.after) && isOps(c.upTo));
}
const isRedo = (v: unknown): v is RedoEntry => !!v && typeof v === "object" && typeof (v as RedoEntry).label === "string" && isOps((v as RedoEntry).ops);

/** The history and redo entries kept in the globals; entries that are not well formed are ignored. */
export function readHistory(globals: Record<string | symbol, unknown>): { history: HistoryEntry[]; redo: RedoEntry[] } {
  const from = (symbol: symbol, key: string) => {
    const v = globals[symbol] ?? globals[key];
    return Array.isArray(v) ? v : [];
  };
  return { history: from(HISTORY_SYMBOL, HISTORY_KEY).filter(isEntry), redo: from(REDO_SYMBOL, REDO_KEY).filter(isRedo) };
}

/** The newest entries whose JSON together stays within the limit. */
function newestWithin<T>(entries: T[]): T[] {
  const out: T[] = [];
  let size = 2;
  for (let i = entries.length - 1; i >= 0; i--) {
    const n = JSON.stringify(entries[i]).length + 1;
    if (size + n > COPY_CHARS) break;
    size += n;
    out.unshift(entries[i]);
  }
  return out;
}

function keep(globals: Record<string | symbol, unknown>, symbol: symbol, key: string, entries: unknown[]): void {
  globals[symbol] = entries;
  const copy = newestWithin(entries);
  if (copy.length) globals[key] = copy;
  else delete globals[key];
}

const activeHistory = (state: RunState) => {
  const history = state.history.filter((e) => !state.undone.includes(e));
  if (state.revised) return history.map((e) => (e === state.history[state.revised!.index] ? state.revised!.entry : e));
  return history;
};

/** After a call that is not a dry run: its entry joins the history, and the redo entries follow what it did. */
export function writeHistory(state: RunState, label: string): void {
  const history = activeHistory(state);
  if (state.ops.length > 0) {
    history.push({
      label,
      inverse: inverseOf(state, 0),
      checkpoints: state.checkpoints.map((c) => ({ name: c.name, after: inverseOf(state, c.at), upTo: inverseOf(state, c.at, true) })),
    });
  }
  const redo = state.ops.length > state.replayed ? [] : [...state.redo.filter((r) => !state.redone.includes(r)), ...state.undoneEntries].slice(-LIMIT);
  keep(state.globals, HISTORY_SYMBOL, HISTORY_KEY, history.slice(-LIMIT));
  keep(state.globals, REDO_SYMBOL, REDO_KEY, redo);
}

function snapshot(state: RunState): NonNullable<RunState["checkpoint"]> {
  return {
    counts: { ops: state.ops.length, entries: state.entries.length, created: state.created.length, deferred: state.deferred.length, checkpoints: state.checkpoints.length, undoneEntries: state.undoneEntries.length, inverses: state.inverses.length },
    doc: state.doc, undone: [...state.undone], redone: [...state.redone], replayed: state.replayed, revised: state.revised, touched: new Set(state.touched),
  };
}

/** Back to the last Commit; gives the activity lines that were rolled back. */
export function rollBack(state: RunState): string[] {
  const s = state.checkpoint;
  if (!s) return [];
  const rolled = state.entries.slice(s.counts.entries).map((e) => e.line);
  state.ops.length = s.counts.ops;
  state.inverses.length = s.counts.inverses;
  state.entries.length = s.counts.entries;
  state.created.length = s.counts.created;
  state.deferred.length = s.counts.deferred;
  state.checkpoints.length = s.counts.checkpoints;
  state.undoneEntries.length = s.counts.undoneEntries;
  state.doc = s.doc;
  state.undone = s.undone;
  state.redone = s.redone;
  state.replayed = s.replayed;
  state.revised = s.revised;
  state.touched = new Set(s.touched);
  return rolled;
}

const wholeCount = (value: unknown, message: string): number => {
  if (value === undefined) return 1;
  if (typeof value !== "number" || !Number.isInteger(value) || value < 1) throw new HelperError(message);
  return value;
};

export function checkpointHelpers(state: RunState) {
  const redoOf = (ops: Operation[]) => applyOps(state.doc, ops).inverse;
  return {
    Commit(name?: unknown): void {
      if (name !== undefined) {
        if (typeof name !== "string" || !name.trim()) throw new HelperError('Commit takes a checkpoint name, such as Commit("hero done")');
        state.checkpoints.push({ name: name.trim(), at: state.ops.length });
      }
      state.checkpoint = snapshot(state);
    },
    Undo(count?: unknown): { undone: string[] } {
      const n = wholeCount(count, "Undo takes a number of earlier execute calls, such as Undo(2)");
      const active = activeHistory(state);
      if (active.length === 0) throw new HelperError(`Undo: ${NO_HISTORY}`);
      if (active.length < n) throw new HelperError(`Undo: this session has ${active.length} earlier ${active.length === 1 ? "call" : "calls"} to undo, not ${n}`);
      state.largeChangeAllowed = true;
      const labels: string[] = [];
      for (const entry of active.slice(-n).reverse()) {
        let redoOps: Operation[];
        try {
          redoOps = redoOf(entry.inverse);
          apply(state, entry.inverse);
          // Undoing is not a different change: a call that only undid keeps the redo entries.
          state.replayed += entry.inverse.length;
        } catch (error) {
          throw new HelperError(`Undo: “${entry.label}” cannot be undone, because the design changed since then (${error instanceof Error ? error.message : String(error)}).`);
        }
        const original = state.history.find((e) => e === entry) ?? state.history[state.revised?.index ?? -1];
        state.undone.push(original ?? entry);
        state.undoneEntries.push({ label: entry.label, ops: redoOps });
        labels.push(entry.label);
      }
      record(state, n === 1 ? "Undid the last execute call" : `Undid the last ${n} execute calls`, "");
      return { undone: labels };
    },
    Redo(count?: unknown): { redone: string[] } {
      const n = wholeCount(count, "Redo takes a number of undone execute calls, such as Redo(2)");
      const own = state.undoneEntries.filter((e) => e.ops.length > 0 && !state.redone.includes(e)).reverse();
      const stored = state.redo.filter((e) => e.ops.length > 0 && !state.redone.includes(e)).reverse();
      const candidates = [...own, ...stored];
      if (candidates.length === 0) throw new HelperError("Redo: there is no undone execute call to do again. Undo() keeps the calls it undid until a call makes a different change.");
      if (candidates.length < n) throw new HelperError(`Redo: this session has ${candidates.length} undone ${candidates.length === 1 ? "call" : "calls"} to do again, not ${n}`);
      state.largeChangeAllowed = true;
      const labels: string[] = [];
      for (const entry of candidates.slice(0, n)) {
        try {
          apply(state, entry.ops);
        } catch (error) {
          throw new HelperError(`Redo: “${entry.label}” cannot be done again, because the design changed since then (${error instanceof Error ? error.message : String(error)}).`);
        }
        state.replayed += entry.ops.length;
        state.redone.push(entry);
        const undoneAt = state.undoneEntries.indexOf(entry);
        if (undoneAt >= 0) {
          state.undoneEntries.splice(undoneAt, 1);
          state.undone.splice(state.undone.length - 1, 1);
        }
        labels.push(entry.label);
      }
      record(state, n === 1 ? "Did the last undone execute call again" : `Did the last ${n} undone execute calls again`, "");
      return { redone: labels };
    },
    RevertTo(name?: unknown): { reverted: string } {
      if (typeof name !== "string" || !name.trim()) throw new HelperError('RevertTo takes a checkpoint name, such as RevertTo("hero done")');
      const wanted = name.trim();
      state.largeChangeAllowed = true;
      const own = [...state.checkpoints].reverse().find((c) => c.name === wanted);
      if (own) {
        apply(state, inverseOf(state, own.at));
      } else {
        const active = activeHistory(state);
        const at = active.map((e, i) => [e, i] as const).reverse().find(([e]) => e.checkpoints.some((c) => c.name === wanted));
        if (!at) {
          const names = [...state.checkpoints.map((c) => c.name), ...active.flatMap((e) => e.checkpoints.map((c) => c.name))];
          throw new HelperError(`RevertTo: there is no checkpoint “${wanted}”. ${names.length ? `Checkpoints: ${[...new Set(names)].join(", ")}.` : 'Make one with Commit("name").'}${active.length === 0 ? ` ${NO_HISTORY}` : ""}`);
        }
        const [entry, index] = at;
        // This call's own changes go first, then every later call, newest first.
        apply(state, inverseOf(state, 0));
        for (const later of active.slice(index + 1).reverse()) {
          apply(state, later.inverse);
          state.undone.push(later);
        }
        const cps = entry.checkpoints;
        const cpIndex = cps.map((c) => c.name).lastIndexOf(wanted);
        apply(state, cps[cpIndex].after);
        state.revised = { index: state.history.indexOf(entry), entry: { label: entry.label, inverse: cps[cpIndex].upTo, checkpoints: cps.slice(0, cpIndex + 1).map((c) => ({ ...c })) } };
      }
      record(state, `Reverted to checkpoint “${wanted}”`, "");
      return { reverted: wanted };
    },
    AllowLargeChange(): void {
      state.largeChangeAllowed = true;
    },
    DryRun(): void {
      state.dryRun = true;
    },
  };
}

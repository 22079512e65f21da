// The undo history over a document store: one entry per transaction, with quick
// successive property edits merged into one step.

import type { AppliedTransaction, Operation, Transaction } from "./model";
import { patchFieldsOf } from "./ops";
import type { DocumentStore } from "./store";
import { callAll } from "./store";

export interface HistoryOptions {
  /** How close in time two keyless property edits must be to merge, in ms. */
  coalesceMs?: number;
  /** The most entries kept. */
  limit?: number;
  /** The clock, in ms. */
  now?: () => number;
}

export interface RecordOptions {
  /** A gesture key: transactions with the same key in a row merge into one entry. */
  key?: string;
}

export interface HistoryStep {
  label: string;
  at: number;
  serial: number;
}

export interface HistorySteps {
  baseSerial: number;
  /** Oldest first. */
  done: HistoryStep[];
  /** The most recently undone first. */
  undone: HistoryStep[];
}

export interface History {
  apply(transaction: Transaction, options?: RecordOptions): AppliedTransaction;
  record(transaction: AppliedTransaction, options?: RecordOptions): void;
  undo(): AppliedTransaction | undefined;
  redo(): AppliedTransaction | undefined;
  canUndo(): boolean;
  canRedo(): boolean;
  peekUndo(): AppliedTransaction | undefined;
  peekRedo(): AppliedTransaction | undefined;
  steps(): HistorySteps;
  markSaved(): void;
  isSaved(): boolean;
  /** The next transaction starts a new entry. */
  seal(): void;
  clear(): void;
  subscribe(listener: () => void): () => void;
}

interface Entry {
  transaction: AppliedTransaction;
  key?: string;
  at: number;
  serial: number;
}

/** The sorted (node, field) pairs of a batch made only of patches; undefined otherwise. */
function patchPairs(ops: readonly Operation[]): string[] | undefined {
  const pairs = new Set<string>();
  for (const op of ops) {
    if (op.op !== "patch") return undefined;
    for (const f of patchFieldsOf(op.set)) pairs.add(`${op.id}\u0000${f}`);
  }
  return [...pairs].sort();
}

const samePairs = (a: string[] | undefined, b: string[] | undefined) =>
  a !== undefined && b !== undefined && a.length === b.length && a.every((p, i) => p === b[i]);

export function createHistory(store: DocumentStore, options: HistoryOptions = {}): History {
  const coalesceMs = options.coalesceMs ?? 500;
  const limit = options.limit ?? 200;
  const now = options.now ?? (() => Date.now());
  let done: Entry[] = [];
  let undone: Entry[] = []; // the most recently undone last
  let serial = 0;
  let baseSerial = 0;
  let savedSerial = 0;
  let open = false;
  const listeners = new Set<() => void>();

  const topSerial = () => (done.length ? done[done.length - 1].serial : baseSerial);
  const tell = () => callAll(listeners);

  const mergesInto = (top: Entry | undefined, tx: AppliedTransaction, key: string | undefined, at: number) => {
    if (!open || !top) return false;
    const older = top.transaction;
    if (older.origin !== tx.origin || older.agent !== tx.agent) return false;
    if (key !== undefined) return top.key === key;
    return top.key === undefined && at - top.at <= coalesceMs && samePairs(patchPairs(older.ops), patchPairs(tx.ops));
  };

  const record = (tx: AppliedTransaction, opts: RecordOptions = {}) => {
    if (tx.ops.length === 0) return;
    const at = now();
    const top = done[done.length - 1];
    if (mergesInto(top, tx, opts.key, at)) {
      const older = top.transaction;
      const same = samePairs(patchPairs(older.ops), patchPairs(tx.ops));
      const merged: AppliedTransaction = {
        ...older,
        ops: same ? tx.ops : [...older.ops, ...tx.ops],
        inverse: same ? older.inverse : [...tx.inverse, ...older.inverse],
      };
      done[done.length - 1] = { transaction: merged, key: top.key, at, serial: ++serial };
    } else {
      done.push({ transaction: tx, key: opts.key, at, serial: ++serial });
      if (done.length > limit) {
        const dropped = done.splice(0, done.length - limit);
        baseSerial = dropped[dropped.length - 1].serial;
      }
    }
    undone = [];
    open = true;
    tell();
  };

  const clear = () => {
    const wasSaved = savedSerial === topSerial();
    done = [];
    undone = [];
    baseSerial = ++serial;
    savedSerial = wasSaved ? baseSerial : -1;
    open = false;
    tell();
  };

  // Runs a stored batch through the store. The entry moves as soon as the document
  // has changed, so a listener that throws cannot leave the two out of step; a batch
  // the store refuses clears the history.
  const step = (entry: Entry, ops: Operation[], move: () => void): AppliedTransaction => {
    const { label, origin, agent } = entry.transaction;
    let moved = false;
    try {
      store.apply(
        { label, origin, ...(agent !== undefined ? { agent } : {}), ops },
        { onApplied: () => { moved = true; move(); open = false; } },
      );
    } catch (e) {
      if (!moved) clear();
      else tell();
      throw e;
    }
    tell();
    return entry.transaction;
  };

  return {
    apply(transaction, opts) {
      let recorded = false;
      let applied: AppliedTransaction | undefined;
      try {
        applied = store.apply(transaction, {
          onApplied: (a) => {
            recorded = true;
            applied = a;
          },
        });
      } catch (e) {
        // The edit is in the document even though a listener failed: keep it undoable.
        if (recorded && applied) record(applied, opts);
        throw e;
      }
      record(applied, opts);
      return applied;
    },
    record,
    undo() {
      const entry = done[done.length - 1];
      if (!entry) return undefined;
      return step(entry, entry.transaction.inverse, () => {
        done.pop();
        undone.push(entry);
      });
    },
    redo() {
      const entry = undone[undone.length - 1];
      if (!entry) return undefined;
      return step(entry, entry.transaction.ops, () => {
        undone.pop();
        done.push(entry);
      });
    },
    canUndo: () => done.length > 0,
    canRedo: () => undone.length > 0,
    peekUndo: () => done[done.length - 1]?.transaction,
    peekRedo: () => undone[undone.length - 1]?.transaction,
    steps: () => ({
      baseSerial,
      done: done.map((e) => ({ label: e.transaction.label, at: e.at, serial: e.serial })),
      undone: [...undone].reverse().map((e) => ({ label: e.transaction.label, at: e.at, serial: e.serial })),
    }),
    markSaved() {
      savedSerial = topSerial();
      open = false;
      tell();
    },
    isSaved: () => savedSerial === topSerial(),
    seal() {
      open = false;
    },
    clear,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

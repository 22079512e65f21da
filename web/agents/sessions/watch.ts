// Watching a design's history for the entries a chat's agent makes: each becomes (or, when
// the history merged it into the one before, updates) a change summary of its turn, an undo
// in the editor is noticed once per turn, and a whole turn can be taken back in one entry.

import type { AppliedTransaction, DesignDocument, Node, Operation, Origin } from "../../document/model";
import type { History } from "../../document/history";
import type { DocumentStore } from "../../document/store";
import { givenName } from "../prompts/layers";
import type { ChangeSummary, LayerRef } from "./types";

export const UNDO_LABEL = "Undo Claude Code changes";

interface Watched {
  key: string;
  serial: number;
  turnId: string;
  transaction: AppliedTransaction;
  /** Undone in the editor (and not redone since). */
  undoneInEditor: boolean;
  /** Taken back by "Stop and undo". */
  takenBack: boolean;
}

export interface EditWatcherOptions {
  history: History;
  store: DocumentStore;
  /** Whether an entry is this chat's. */
  isOurs(transaction: AppliedTransaction): boolean;
  onChanges(turnId: string, key: string, summary: ChangeSummary): void;
  /** An entry of the turn was undone in the editor: told once per turn. */
  onEditorUndo(turnId: string): void;
}

export interface EditWatcher {
  /** Entries from now on belong to this turn. */
  begin(turnId: string): void;
  end(): void;
  /** The keys of the turn's entries that are still applied. */
  liveKeys(turnId: string): string[];
  /** Undoes every applied entry of the turn as one user entry; gives the keys taken back. */
  undoTurn(turnId: string): string[];
  dispose(): void;
}

/** Which agent origins a chat counts: a local chat only its own edits, a remote one any from outside. */
export function ownsEntry(chatId: string, remote: boolean): (tx: AppliedTransaction) => boolean {
  const outside: readonly Origin[] = ["agent", "disk", "cloud"];
  return (tx) => (remote ? outside.includes(tx.origin) : tx.origin === "agent" && tx.agent === chatId);
}

const ref = (doc: DesignDocument, id: string, fallback?: Node): LayerRef => {
  const name = doc.nodes.has(id) || doc.pages.some((p) => p.items.some((it) => it.id === id)) ? givenName(doc, id) : fallback ? nodeName(fallback) : "";
  return { id, name: name || "Layer" };
};

function nodeName(node: Node): string {
  if (node.kind === "instance") return node.of;
  if (node.kind !== "element") return "";
  const attr = node.attrs.find((a) => a.name === "data-name");
  return attr?.value.kind === "literal" ? String(attr.value.value) : "";
}

/** The layers an entry added, changed and removed, named as the design names them now. */
export function summarise(doc: DesignDocument, tx: AppliedTransaction): ChangeSummary {
  const added = new Map<string, LayerRef>();
  const changed = new Map<string, LayerRef>();
  const removed = new Map<string, LayerRef>();
  const removedNodes = new Map<string, Node>();
  for (const op of tx.inverse) {
    if (op.op === "insert") for (const n of op.nodes) removedNodes.set(n.id, n);
  }
  const touch = (id: string) => {
    if (added.has(id) || removed.has(id)) return;
    const node = doc.nodes.get(id);
    // A text edit shows as a change of the element around it.
    const shown = node?.kind === "text" && node.parentId ? node.parentId : id;
    if (!added.has(shown)) changed.set(shown, ref(doc, shown));
  };
  const itemIdsBefore = new Set(tx.inverse.flatMap((op) => (op.op === "item" && op.set ? [op.set.id] : [])));
  for (const op of tx.ops as Operation[]) {
    switch (op.op) {
      case "insert": {
        const root = op.nodes[0];
        if (!root) break;
        if (removed.has(root.id)) removed.delete(root.id);
        else added.set(root.id, ref(doc, root.id, root));
        break;
      }
      case "remove": {
        if (added.delete(op.id)) break;
        changed.delete(op.id);
        const node = removedNodes.get(op.id);
        removed.set(op.id, { id: op.id, name: (node && nodeName(node)) || "Layer" });
        break;
      }
      case "patch":
      case "move":
        touch(op.id);
        break;
      case "item":
        if (op.set && itemIdsBefore.has(op.set.id)) touch(op.set.id);
        else if (op.set) added.set(op.set.id, { id: op.set.id, name: op.set.name ?? op.set.component });
        else {
          // The inverse puts the item back where it stood: that is the one removed.
          const back = tx.inverse.find((inv) => inv.op === "item" && inv.pageId === op.pageId && inv.index === op.index && inv.set);
          const item = back?.op === "item" ? back.set : null;
          if (item && !added.delete(item.id)) removed.set(item.id, { id: item.id, name: item.name ?? item.component });
        }
        break;
      default:
        break;
    }
  }
  for (const id of added.keys()) changed.delete(id);
  return { added: [...added.values()], changed: [...changed.values()], removed: [...removed.values()] };
}

export function watchAgentEdits(options: EditWatcherOptions): EditWatcher {
  const { history, store } = options;
  const watched: Watched[] = [];
  const undoneTurns = new Set<string>();
  let turn: string | null = null;
  let keys = 0;
  let before = history.steps();

  const onHistory = () => {
    const steps = history.steps();
    const done = steps.done.map((s) => s.serial);
    const doneSet = new Set(done);
    const undoneSet = new Set(steps.undone.map((s) => s.serial));
    const beforeDone = before.done.map((s) => s.serial);
    const beforeKnown = new Set([...beforeDone, ...before.undone.map((s) => s.serial)]);
    before = steps;
    for (const entry of watched) {
      const nowUndone = !doneSet.has(entry.serial) && undoneSet.has(entry.serial);
      if (nowUndone && !entry.undoneInEditor && !entry.takenBack) {
        entry.undoneInEditor = true;
        if (!undoneTurns.has(entry.turnId)) {
          undoneTurns.add(entry.turnId);
          options.onEditorUndo(entry.turnId);
        }
      } else if (doneSet.has(entry.serial)) entry.undoneInEditor = false;
    }
    const top = done[done.length - 1];
    if (turn === null || top === undefined || beforeKnown.has(top)) return;
    const tx = history.peekUndo();
    if (!tx || !options.isOurs(tx)) return;
    const previousTop = beforeDone[beforeDone.length - 1];
    const merged = done.length === beforeDone.length && previousTop !== undefined && !doneSet.has(previousTop) && !undoneSet.has(previousTop);
    const into = merged ? watched.find((e) => e.serial === previousTop) : undefined;
    if (into) {
      into.serial = top;
      into.transaction = tx;
      options.onChanges(into.turnId, into.key, summarise(store.document(), tx));
      return;
    }
    const entry: Watched = { key: `c${++keys}`, serial: top, turnId: turn, transaction: tx, undoneInEditor: false, takenBack: false };
    watched.push(entry);
    options.onChanges(entry.turnId, entry.key, summarise(store.document(), tx));
  };
  const stop = history.subscribe(onHistory);

  const live = (turnId: string) => {
    const done = new Set(history.steps().done.map((s) => s.serial));
    return watched.filter((e) => e.turnId === turnId && !e.takenBack && done.has(e.serial));
  };

  return {
    begin(turnId) {
      before = history.steps();
      turn = turnId;
    },
    end() {
      turn = null;
    },
    liveKeys: (turnId) => live(turnId).map((e) => e.key),
    undoTurn(turnId) {
      const entries = live(turnId);
      if (entries.length === 0) return [];
      const ops = [...entries].reverse().flatMap((e) => e.transaction.inverse);
      history.seal();
      history.apply({ label: UNDO_LABEL, origin: "user", ops });
      history.seal();
      for (const e of entries) e.takenBack = true;
      return entries.map((e) => e.key);
    },
    dispose() {
      stop();
      watched.length = 0;
    },
  };
}

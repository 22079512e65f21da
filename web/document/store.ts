// The document store of one open design: the current document and who to tell when
// it changes.

import type { AppliedTransaction, DesignDocument, Node, NodeId, Origin, Transaction } from "./model";
import { applyOpsDetailed } from "./ops";

export type StoreListener = (change: StoreChange) => void;

export interface StoreChange {
  /** Who made the change: the transaction's origin, or the one given to `replace`. */
  origin?: Origin;
}

export interface ApplyHooks {
  /** Runs once the document is in place and before any listener, so that a throwing listener cannot undo the bookkeeping. */
  onApplied?: (applied: AppliedTransaction) => void;
}

export interface DocumentStore {
  document(): DesignDocument;
  node(id: NodeId): Node | undefined;
  subscribeNode(id: NodeId, listener: StoreListener): () => void;
  subscribeDocument(listener: StoreListener): () => void;
  subscribe(listener: StoreListener): () => void;
  /** Applies the transaction's operations; an OpError propagates and nothing changes. */
  apply(transaction: Transaction, hooks?: ApplyHooks): AppliedTransaction;
  /** Puts another document in place without a history entry (a reload, a merge result). */
  replace(doc: DesignDocument, origin?: Origin): void;
  /** The document with its maps and lists copied one level deep. */
  snapshot(): DesignDocument;
  version(): number;
}

/** Calls every listener even when one throws, then throws the first error again. */
export function callAll<A extends unknown[]>(listeners: Iterable<(...args: A) => void>, ...args: A): void {
  let failed = false;
  let first: unknown;
  for (const listener of [...listeners]) {
    try {
      listener(...args);
    } catch (e) {
      if (!failed) {
        failed = true;
        first = e;
      }
    }
  }
  if (failed) throw first;
}

function documentLevelDiffers(a: DesignDocument, b: DesignDocument): boolean {
  if (a.head !== b.head || a.theme !== b.theme || a.order !== b.order) return true;
  if (a.pages.length !== b.pages.length || a.pages.some((p, i) => p !== b.pages[i])) return true;
  if (a.components.size !== b.components.size) return true;
  for (const [name, comp] of a.components) if (b.components.get(name) !== comp) return true;
  return false;
}

export function createStore(initial: DesignDocument): DocumentStore {
  let doc = initial;
  let version = 0;
  const nodeListeners = new Map<NodeId, Set<StoreListener>>();
  const documentListeners = new Set<StoreListener>();
  const listeners = new Set<StoreListener>();

  const remover = (set: Set<StoreListener>, listener: StoreListener, drop?: () => void) => () => {
    set.delete(listener);
    if (set.size === 0) drop?.();
  };

  // Node listeners first, then document listeners when asked, then general ones; all
  // of them run even when one throws.
  const notify = (changedIds: Iterable<NodeId>, outside: boolean, change: StoreChange) => {
    const calls: (() => void)[] = [];
    for (const id of changedIds) {
      const set = nodeListeners.get(id);
      if (set) for (const l of [...set]) calls.push(() => l(change));
    }
    if (outside) for (const l of [...documentListeners]) calls.push(() => l(change));
    for (const l of [...listeners]) calls.push(() => l(change));
    callAll(calls);
  };

  return {
    document: () => doc,
    node: (id) => doc.nodes.get(id),
    subscribeNode(id, listener) {
      let set = nodeListeners.get(id);
      if (!set) nodeListeners.set(id, (set = new Set()));
      set.add(listener);
      return remover(set, listener, () => {
        if (nodeListeners.get(id) === set) nodeListeners.delete(id);
      });
    },
    subscribeDocument(listener) {
      documentListeners.add(listener);
      return remover(documentListeners, listener);
    },
    subscribe(listener) {
      listeners.add(listener);
      return remover(listeners, listener);
    },
    apply(transaction, hooks) {
      const result = applyOpsDetailed(doc, transaction.ops);
      const applied: AppliedTransaction = { ...transaction, inverse: result.inverse };
      if (result.doc === doc) {
        hooks?.onApplied?.(applied);
        return applied;
      }
      doc = result.doc;
      version++;
      hooks?.onApplied?.(applied);
      notify(result.changedIds, result.outside, { origin: transaction.origin });
      return applied;
    },
    replace(next, origin) {
      if (next === doc) return;
      const prev = doc;
      doc = next;
      version++;
      const changed: NodeId[] = [];
      for (const id of nodeListeners.keys()) if (prev.nodes.get(id) !== next.nodes.get(id)) changed.push(id);
      notify(changed, documentLevelDiffers(prev, next), { origin });
    },
    snapshot: () => ({
      ...doc,
      components: new Map(doc.components),
      nodes: new Map(doc.nodes),
      order: [...doc.order],
      pages: [...doc.pages],
    }),
    version: () => version,
  };
}

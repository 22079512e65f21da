// A small key-value layer over the browser's IndexedDB (through idb) with a memory
// twin of the same shape, so that every store keeps working when IndexedDB is
// missing or fails.

import { openDB, type IDBPDatabase } from "idb";

export interface StoreSpec {
  name: string;
  /** A key path for records that carry their own key; absent for values kept by an outside key. */
  keyPath?: string;
  indexes?: { name: string; keyPath: string }[];
}

export interface KvTx {
  get<T>(store: string, key: string): Promise<T | undefined>;
  getAll<T>(store: string): Promise<T[]>;
  /** Puts a value; `key` for stores without a key path. */
  put(store: string, value: unknown, key?: string): Promise<void>;
  delete(store: string, key: string): Promise<void>;
  clear(store: string): Promise<void>;
}

export interface Kv {
  readonly kind: "indexeddb" | "memory";
  /** Runs `work` in one transaction over the stores: all its writes happen or none. */
  run<T>(stores: string[], mode: "readonly" | "readwrite", work: (tx: KvTx) => Promise<T>): Promise<T>;
  close(): void;
}

export interface OpenOptions {
  name: string;
  version: number;
  stores: StoreSpec[];
  /** Drop every store not listed when upgrading from an older version. */
  dropOthers?: boolean;
}

/** Opens the IndexedDB database; rejects when IndexedDB is missing or refuses. */
export async function openIndexedKv(options: OpenOptions): Promise<Kv> {
  if (typeof indexedDB === "undefined") throw new Error("IndexedDB is not available in this browser.");
  const db: IDBPDatabase = await openDB(options.name, options.version, {
    upgrade(database, oldVersion) {
      if (options.dropOthers && oldVersion > 0) {
        for (const name of [...database.objectStoreNames]) database.deleteObjectStore(name);
      }
      for (const spec of options.stores) {
        if (database.objectStoreNames.contains(spec.name)) continue;
        const store = database.createObjectStore(spec.name, spec.keyPath ? { keyPath: spec.keyPath } : undefined);
        for (const index of spec.indexes ?? []) store.createIndex(index.name, index.keyPath);
      }
    },
  });
  return {
    kind: "indexeddb",
    async run(stores, mode, work) {
      const tx = db.transaction(stores, mode);
      const kvTx: KvTx = {
        get: async (store, key) => (await tx.objectStore(store).get(key)) as never,
        getAll: async (store) => (await tx.objectStore(store).getAll()) as never,
        put: async (store, value, key) => {
          await tx.objectStore(store).put!(value, key);
        },
        delete: async (store, key) => {
          await tx.objectStore(store).delete!(key);
        },
        clear: async (store) => {
          await tx.objectStore(store).clear!();
        },
      };
      try {
        const result = await work(kvTx);
        await tx.done;
        return result;
      } catch (e) {
        try {
          tx.abort();
        } catch {
          // Already finished or aborted.
        }
        throw e;
      }
    },
    close: () => db.close(),
  };
}

const clone = <T>(v: T): T => (v === undefined ? v : structuredClone(v));

/** The same stores in memory, for the session. Writes of a failed `run` are thrown away. */
export function memoryKv(stores: StoreSpec[]): Kv {
  const data = new Map<string, Map<string, unknown>>(stores.map((s) => [s.name, new Map()]));
  const keyPaths = new Map(stores.map((s) => [s.name, s.keyPath]));
  return {
    kind: "memory",
    async run(names, _mode, work) {
      const staged = new Map<string, Map<string, unknown>>(names.map((n) => [n, new Map(data.get(n))]));
      const table = (store: string) => {
        const t = staged.get(store);
        if (!t) throw new Error(`No store ${store} in this transaction.`);
        return t;
      };
      const tx: KvTx = {
        get: async (store, key) => clone(table(store).get(key)) as never,
        getAll: async (store) => [...table(store).entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)).map(([, v]) => clone(v)) as never,
        put: async (store, value, key) => {
          const path = keyPaths.get(store);
          const k = path ? (value as Record<string, string>)[path] : key;
          if (k === undefined) throw new Error(`A record of ${store} has no key.`);
          table(store).set(k, clone(value));
        },
        delete: async (store, key) => {
          table(store).delete(key);
        },
        clear: async (store) => {
          table(store).clear();
        },
      };
      const result = await work(tx);
      for (const [n, t] of staged) data.set(n, t);
      return result;
    },
    close: () => undefined,
  };
}

/** Runs async tasks one after another. */
export class Serial {
  private tail: Promise<unknown> = Promise.resolve();

  run<T>(task: () => Promise<T>): Promise<T> {
    const next = this.tail.then(task, task);
    this.tail = next.catch(() => undefined);
    return next;
  }
}

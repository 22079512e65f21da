// Crash-recovery snapshots of unsaved designs, in IndexedDB or, when that fails,
// in memory for the session.

import type { Kv, KvTx, StoreSpec } from "../storage/kv";
import { memoryKv, openIndexedKv, Serial } from "../storage/kv";

export const RECOVERY_DB = "plovik-recovery";
const STORES: StoreSpec[] = [{ name: "meta", keyPath: "id" }, { name: "fig" }];

export interface SnapshotOrigin {
  storage: { providerId: string; documentId: string } | null;
  path: string | null;
}

export interface SnapshotMeta {
  id: string;
  documentName: string;
  sceneVersion: number;
  instanceId: string;
  origin: SnapshotOrigin;
  updatedAt: string;
  byteLength: number;
  formatVersion: 1;
}

export interface Snapshot {
  meta: SnapshotMeta;
  bytes: Uint8Array;
}

export interface SnapshotStoreOptions {
  memoryOnly?: boolean;
  /** Opens the database; the IndexedDB one unless given. */
  openKv?: () => Promise<Kv>;
  warn?: (message: string, error?: unknown) => void;
}

export class SnapshotStore {
  private kv: Promise<Kv> | undefined;
  private readonly serial = new Serial();
  private fellBack = false;

  constructor(private readonly options: SnapshotStoreOptions = {}) {}

  private warn(message: string, error?: unknown): void {
    (this.options.warn ?? ((m, e) => console.warn(m, e ?? "")))(message, error);
  }

  private open(): Promise<Kv> {
    if (!this.kv) {
      this.kv = this.options.memoryOnly
        ? Promise.resolve(memoryKv(STORES))
        : (this.options.openKv?.() ?? openIndexedKv({ name: RECOVERY_DB, version: 1, stores: STORES })).catch(async (e) => {
            this.fellBack = true;
            this.warn("[Recovery] IndexedDB unavailable; crash recovery is limited to this session", e);
            return memoryKv(STORES);
          });
    }
    return this.kv;
  }

  /** On the first IndexedDB failure: copy what can still be read into memory and stay there. */
  private async fallBack(broken: Kv, error: unknown): Promise<Kv> {
    this.fellBack = true;
    this.warn("[Recovery] IndexedDB unavailable; crash recovery is limited to this session", error);
    const memory = memoryKv(STORES);
    try {
      const copied = await broken.run(["meta", "fig"], "readonly", async (tx) => {
        const out: { meta: SnapshotMeta; bytes: unknown }[] = [];
        for (const meta of await tx.getAll<SnapshotMeta>("meta")) out.push({ meta, bytes: await tx.get("fig", meta.id) });
        return out;
      });
      await memory.run(["meta", "fig"], "readwrite", async (tx) => {
        for (const { meta, bytes } of copied) {
          await tx.put("meta", meta);
          if (bytes !== undefined) await tx.put("fig", bytes, meta.id);
        }
      });
    } catch (e) {
      this.warn("[Recovery] Failed to migrate IndexedDB snapshots to memory:", e);
    }
    this.kv = Promise.resolve(memory);
    return memory;
  }

  private run<T>(mode: "readonly" | "readwrite", work: (tx: KvTx) => Promise<T>): Promise<T> {
    return this.serial.run(async () => {
      const kv = await this.open();
      try {
        return await kv.run(["meta", "fig"], mode, work);
      } catch (e) {
        if (kv.kind !== "indexeddb" || this.fellBack) throw e;
        return (await this.fallBack(kv, e)).run(["meta", "fig"], mode, work);
      }
    });
  }

  async backendKind(): Promise<Kv["kind"]> {
    return (await this.open()).kind;
  }

  /** Newest first. */
  async list(): Promise<SnapshotMeta[]> {
    const all = await this.run("readonly", (tx) => tx.getAll<SnapshotMeta>("meta"));
    return all.sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0));
  }

  read(id: string): Promise<Snapshot | null> {
    return this.run("readonly", async (tx) => {
      const meta = await tx.get<SnapshotMeta>("meta", id);
      const bytes = await tx.get<Uint8Array>("fig", id);
      return meta && bytes ? { meta, bytes: new Uint8Array(bytes) } : null;
    });
  }

  write(meta: SnapshotMeta, bytes: Uint8Array): Promise<void> {
    return this.run("readwrite", async (tx) => {
      await tx.put("meta", { ...meta, byteLength: bytes.byteLength });
      await tx.put("fig", bytes, meta.id);
    });
  }

  remove(id: string): Promise<void> {
    return this.run("readwrite", async (tx) => {
      await tx.delete("meta", id);
      await tx.delete("fig", id);
    });
  }

  clear(): Promise<void> {
    return this.run("readwrite", async (tx) => {
      await tx.clear("meta");
      await tx.clear("fig");
    });
  }
}

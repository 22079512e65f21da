// The browser's copy of designs kept in a storage provider: the page bytes, the
// thumbnail and a record of where each design stands with its provider.

import type { Kv, KvTx, StoreSpec } from "./kv";
import { memoryKv, openIndexedKv, Serial } from "./kv";

export const LOCAL_DB = "plovik-cloud-local";
const STORES: StoreSpec[] = [{ name: "meta", keyPath: "id" }, { name: "fig" }, { name: "thumb" }];

export type SyncStatus = "pending" | "synced" | "error";

export interface MirrorRecord {
  id: string;
  providerId: string;
  ownerId: string | null;
  name: string;
  updatedAt: string;
  revision: number;
  syncStatus: SyncStatus;
  lastSyncedAt: string | null;
  lastSyncError: string | null;
  tombstoned: boolean;
  hasFig: boolean;
  hasThumb: boolean;
  thumbUpdatedAt: string | null;
  figSize: number;
  lastOpenedAt: string | null;
}

export interface CanvasWrite {
  id: string;
  providerId: string;
  name: string;
  figBytes: Uint8Array;
  /** Empty bytes delete the thumbnail. */
  thumbBytes?: Uint8Array;
  updatedAt?: string;
  revision?: number;
  syncStatus?: SyncStatus;
}

export interface ListingEntry {
  id: string;
  providerId: string;
  name: string;
  updatedAt: string;
}

export interface MirrorOptions {
  /** The signed-in account, which owns new records. */
  accountId?: () => string | null;
  now?: () => Date;
  warn?: (message: string, error?: unknown) => void;
  /** Keep everything in memory (the demo mode). */
  memoryOnly?: boolean;
}

const toBytes = (v: unknown): Uint8Array | null => (v instanceof Uint8Array ? v : v instanceof ArrayBuffer ? new Uint8Array(v) : null);

export class Mirror {
  private kv: Promise<Kv> | undefined;
  private readonly serial = new Serial();
  private readonly accountId: () => string | null;
  private readonly now: () => Date;
  private readonly warn: (message: string, error?: unknown) => void;

  constructor(private readonly options: MirrorOptions = {}) {
    this.accountId = options.accountId ?? (() => null);
    this.now = options.now ?? (() => new Date());
    this.warn = options.warn ?? ((m, e) => console.warn(m, e));
  }

  private open(): Promise<Kv> {
    if (!this.kv) {
      this.kv = this.options.memoryOnly
        ? Promise.resolve(memoryKv(STORES))
        : openIndexedKv({ name: LOCAL_DB, version: 1, stores: STORES }).catch((e) => {
            this.warn("[Storage] IndexedDB local store unavailable, using memory:", e);
            return memoryKv(STORES);
          });
    }
    return this.kv;
  }

  /** Whether the mirror ended up in memory. */
  async backendKind(): Promise<Kv["kind"]> {
    return (await this.open()).kind;
  }

  private run<T>(stores: string[], mode: "readonly" | "readwrite", work: (tx: KvTx) => Promise<T>): Promise<T> {
    return this.serial.run(async () => (await this.open()).run(stores, mode, work));
  }

  async listMetas(includeTombstoned = false): Promise<MirrorRecord[]> {
    const all = await this.run(["meta"], "readonly", (tx) => tx.getAll<MirrorRecord>("meta"));
    return all.filter((r) => includeTombstoned || !r.tombstoned).sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0));
  }

  async getMeta(id: string): Promise<MirrorRecord | null> {
    return (await this.run(["meta"], "readonly", (tx) => tx.get<MirrorRecord>("meta", id))) ?? null;
  }

  async readFig(id: string): Promise<Uint8Array | null> {
    return toBytes(await this.run(["fig"], "readonly", (tx) => tx.get("fig", id)));
  }

  async readThumb(id: string): Promise<Uint8Array | null> {
    return toBytes(await this.run(["thumb"], "readonly", (tx) => tx.get("thumb", id)));
  }

  private async write(tx: KvTx, input: CanvasWrite, old: MirrorRecord | undefined): Promise<MirrorRecord> {
    const now = this.now().toISOString();
    const status = input.syncStatus ?? "pending";
    await tx.put("fig", input.figBytes, input.id);
    let hasThumb = old?.hasThumb ?? false;
    let thumbUpdatedAt = old?.thumbUpdatedAt ?? null;
    if (input.thumbBytes !== undefined) {
      if (input.thumbBytes.byteLength === 0) {
        await tx.delete("thumb", input.id);
        hasThumb = false;
        thumbUpdatedAt = null;
      } else {
        await tx.put("thumb", input.thumbBytes, input.id);
        hasThumb = true;
        thumbUpdatedAt = now;
      }
    }
    const record: MirrorRecord = {
      id: input.id,
      providerId: input.providerId,
      ownerId: old ? old.ownerId : this.accountId(),
      name: input.name,
      updatedAt: input.updatedAt ?? now,
      revision: input.revision ?? (old ? old.revision + 1 : 1),
      syncStatus: status,
      lastSyncedAt: old?.lastSyncedAt ?? null,
      lastSyncError: status === "synced" ? null : (old?.lastSyncError ?? null),
      tombstoned: old?.tombstoned ?? false,
      hasFig: true,
      hasThumb,
      thumbUpdatedAt,
      figSize: input.figBytes.byteLength,
      lastOpenedAt: old?.lastOpenedAt ?? null,
    };
    await tx.put("meta", record);
    return record;
  }

  /** Writes the bytes and the record together. */
  writeCanvas(input: CanvasWrite): Promise<MirrorRecord> {
    return this.run(["meta", "fig", "thumb"], "readwrite", async (tx) => this.write(tx, input, await tx.get<MirrorRecord>("meta", input.id)));
  }

  /** The same, only when the stored revision (or null for none) is the expected one; else null. */
  writeCanvasIfUnchanged(input: CanvasWrite, expectedRevision: number | null): Promise<MirrorRecord | null> {
    return this.run(["meta", "fig", "thumb"], "readwrite", async (tx) => {
      const old = await tx.get<MirrorRecord>("meta", input.id);
      if ((old?.revision ?? null) !== expectedRevision) return null;
      return this.write(tx, input, old);
    });
  }

  /** Adds a record for a design known only from a provider's listing; an existing record wins. */
  upsertIndexMeta(entry: ListingEntry): Promise<MirrorRecord> {
    return this.run(["meta"], "readwrite", async (tx) => {
      const old = await tx.get<MirrorRecord>("meta", entry.id);
      if (old) return old;
      const record = this.indexRecord(entry);
      await tx.put("meta", record);
      return record;
    });
  }

  /** `upsertIndexMeta` for a whole listing's new designs, in one transaction that reads the records once. */
  upsertIndexMetas(entries: readonly ListingEntry[]): Promise<MirrorRecord[]> {
    if (entries.length === 0) return Promise.resolve([]);
    return this.run(["meta"], "readwrite", async (tx) => {
      const known = new Map((await tx.getAll<MirrorRecord>("meta")).map((r) => [r.id, r]));
      const added: MirrorRecord[] = [];
      const records = entries.map((entry) => {
        let record = known.get(entry.id);
        if (!record) {
          record = this.indexRecord(entry);
          known.set(record.id, record);
          added.push(record);
        }
        return record;
      });
      await Promise.all(added.map((r) => tx.put("meta", r)));
      return records;
    });
  }

  private indexRecord(entry: ListingEntry): MirrorRecord {
    return {
      id: entry.id,
      providerId: entry.providerId,
      ownerId: this.accountId(),
      name: entry.name,
      updatedAt: entry.updatedAt,
      revision: 0,
      syncStatus: "synced",
      lastSyncedAt: entry.updatedAt,
      lastSyncError: null,
      tombstoned: false,
      hasFig: false,
      hasThumb: false,
      thumbUpdatedAt: null,
      figSize: 0,
      lastOpenedAt: null,
    };
  }

  /** Stores a thumbnail of a mirrored design; false when there is no record. */
  writeThumb(id: string, bytes: Uint8Array, at: string = this.now().toISOString()): Promise<boolean> {
    return this.run(["meta", "thumb"], "readwrite", async (tx) => {
      const old = await tx.get<MirrorRecord>("meta", id);
      if (!old) return false;
      await tx.put("thumb", bytes, id);
      await tx.put("meta", { ...old, hasThumb: true, thumbUpdatedAt: at });
      return true;
    });
  }

  updateMeta(id: string, patch: Partial<Omit<MirrorRecord, "id">>, options: { expectedRevision?: number } = {}): Promise<MirrorRecord | null> {
    return this.run(["meta"], "readwrite", async (tx) => {
      const old = await tx.get<MirrorRecord>("meta", id);
      if (!old || (options.expectedRevision !== undefined && old.revision !== options.expectedRevision)) return null;
      const next = { ...old, ...patch, id };
      await tx.put("meta", next);
      return next;
    });
  }

  tombstone(id: string): Promise<MirrorRecord | null> {
    return this.updateMeta(id, { tombstoned: true, syncStatus: "pending", updatedAt: this.now().toISOString() });
  }

  /** Drops the bytes of a synced design at that revision, keeping its record. */
  clearFig(id: string, revision: number): Promise<boolean> {
    return this.run(["meta", "fig"], "readwrite", async (tx) => {
      const old = await tx.get<MirrorRecord>("meta", id);
      if (!old || old.syncStatus !== "synced" || old.tombstoned || old.revision !== revision) return false;
      await tx.delete("fig", id);
      await tx.put("meta", { ...old, hasFig: false, figSize: 0 });
      return true;
    });
  }

  remove(id: string): Promise<void> {
    return this.run(["meta", "fig", "thumb"], "readwrite", async (tx) => {
      await tx.delete("meta", id);
      await tx.delete("fig", id);
      await tx.delete("thumb", id);
    });
  }

  /** Removes a record at that revision that is synced or tombstoned. */
  purge(id: string, revision: number): Promise<boolean> {
    return this.run(["meta", "fig", "thumb"], "readwrite", async (tx) => {
      const old = await tx.get<MirrorRecord>("meta", id);
      if (!old || old.revision !== revision || !(old.syncStatus === "synced" || old.tombstoned)) return false;
      await tx.delete("meta", id);
      await tx.delete("fig", id);
      await tx.delete("thumb", id);
      return true;
    });
  }

  clearAll(): Promise<void> {
    return this.run(["meta", "fig", "thumb"], "readwrite", async (tx) => {
      await tx.clear("meta");
      await tx.clear("fig");
      await tx.clear("thumb");
    });
  }

  /** Gives every record owned by `from` to `to` (a guest account merged into a real one). */
  reassignOwner(from: string, to: string): Promise<number> {
    return this.run(["meta"], "readwrite", async (tx) => {
      let n = 0;
      for (const r of await tx.getAll<MirrorRecord>("meta")) {
        if (r.ownerId !== from) continue;
        await tx.put("meta", { ...r, ownerId: to });
        n++;
      }
      return n;
    });
  }
}

export type PreviewState = "missing" | "current" | "stale";

/** Whether a mirrored design's thumbnail shows its latest content. */
export function previewState(record: MirrorRecord): PreviewState {
  if (!record.hasThumb || !record.thumbUpdatedAt) return "missing";
  return record.thumbUpdatedAt >= record.updatedAt ? "current" : "stale";
}

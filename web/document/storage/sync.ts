// The sync engine: works the outbox in the background, one job at a time, with
// retries, back-off and parking, and tells the page how far it got.

import type { MirrorRecord } from "./mirror";
import { Mirror } from "./mirror";
import type { JobType, OutboxJob } from "./outbox";
import { nextSyncWakeDelay, Outbox, PARKED } from "./outbox";
import type { ProviderRegistry } from "./providers";
import { isFinalStorageError, preferredProvider } from "./providers";
import { StorageEvents } from "./events";

export type SyncStateName = "idle" | "syncing" | "offline" | "error";

export interface SyncState {
  state: SyncStateName;
  detail: string | null;
  pending: number;
}

/** The record of a design belongs to an account other than the signed-in one. */
export class StorageSyncBlockedError extends Error {
  override readonly name = "StorageSyncBlockedError";
}

export const CACHE_BUDGET_BYTES = 524_288_000;
const MAX_ATTEMPTS = 8;
const STEP_GAP_MS = 50;
const AFTER_FINAL_MS = 1000;
const OFFLINE_RETRY_MS = 5000;
const PUMP_RETRY_MS = 5000;
const MIN_WAKE_MS = 250;
const STEPS_PER_PUMP = 3;

export interface Account {
  /** The signed-in account, or null. */
  id(): string | null;
  /** Guest accounts merged into the signed-in one. */
  mergedGuests(): readonly string[];
}

export interface SyncEngineOptions {
  mirror: Mirror;
  outbox: Outbox;
  providers: ProviderRegistry;
  events?: StorageEvents;
  account?: Account;
  preferred?: () => string;
  online?: () => boolean;
  /** Where "online" and "offline" are announced; the window in a browser. */
  connectivity?: Pick<EventTarget, "addEventListener">;
  now?: () => number;
  random?: () => number;
  warn?: (message: string, ...details: unknown[]) => void;
  log?: (message: string) => void;
  cacheBudget?: number;
}

/** The retry delay after a job's `attempts`-th failure, before the random extra. */
export function backoffMs(attempts: number): number {
  return Math.min(60_000, 1500 * 2 ** (attempts - 1));
}

export class SyncEngine {
  readonly mirror: Mirror;
  readonly outbox: Outbox;
  readonly providers: ProviderRegistry;
  readonly events: StorageEvents;
  private readonly o: SyncEngineOptions;
  private current: SyncState = { state: "idle", detail: null, pending: 0 };
  private readonly stateListeners = new Set<(s: SyncState) => void>();
  private readonly progress = new Map<string, number>();
  private readonly progressListeners = new Set<(id: string, value: number | null) => void>();
  private again = false;
  private timer: ReturnType<typeof setTimeout> | undefined;
  private listening = false;
  private parkedDetail: string | null = null;

  constructor(options: SyncEngineOptions) {
    this.o = options;
    this.mirror = options.mirror;
    this.outbox = options.outbox;
    this.providers = options.providers;
    this.events = options.events ?? new StorageEvents();
  }

  private now(): number {
    return this.o.now?.() ?? Date.now();
  }
  private online(): boolean {
    return this.o.online?.() ?? (typeof navigator === "undefined" || navigator.onLine !== false);
  }
  private preferred(): string {
    return this.o.preferred?.() ?? preferredProvider(this.providers);
  }
  private warn(message: string, ...details: unknown[]): void {
    (this.o.warn ?? ((m, ...d) => console.warn(m, ...d)))(message, ...details);
  }

  // Observable state -------------------------------------------------------

  state(): SyncState {
    return this.current;
  }

  subscribe(listener: (s: SyncState) => void): () => void {
    this.stateListeners.add(listener);
    return () => this.stateListeners.delete(listener);
  }

  private set(patch: Partial<SyncState>): void {
    const next = { ...this.current, ...patch };
    if (next.state === this.current.state && next.detail === this.current.detail && next.pending === this.current.pending) return;
    this.current = next;
    for (const l of [...this.stateListeners]) l(next);
  }

  /** The upload progress of a design from 0 to 1 while an upload runs, else null. */
  uploadProgress(id: string): number | null {
    return this.progress.get(id) ?? null;
  }

  subscribeProgress(listener: (id: string, value: number | null) => void): () => void {
    this.progressListeners.add(listener);
    return () => this.progressListeners.delete(listener);
  }

  private setProgress(id: string, value: number | null): void {
    if (value === null) this.progress.delete(id);
    else this.progress.set(id, value);
    for (const l of [...this.progressListeners]) l(id, value);
  }

  // Queueing ---------------------------------------------------------------

  private async enqueue(canvasId: string, type: JobType, revision: number): Promise<OutboxJob> {
    const job = await this.outbox.add({ canvasId, type, revision }, this.now());
    this.kickSyncEngine();
    return job;
  }

  enqueuePutCanvas(id: string, revision: number): Promise<OutboxJob> {
    return this.enqueue(id, "putCanvas", revision);
  }
  enqueuePutThumb(id: string, revision: number): Promise<OutboxJob> {
    return this.enqueue(id, "putThumb", revision);
  }
  enqueueDeleteCanvas(id: string): Promise<OutboxJob> {
    return this.enqueue(id, "deleteCanvas", 0);
  }

  /** Saves a design to the mirror and queues its upload. */
  async writeAndQueue(input: { providerId: string; canvasId: string; name: string; figBytes: Uint8Array; thumbBytes?: Uint8Array }): Promise<{ revision: number }> {
    const record = await this.mirror.writeCanvas({
      id: input.canvasId,
      providerId: input.providerId,
      name: input.name,
      figBytes: input.figBytes,
      thumbBytes: input.thumbBytes,
      syncStatus: "pending",
    });
    await this.outbox.add({ canvasId: input.canvasId, type: "putCanvas", revision: record.revision }, this.now());
    if (input.thumbBytes && input.thumbBytes.byteLength > 0) {
      await this.outbox.add({ canvasId: input.canvasId, type: "putThumb", revision: record.revision }, this.now());
    }
    this.events.emit({ providerId: input.providerId, documentId: input.canvasId, kind: "changed" });
    this.kickSyncEngine();
    return { revision: record.revision };
  }

  async resumeStorageSync(): Promise<void> {
    await this.outbox.resumeAll(this.now());
    this.parkedDetail = null;
    this.set({ state: "syncing", detail: null });
    this.kickSyncEngine();
  }

  async clearStorageLocalMirror(): Promise<void> {
    this.clearTimer();
    await this.mirror.clearAll();
    await this.outbox.clear();
    this.parkedDetail = null;
    this.set({ state: "idle", detail: null, pending: 0 });
  }

  /** The signed-in account or the preferred provider changed. */
  accountChanged(): void {
    this.providers.reset();
    this.kickSyncEngine();
    this.events.emit({ providerId: this.preferred(), kind: "changed" });
  }

  /** A guest account was merged into the signed-in one: its designs change hands. */
  async guestMerged(guestId: string, accountId: string): Promise<void> {
    await this.mirror.reassignOwner(guestId, accountId);
    this.accountChanged();
  }

  // The pump ---------------------------------------------------------------

  private clearTimer(): void {
    if (this.timer !== undefined) clearTimeout(this.timer);
    this.timer = undefined;
  }

  private schedule(delay: number): void {
    this.clearTimer();
    this.timer = setTimeout(() => {
      this.timer = undefined;
      void this.pump();
    }, delay);
  }

  kickSyncEngine(): void {
    void this.pump();
  }

  private active: Promise<void> | null = null;

  /** Runs up to three steps while the job count keeps falling; never twice at once. */
  pump(): Promise<void> {
    this.listen();
    if (this.active) {
      this.again = true;
      return this.active;
    }
    this.active = this.pumpSteps().finally(() => {
      this.active = null;
    });
    return this.active;
  }

  /** Resolves once no pump is running. */
  async whenIdle(): Promise<void> {
    while (this.active) await this.active;
  }

  private async pumpSteps(): Promise<void> {
    this.clearTimer();
    let next: number | null = null;
    do {
      this.again = false;
      try {
        let before = Infinity;
        for (let i = 0; i < STEPS_PER_PUMP; i++) {
          const result = await this.step();
          next = result.next;
          if (result.count === 0 || result.count >= before || result.next === null || result.next > STEP_GAP_MS) break;
          before = result.count;
        }
      } catch (e) {
        this.warn("[Storage sync] pump failed:", e);
        next = PUMP_RETRY_MS;
      }
    } while (this.again);
    if (next !== null) this.schedule(next);
  }

  private listen(): void {
    if (this.listening) return;
    this.listening = true;
    const target = this.o.connectivity ?? (typeof window === "undefined" ? undefined : window);
    target?.addEventListener("online", () => {
      this.set({ state: "syncing" });
      void this.pump();
    });
    target?.addEventListener("offline", () => this.set({ state: "offline" }));
  }

  /** One step: the first due job is run; the answer says when the next step should run. */
  async step(): Promise<{ count: number; next: number | null }> {
    const jobs = await this.outbox.list();
    this.set({ pending: jobs.length });
    if (jobs.length === 0) {
      if (this.online()) this.set({ state: "idle", detail: null });
      return { count: 0, next: null };
    }
    if (!this.online()) {
      this.set({ state: "offline", detail: null });
      return { count: jobs.length, next: OFFLINE_RETRY_MS };
    }
    const now = this.now();
    const job = jobs.find((j) => j.nextAttemptAt <= now);
    if (!job) {
      // Only parked or waiting jobs: a parked one keeps its error in view.
      if (this.parkedDetail !== null && jobs.every((j) => j.nextAttemptAt >= PARKED)) this.set({ state: "error", detail: this.parkedDetail });
      else this.set({ state: "syncing" });
      return { count: jobs.length, next: nextSyncWakeDelay(jobs, now) };
    }
    this.set({ state: "syncing", detail: null });
    try {
      await this.run(job);
      await this.outbox.remove(job.id);
      const left = jobs.length - 1;
      this.set({ pending: left });
      if (left === 0) {
        this.set({ state: "idle", detail: null });
        return { count: 0, next: null };
      }
      return { count: left, next: STEP_GAP_MS };
    } catch (e) {
      return { count: jobs.length, next: await this.failed(job, e, jobs) };
    }
  }

  private async failed(job: OutboxJob, error: unknown, jobs: OutboxJob[]): Promise<number | null> {
    const message = error instanceof Error ? error.message : String(error);
    this.warn("[Storage sync] job failed:", job.type, job.id, error);
    const attempts = job.attempts + 1;
    const others = jobs.filter((j) => j.id !== job.id);
    if (error instanceof StorageSyncBlockedError) {
      await this.outbox.put({ ...job, attempts, nextAttemptAt: PARKED });
      this.parkedDetail = message;
      this.set({ state: "error", detail: message });
      return nextSyncWakeDelay(others, this.now());
    }
    if (isFinalStorageError(error) || attempts >= MAX_ATTEMPTS) {
      if (job.type === "putThumb") {
        await this.outbox.remove(job.id);
        await this.mirror.updateMeta(job.canvasId, { lastSyncError: message });
        this.set({ pending: others.length });
        return others.length > 0 ? AFTER_FINAL_MS : null;
      }
      await this.outbox.put({ ...job, attempts, nextAttemptAt: PARKED });
      await this.mirror.updateMeta(job.canvasId, { syncStatus: "error", lastSyncError: message });
      const detail = message.slice(0, 120);
      this.parkedDetail = detail;
      this.set({ state: "error", detail });
      return nextSyncWakeDelay(others, this.now());
    }
    const delay = backoffMs(attempts) * (1 + (this.o.random?.() ?? Math.random()) * 0.2);
    const retried = { ...job, attempts, nextAttemptAt: this.now() + delay };
    await this.outbox.put(retried);
    if (job.type !== "putThumb") await this.mirror.updateMeta(job.canvasId, { syncStatus: "pending", lastSyncError: message });
    return nextSyncWakeDelay([...others, retried], this.now());
  }

  private ownedElsewhere(record: MirrorRecord | null): boolean {
    if (!record || record.ownerId === null) return false;
    const account = this.o.account;
    const me = account?.id() ?? null;
    return record.ownerId !== me && !(account?.mergedGuests() ?? []).includes(record.ownerId);
  }

  private async run(job: OutboxJob): Promise<void> {
    const record = await this.mirror.getMeta(job.canvasId);
    const providerId = record?.providerId ?? this.preferred();
    if (this.ownedElsewhere(record)) throw new StorageSyncBlockedError("Signed in to another account");
    const adapter = this.providers.adapter(providerId);
    if (job.type === "deleteCanvas") {
      await adapter.deleteDocument(job.canvasId);
      await this.mirror.updateMeta(job.canvasId, { syncStatus: "synced", lastSyncedAt: new Date(this.now()).toISOString(), lastSyncError: null });
      return;
    }
    if (job.type === "putThumb") {
      if (!adapter.putThumbnail) return;
      const thumb = await this.mirror.readThumb(job.canvasId);
      if (thumb) await adapter.putThumbnail(job.canvasId, thumb);
      return;
    }
    if (!record || record.tombstoned || record.revision > job.revision || !record.hasFig) return;
    const bytes = await this.mirror.readFig(job.canvasId);
    if (!bytes) throw new Error("Local document missing for sync");
    this.setProgress(job.canvasId, 0);
    try {
      await adapter.putDocument(job.canvasId, bytes, { name: record.name, updatedAt: record.updatedAt }, (p) =>
        this.setProgress(job.canvasId, p.totalBytes > 0 ? Math.min(1, p.transferredBytes / p.totalBytes) : 0),
      );
    } finally {
      this.setProgress(job.canvasId, null);
    }
    const after = await this.mirror.getMeta(job.canvasId);
    if (!after || after.revision !== job.revision || after.tombstoned) return;
    if (after.name !== record.name && adapter.renameDocument) await adapter.renameDocument(job.canvasId, after.name);
    await this.mirror.updateMeta(
      job.canvasId,
      { syncStatus: "synced", lastSyncedAt: new Date(this.now()).toISOString(), lastSyncError: null },
      { expectedRevision: job.revision },
    );
    await this.applyCacheBudget(job.canvasId);
    this.events.emit({ providerId, documentId: job.canvasId, kind: "synced" });
  }

  /** Drops the bytes of synced designs, least recently used first, while the mirror holds more than the budget. */
  async applyCacheBudget(justUploaded: string): Promise<number> {
    const budget = this.o.cacheBudget ?? CACHE_BUDGET_BYTES;
    const records = await this.mirror.listMetas(true);
    let total = records.reduce((sum, r) => sum + (r.hasFig ? r.figSize : 0), 0);
    if (total <= budget) return 0;
    const used = (r: MirrorRecord) => r.lastOpenedAt ?? r.lastSyncedAt ?? r.updatedAt;
    const candidates = records
      .filter((r) => r.hasFig && r.syncStatus === "synced" && !r.tombstoned && r.id !== justUploaded)
      .sort((a, b) => (used(a) < used(b) ? -1 : used(a) > used(b) ? 1 : 0));
    let evicted = 0;
    for (const r of candidates) {
      if (total <= budget) break;
      if (await this.mirror.clearFig(r.id, r.revision)) {
        total -= r.figSize;
        evicted++;
      }
    }
    if (evicted > 0) (this.o.log ?? ((m) => console.info(m)))(`[Storage] Evicted ${evicted} cached fig(s) to fit cache budget`);
    return evicted;
  }
}

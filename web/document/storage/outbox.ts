// The persistent queue of uploads and deletions waiting for a storage provider.

import type { Kv, KvTx, StoreSpec } from "./kv";
import { memoryKv, openIndexedKv, Serial } from "./kv";

export const OUTBOX_DB = "plovik-cloud-outbox";
const STORES: StoreSpec[] = [{ name: "jobs", keyPath: "id" }];

/** A job's `nextAttemptAt` that parks it until sync is resumed. */
export const PARKED = Number.MAX_SAFE_INTEGER;

export type JobType = "putCanvas" | "putThumb" | "deleteCanvas";

export interface OutboxJob {
  id: string;
  canvasId: string;
  type: JobType;
  /** 0 for deletions. */
  revision: number;
  createdAt: number;
  attempts: number;
  nextAttemptAt: number;
}

function jobId(): string {
  const bytes = new Uint8Array(8);
  crypto.getRandomValues(bytes);
  return [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
}

/** Whether a new job makes an older one of the same design unnecessary. */
function replaces(next: Pick<OutboxJob, "canvasId" | "type" | "revision">, old: OutboxJob): boolean {
  if (old.canvasId !== next.canvasId) return false;
  if (next.type === "putCanvas" && old.type === "putCanvas") return old.revision < next.revision;
  return old.type === next.type && next.type !== "putCanvas";
}

export interface OutboxOptions {
  warn?: (message: string, error?: unknown) => void;
  memoryOnly?: boolean;
}

export class Outbox {
  private kv: Promise<Kv> | undefined;
  private readonly serial = new Serial();

  constructor(private readonly options: OutboxOptions = {}) {}

  private open(): Promise<Kv> {
    if (!this.kv) {
      this.kv = this.options.memoryOnly
        ? Promise.resolve(memoryKv(STORES))
        : openIndexedKv({ name: OUTBOX_DB, version: 1, stores: STORES }).catch((e) => {
            (this.options.warn ?? ((m, x) => console.warn(m, x)))("[Storage] IndexedDB outbox unavailable, using memory:", e);
            return memoryKv(STORES);
          });
    }
    return this.kv;
  }

  private run<T>(work: (tx: KvTx) => Promise<T>): Promise<T> {
    return this.serial.run(async () => (await this.open()).run(["jobs"], "readwrite", work));
  }

  /** Every job, in the order they run. */
  list(): Promise<OutboxJob[]> {
    return this.run(async (tx) => (await tx.getAll<OutboxJob>("jobs")).sort((a, b) => a.createdAt - b.createdAt));
  }

  /** Adds a job, first removing the ones it makes unnecessary. */
  add(job: Pick<OutboxJob, "canvasId" | "type" | "revision">, now: number): Promise<OutboxJob> {
    return this.run(async (tx) => {
      let latest = -Infinity;
      for (const old of await tx.getAll<OutboxJob>("jobs")) {
        latest = Math.max(latest, old.createdAt);
        if (replaces(job, old)) await tx.delete("jobs", old.id);
      }
      // Jobs run in creation order, so two added in the same millisecond must not tie.
      const createdAt = Math.max(now, latest + 1);
      const full: OutboxJob = { ...job, id: jobId(), createdAt, attempts: 0, nextAttemptAt: now };
      await tx.put("jobs", full);
      return full;
    });
  }

  put(job: OutboxJob): Promise<void> {
    return this.run((tx) => tx.put("jobs", job));
  }

  remove(id: string): Promise<void> {
    return this.run((tx) => tx.delete("jobs", id));
  }

  /** Makes every job due at `now`, parked ones too. */
  resumeAll(now: number): Promise<void> {
    return this.run(async (tx) => {
      for (const job of await tx.getAll<OutboxJob>("jobs")) await tx.put("jobs", { ...job, nextAttemptAt: now });
    });
  }

  clear(): Promise<void> {
    return this.run((tx) => tx.clear("jobs"));
  }
}

/** How long until the next job is due (at least 250 ms), or null with no jobs or only parked ones. */
export function nextSyncWakeDelay(jobs: readonly OutboxJob[], now: number): number | null {
  let earliest = PARKED;
  for (const j of jobs) earliest = Math.min(earliest, j.nextAttemptAt);
  if (earliest >= PARKED) return null;
  return Math.max(250, earliest - now);
}

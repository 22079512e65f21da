// Drawing the missing and stale thumbnails of the home screen, one design after
// another in the background.

import type { DesignDocument } from "../model";
import { detectDesign, readDesign } from "../page";
import type { MirrorRecord } from "./mirror";
import { previewState } from "./mirror";
import type { SyncEngine } from "./sync";
import { NO_CANVAS, storeThumbnail } from "./thumbnails";

export const REFRESH_TEXTS = {
  webPage: "This file is a web page, not a design.",
  title: (names: string[]) => (names.length === 1 ? `Thumbnail for ${names[0]}` : `Thumbnails for ${names.length} designs`),
  failedOne: "Plovik could not draw this design.",
  failedAll: "Plovik could not draw any of these designs.",
  done: (made: number, failed: number) =>
    made === 1 && failed === 0 ? "Made the thumbnail" : failed === 0 ? `Made ${made} thumbnails` : `Made ${made} thumbnails. ${failed} could not be drawn.`,
} as const;

export interface RefreshDeps {
  engine: SyncEngine;
  /** Draws the thumbnail of a document (720 × 400 bytes). */
  draw(doc: DesignDocument): Promise<Uint8Array>;
  /** Imports bytes that are not a design page: ".pen" when they begin with "{", else ".fig". */
  importOther?(bytes: Uint8Array, kind: ".pen" | ".fig"): Promise<DesignDocument>;
  preferred(): string;
  /** Where a design that could not be drawn is noted ("Could not make the thumbnail of {id}:"). */
  log?(message: string, error: unknown): void;
  /** Waits for a quiet moment before each drawing of the background queue. */
  idle?(): Promise<void>;
}

const decoder = new TextDecoder();

/** The document behind stored bytes: a design page read directly, other formats through their importer. */
export async function documentOfBytes(bytes: Uint8Array, importOther?: RefreshDeps["importOther"]): Promise<DesignDocument> {
  const text = decoder.decode(bytes);
  const head = text.trimStart().slice(0, 200).toLowerCase();
  if (head.startsWith("<")) {
    if (detectDesign(text).kind !== "design") throw new Error(REFRESH_TEXTS.webPage);
    return readDesign(text).doc;
  }
  const kind = head.startsWith("{") ? ".pen" : ".fig";
  if (!importOther) throw new Error(`Plovik cannot read ${kind} files yet.`);
  return importOther(bytes, kind);
}

/** Whether a drawing failed because this window cannot draw at all, so that no other design can be drawn either. */
export const cannotDrawHere = (error: unknown): boolean => error instanceof Error && error.message === NO_CANVAS;

export class ThumbnailRefresher {
  private readonly tried = new Set<string>();
  private running: Promise<number> | null = null;
  /** Set once a drawing found that this window cannot draw: the queue draws nothing more. */
  private unable = false;

  constructor(private readonly deps: RefreshDeps) {}

  private key(r: MirrorRecord): string {
    return `${r.id}\u0000${r.revision}\u0000${r.updatedAt}`;
  }

  /** The designs of the provider (the preferred one unless given) whose preview should be drawn now. */
  async due(providerId: string = this.deps.preferred()): Promise<MirrorRecord[]> {
    return (await this.missing(providerId)).filter((r) => !this.tried.has(this.key(r)));
  }

  /**
   * The provider's designs whose preview is missing or stale; unless `queuedToo`, only those that
   * wait for no upload or deletion.
   */
  async missing(providerId: string = this.deps.preferred(), queuedToo = false): Promise<MirrorRecord[]> {
    const jobs = new Set(queuedToo ? [] : (await this.deps.engine.outbox.list()).map((j) => j.canvasId));
    return (await this.deps.engine.mirror.listMetas()).filter((r) => r.providerId === providerId && previewState(r) !== "current" && !jobs.has(r.id));
  }

  private note(r: MirrorRecord, error: unknown): void {
    const message = `Could not make the thumbnail of ${r.id}:`;
    if (this.deps.log) this.deps.log(message, error);
    else console.warn(`[Home] ${message}`, error);
  }

  private async bytesOf(r: MirrorRecord): Promise<Uint8Array> {
    const mirror = this.deps.engine.mirror;
    if (r.syncStatus !== "synced" && r.hasFig) {
      const local = await mirror.readFig(r.id);
      if (local) return local;
    }
    try {
      return await this.deps.engine.providers.adapter(r.providerId).getDocument(r.id);
    } catch (e) {
      const local = await mirror.readFig(r.id);
      if (local) return local;
      throw e;
    }
  }

  /** Draws one design's thumbnail and stores it. */
  async drawOne(r: MirrorRecord): Promise<void> {
    this.tried.add(this.key(r));
    const doc = await documentOfBytes(await this.bytesOf(r), this.deps.importOther);
    await storeThumbnail(this.deps.engine, r.providerId, r.id, await this.deps.draw(doc));
  }

  /**
   * Works the queue in the background, over the designs `shown` names when given; stops when the
   * preferred provider changes. Answers how many were made.
   */
  refresh(shown?: ReadonlySet<string>): Promise<number> {
    if (this.running) return this.running;
    this.running = (async () => {
      const provider = this.deps.preferred();
      let made = 0;
      if (this.unable) return made;
      for (const r of await this.due(provider)) {
        if (shown && !shown.has(r.id)) continue;
        await this.deps.idle?.();
        if (this.deps.preferred() !== provider) break;
        // A design drawn, saved or deleted meanwhile is left to what changed it.
        const now = await this.deps.engine.mirror.getMeta(r.id);
        if (!now || now.tombstoned || previewState(now) === "current" || this.tried.has(this.key(now))) continue;
        if ((await this.deps.engine.outbox.list()).some((j) => j.canvasId === r.id)) continue;
        try {
          await this.drawOne(now);
          made++;
        } catch (e) {
          this.note(now, e);
          if (cannotDrawHere(e)) {
            this.unable = true;
            break;
          }
        }
      }
      return made;
    })().finally(() => {
      this.running = null;
    });
    return this.running;
  }

  /** The same drawing as a visible job: its title, one step per design, and the closing line. */
  async runJob(records: MirrorRecord[], step: (done: number, total: number) => void = () => undefined): Promise<{ title: string; ok: boolean; message: string }> {
    const title = REFRESH_TEXTS.title(records.map((r) => r.name));
    let made = 0;
    let failed = 0;
    for (const r of records) {
      try {
        await this.drawOne(r);
        made++;
      } catch (e) {
        failed++;
        this.note(r, e);
      }
      step(made + failed, records.length);
    }
    if (made === 0 && failed > 0) return { title, ok: false, message: records.length === 1 ? REFRESH_TEXTS.failedOne : REFRESH_TEXTS.failedAll };
    return { title, ok: true, message: REFRESH_TEXTS.done(made, failed) };
  }
}

// Saving a design tab back to its place: its storage provider, its file, a download,
// or a place the user picks. Saves of one tab run one after another.

import type { DesignDocument } from "../model";
import type { DocumentStore } from "../store";
import type { History } from "../history";
import type { SyncEngine } from "../storage";
import type { SavedBase } from "./update";
import { designName, suggestedFileName, type Location } from "./read";

export type SaveResult = "saved" | "downloaded" | "cancelled";

export interface SaveSession {
  store: DocumentStore;
  history: History;
  base: SavedBase;
  storage: { providerId: string; documentId: string } | null;
  location: Location | null;
  status: { saving: boolean; lastSavedVersion: number | null };
}

export interface SaveDeps {
  /** The design page of a document (assets settled). */
  print(doc: DesignDocument): Promise<string>;
  engine?: SyncEngine;
  writeFile?(path: string, html: string): Promise<void>;
  /** A save dialog on the suggested name; null when dismissed. */
  pickSavePath?(suggestedName: string): Promise<string | null>;
  /** Whether this browser has no save picker and downloads instead. */
  download?(fileName: string, html: string): Promise<void>;
  /** A plain save to a provider is noted in the recent list. */
  noteRecent?(session: SaveSession): void;
  /** Redraws and stores the thumbnail after a plain save. */
  redrawThumbnail?(session: SaveSession): void;
  /** Keeps a local version of a save that changed the saved page. */
  keepSaveVersion?(html: string): Promise<unknown>;
}

/** Runs the saves of one tab one after another; a failed save does not stop the next one. */
export class SaveQueue {
  private tail: Promise<unknown> = Promise.resolve();

  run(task: () => Promise<SaveResult>): Promise<SaveResult> {
    const next = this.tail.then(task, task);
    this.tail = next.catch(() => "cancelled");
    return next;
  }
}

const hasPlace = (s: SaveSession) => s.storage !== null || s.location !== null;

async function saveOnce(session: SaveSession, as: boolean, deps: SaveDeps): Promise<SaveResult> {
  if (!as && session.base.saved && session.history.isSaved() && hasPlace(session)) return "saved";
  session.status.saving = true;
  try {
    const version = session.store.version();
    const doc = session.store.document();
    const savedBefore = session.base.saved ? session.base.html : null;
    const html = await deps.print(doc);
    const name = designName(session.location, doc.head.title);
    let result: SaveResult;
    if (!as && session.storage) {
      if (!deps.engine) throw new Error("Storage is not available in this window.");
      await deps.engine.writeAndQueue({ providerId: session.storage.providerId, canvasId: session.storage.documentId, name, figBytes: new TextEncoder().encode(html) });
      deps.noteRecent?.(session);
      result = "saved";
    } else if (!as && session.location?.kind === "path") {
      const before = session.base.html;
      session.base = { ...session.base, html };
      try {
        await deps.writeFile!(session.location.path, html);
      } catch (e) {
        session.base = { ...session.base, html: before };
        throw e;
      }
      result = "saved";
    } else if (!session.location && !deps.pickSavePath && deps.download) {
      await deps.download(suggestedFileName(name), html);
      result = "downloaded";
    } else {
      const path = await deps.pickSavePath?.(suggestedFileName(name));
      if (!path) return "cancelled";
      await deps.writeFile!(path, html);
      session.location = { kind: "path", path };
      session.storage = null;
      result = "saved";
    }
    const changedPage = html !== savedBefore;
    session.base = { html, doc, saved: true };
    if (changedPage) await deps.keepSaveVersion?.(html);
    if (result === "saved" && !as) deps.redrawThumbnail?.(session);
    // Edits made while the page was written are not in the saved file.
    if (session.store.version() === version) session.history.markSaved();
    session.status.lastSavedVersion = version;
    return result;
  } finally {
    session.status.saving = false;
  }
}

export function saveSession(queue: SaveQueue, session: SaveSession, options: { as?: boolean }, deps: SaveDeps): Promise<SaveResult> {
  return queue.run(() => saveOnce(session, options.as ?? false, deps));
}

/** Redraws a tab's thumbnail one drawing at a time; a request during a drawing draws once more afterwards. */
export class ThumbnailRedrawer {
  private drawing: Promise<void> | null = null;
  private again = false;

  constructor(
    private readonly draw: () => Promise<void>,
    private readonly log: (message: string, error: unknown) => void = (m, e) => console.warn(m, e),
  ) {}

  request(): Promise<void> {
    if (this.drawing) {
      this.again = true;
      return this.drawing;
    }
    this.drawing = (async () => {
      do {
        this.again = false;
        try {
          await this.draw();
        } catch (e) {
          this.log("Could not make the thumbnail:", e);
        }
      } while (this.again);
    })().finally(() => {
      this.drawing = null;
    });
    return this.drawing;
  }
}

// Saving a design tab back to its place: its storage provider, its file, a download,
// or a place the user picks. Saves of one tab run one after another.

import type { DesignDocument } from "../model";
import type { DocumentStore } from "../store";
import type { History } from "../history";
import type { SyncEngine } from "../storage";
import type { SavedBase } from "./update";
import { designName, suggestedFileName, type Location, type StorageBinding } from "./names";

export type SaveResult = "saved" | "downloaded" | "cancelled";

/** What a save reads: the design and the place it was last saved to. */
export interface SavePlace {
  store: DocumentStore;
  history: History;
  readonly base: SavedBase;
  readonly storage: StorageBinding | null;
  readonly location: Location | null;
}

/** What a save wrote, for the caller to keep: the saved base and place, and the version written. */
export interface SaveWritten {
  base: SavedBase;
  storage: StorageBinding | null;
  location: Location | null;
  version: number;
}

/** `written` is null when the save was cancelled or there was nothing to write. */
export interface SaveOutcome {
  result: SaveResult;
  written: SaveWritten | null;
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
  noteRecent?(storage: StorageBinding, name: string): void;
  /** Redraws and stores the thumbnail after a plain save. */
  redrawThumbnail?(): void;
  /** Keeps a local version of a save that changed the saved page, under the design's place after the save. */
  keepSaveVersion?(html: string, place: { storage: StorageBinding | null; location: Location | null }): Promise<unknown>;
}

/** Runs the saves of one tab one after another; a failed save does not stop the next one. */
export class SaveQueue {
  private tail: Promise<unknown> = Promise.resolve();

  run<T>(task: () => Promise<T>): Promise<T> {
    const next = this.tail.then(task, task);
    this.tail = next.catch(() => undefined);
    return next;
  }
}

const hasPlace = (s: SavePlace) => s.storage !== null || s.location !== null;

/**
 * One save of a design to its place (or the place picked for Save As). The history is
 * marked saved unless it was edited while the page was written. Failures are thrown.
 */
export async function saveDesignPage(place: SavePlace, options: { as?: boolean }, deps: SaveDeps): Promise<SaveOutcome> {
  const as = options.as ?? false;
  const { store, history } = place;
  const version = store.version();
  if (!as && place.base.saved && history.isSaved() && hasPlace(place)) return { result: "saved", written: null };
  const doc = store.document();
  const savedBefore = place.base.saved ? place.base.html : null;
  const html = await deps.print(doc);
  const name = designName(place.location, doc.head.title);
  let result: SaveResult;
  let storage = place.storage;
  let location = place.location;
  if (!as && storage) {
    if (!deps.engine) throw new Error("Storage is not available in this window.");
    await deps.engine.writeAndQueue({ providerId: storage.providerId, canvasId: storage.documentId, name, figBytes: new TextEncoder().encode(html) });
    deps.noteRecent?.(storage, name);
    result = "saved";
  } else if (!as && location?.kind === "path") {
    await deps.writeFile!(location.path, html);
    result = "saved";
  } else if (!location && !deps.pickSavePath && deps.download) {
    await deps.download(suggestedFileName(name), html);
    result = "downloaded";
  } else {
    const path = await deps.pickSavePath?.(suggestedFileName(name));
    if (!path) return { result: "cancelled", written: null };
    await deps.writeFile!(path, html);
    location = { kind: "path", path };
    storage = null;
    result = "saved";
  }
  if (html !== savedBefore) await deps.keepSaveVersion?.(html, { storage, location });
  if (result === "saved" && !as) deps.redrawThumbnail?.();
  // Edits made while the page was written are not in the saved file.
  if (store.version() === version) history.markSaved();
  return { result, written: { base: { html, doc, saved: true }, storage, location, version } };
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

// One open design: its store, history, selection, save status and the place it is
// saved to. Every design tab owns exactly one.

import { createStore as createObservable, type StoreApi } from "zustand/vanilla";
import type { DesignDocument } from "../../document/model";
import { createStore, type DocumentStore } from "../../document/store";
import { createHistory, type History } from "../../document/history";
import { newId } from "../../document/ids";
import { designName as nameOf, readForLoad, SaveQueue, withoutDesignExtension, type Location, type SavePlace, type SaveWritten, type StorageBinding } from "../../document/io";
import { skeletonDocument, skeletonPage } from "./skeleton";
import { designServices } from "./services";

export type { StorageBinding };

/** A browser file handle: only its name is read here. */
export interface FileHandleLike {
  name: string;
}

export interface SessionBase {
  html: string;
  doc: DesignDocument;
  /** Whether the base is known to be stored somewhere. */
  saved: boolean;
  storage?: StorageBinding;
  path?: string;
  file?: FileHandleLike;
}

export interface SessionStatus {
  name: string;
  dirty: boolean;
  saving: boolean;
  lastSavedVersion: number;
}

export interface SessionSelected {
  id: string | null;
  ids: string[];
}

/** Asset uploads of a session: `settle` waits for the pending ones. */
export interface SessionAssets {
  add(address: string, bytes: Uint8Array, type: string): Promise<boolean>;
  settle(): Promise<string[]>;
}

export interface DesignSession {
  readonly id: string;
  store: DocumentStore;
  history: History;
  selected: StoreApi<SessionSelected>;
  status: StoreApi<SessionStatus>;
  opened: StoreApi<{ count: number }>;
  readonly base: Readonly<SessionBase>;
  assets: SessionAssets;
  /** Saves of this session run one after another. */
  saves: SaveQueue;
  updateBase(changes: Partial<SessionBase>): void;
  clearStorageBinding(): void;
  /** Told after every change of `base`. */
  subscribeBase(listener: () => void): () => void;
  dispose(): void;
}

export type AssetUploader = (address: string, bytes: Uint8Array, type: string) => Promise<void>;

const noUploads: AssetUploader = async () => {
  throw new Error("Uploading assets needs a Plovik account in this window.");
};

export function createAssets(upload: AssetUploader = noUploads): SessionAssets {
  const pending = new Set<Promise<unknown>>();
  const uploaded: string[] = [];
  return {
    add(address, bytes, type) {
      const job = upload(address, bytes, type).then(
        () => {
          uploaded.push(address);
          return true;
        },
        () => false,
      );
      pending.add(job);
      void job.finally(() => pending.delete(job));
      return job;
    },
    async settle() {
      while (pending.size > 0) await Promise.all([...pending]);
      return [...uploaded];
    },
  };
}

export function createSession(options: { doc?: DesignDocument; html?: string; storage?: StorageBinding | null; upload?: AssetUploader } = {}): DesignSession {
  const doc = options.doc ?? skeletonDocument();
  const store = createStore(doc);
  const history = createHistory(store);
  const baseListeners = new Set<() => void>();
  let base: SessionBase = {
    html: options.html ?? skeletonPage(doc),
    doc,
    saved: false,
  };
  const storage = options.storage === undefined ? { providerId: designServices().preferredProvider(), documentId: newId() } : options.storage;
  if (storage) base.storage = storage;
  const id = crypto.randomUUID();
  const session: DesignSession = {
    id,
    store,
    history,
    selected: createObservable<SessionSelected>(() => ({ id: null, ids: [] })),
    status: createObservable<SessionStatus>(() => ({ name: doc.head.title || "Untitled", dirty: false, saving: false, lastSavedVersion: 0 })),
    opened: createObservable(() => ({ count: 0 })),
    get base() {
      return base;
    },
    assets: createAssets(options.upload),
    saves: new SaveQueue(),
    updateBase(changes) {
      base = { ...base, ...changes };
      for (const key of Object.keys(changes) as Array<keyof SessionBase>) if (changes[key] === undefined) delete base[key];
      for (const l of [...baseListeners]) l();
    },
    clearStorageBinding() {
      session.updateBase({ storage: undefined });
    },
    subscribeBase(listener) {
      baseListeners.add(listener);
      return () => baseListeners.delete(listener);
    },
    dispose() {
      designServices().closeAgentConnection(id);
    },
  };
  return session;
}

// ---------------------------------------------------------------------------
// Names and locations

export function fileLocation(session: DesignSession): Location | null {
  const { path, file } = session.base;
  if (path) return { kind: "path", path };
  if (file) return { kind: "handle", handle: file };
  return null;
}

/** A file location replaces the storage binding; null clears the location. */
export function setFileLocation(session: DesignSession, location: Location | null): void {
  if (!location) session.updateBase({ path: undefined, file: undefined });
  else if (location.kind === "path") session.updateBase({ path: location.path, file: undefined, storage: undefined });
  else session.updateBase({ file: location.handle, path: undefined, storage: undefined });
}

/** The file name without ".html"/".htm" for a file, else the document title, else "Untitled". */
export function designName(session: DesignSession): string {
  return nameOf(fileLocation(session), session.store.document().head.title);
}

/** The name a tab shows: ".html" marks a design kept as a file rather than in storage. */
export function displayName(session: DesignSession): string {
  const bare = withoutDesignExtension(session.status.getState().name.trim()).trim() || "Untitled";
  return session.base.storage ? bare : `${bare}.html`;
}

export function hasSaveTarget(session: DesignSession): boolean {
  return !!session.base.storage || !!session.base.path || !!session.base.file;
}

// ---------------------------------------------------------------------------
// Loading and saving results

export interface LoadedDesign {
  html: string;
  name?: string;
  title?: string;
  /** A path or a browser file handle. */
  file?: string | FileHandleLike;
  storage?: StorageBinding;
}

/**
 * Loads a design page into a session: the document replaces the current one, the
 * history starts clean and saved, and the session takes the design's place. A page that
 * is not a design fails with its sentence and leaves the session as it was.
 */
export function loadIntoSession(session: DesignSession, design: LoadedDesign): { ok: true } | { ok: false; message: string } {
  const loaded = readForLoad(design.html, session.store.document(), design.title);
  if (!loaded.ok) return loaded;
  session.selected.setState({ id: null, ids: [] });
  // A design bound to a storage provider arrives from there; anything else from a file.
  session.store.replace(loaded.doc, design.storage ? "cloud" : "disk");
  session.opened.setState({ count: session.opened.getState().count + 1 });
  session.updateBase(loaded.base);
  session.history.clear();
  session.history.markSaved();
  if (design.storage) session.updateBase({ storage: design.storage, path: undefined, file: undefined });
  else if (typeof design.file === "string") setFileLocation(session, { kind: "path", path: design.file });
  else if (design.file) setFileLocation(session, { kind: "handle", handle: design.file });
  session.status.setState({ name: design.name || designName(session), dirty: false });
  return { ok: true };
}

/** What a save reads of a session. */
export function savePlace(session: DesignSession): SavePlace {
  const { html, doc, saved, storage } = session.base;
  return { store: session.store, history: session.history, base: { html, doc, saved }, storage: storage ?? null, location: fileLocation(session) };
}

/** Keeps what a save wrote: the saved base, the place and the version. */
export function keepSaved(session: DesignSession, written: SaveWritten): void {
  const { base, storage, location } = written;
  session.updateBase({ html: base.html, doc: base.doc, saved: base.saved });
  if (location) setFileLocation(session, location);
  if (storage) session.updateBase({ storage });
  else if (session.base.storage) session.clearStorageBinding();
  session.status.setState({ lastSavedVersion: written.version });
}

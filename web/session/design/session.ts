// One open design: its store, history, selection, save status and the place it is
// saved to. Every design tab owns exactly one.

import { createStore as createObservable, type StoreApi } from "zustand/vanilla";
import type { DesignDocument, Origin } from "../../document/model";
import { createStore, type DocumentStore } from "../../document/store";
import { createHistory, type History } from "../../document/history";
import { newId } from "../../document/ids";
import { loadIntoSession as loadPage, SaveQueue, fileNameOf, type LoadTarget, type Location, type SaveSession } from "../../document/io";
import { skeletonDocument, skeletonPage } from "./skeleton";
import { designServices } from "./services";

export interface StorageBinding {
  providerId: string;
  documentId: string;
}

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

const DESIGN_EXTENSION = /\.html?$/i;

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
  const { path, file } = session.base;
  const fileName = path ? fileNameOf(path) : (file?.name ?? "");
  return fileName.replace(DESIGN_EXTENSION, "") || session.store.document().head.title.trim() || "Untitled";
}

/** The name a tab shows: ".html" marks a design kept as a file rather than in storage. */
export function displayName(session: DesignSession): string {
  const bare = session.status.getState().name.trim().replace(DESIGN_EXTENSION, "").trim() || "Untitled";
  return session.base.storage ? bare : `${bare}.html`;
}

export function hasSaveTarget(session: DesignSession): boolean {
  return !!session.base.storage || !!session.base.path || !!session.base.file;
}

/** "path:{path}", "{provider}:{document}", or null. */
export function locationKey(session: DesignSession): string | null {
  if (session.base.path) return `path:${session.base.path}`;
  const s = session.base.storage;
  return s ? `${s.providerId}:${s.documentId}` : null;
}

// ---------------------------------------------------------------------------
// Views of a session for the opening and saving routines

export function saveView(session: DesignSession): SaveSession {
  return {
    store: session.store,
    history: session.history,
    get base() {
      const { html, doc, saved } = session.base;
      return { html, doc, saved };
    },
    set base(next) {
      session.updateBase({ html: next.html, doc: next.doc, saved: next.saved });
    },
    get storage() {
      return session.base.storage ?? null;
    },
    set storage(next) {
      if (next) session.updateBase({ storage: next });
      else session.clearStorageBinding();
    },
    get location() {
      return fileLocation(session);
    },
    set location(next) {
      setFileLocation(session, next);
    },
    status: {
      get saving() {
        return session.status.getState().saving;
      },
      set saving(value) {
        session.status.setState({ saving: value });
      },
      get lastSavedVersion() {
        return session.status.getState().lastSavedVersion;
      },
      set lastSavedVersion(value) {
        session.status.setState({ lastSavedVersion: value ?? 0 });
      },
    },
  };
}

function loadView(session: DesignSession, origin: Origin): LoadTarget {
  // The loader replaces the document through this view, which names where the design came from.
  const store: DocumentStore = Object.assign(Object.create(session.store) as DocumentStore, {
    replace: (doc: DesignDocument) => session.store.replace(doc, origin),
  });
  return {
    store,
    history: session.history,
    get base() {
      const { html, doc, saved } = session.base;
      return { html, doc, saved };
    },
    set base(next) {
      session.updateBase({ html: next.html, doc: next.doc, saved: next.saved });
    },
    clearSelection: () => session.selected.setState({ id: null, ids: [] }),
    opened: {
      get count() {
        return session.opened.getState().count;
      },
      set count(value) {
        session.opened.setState({ count: value });
      },
    },
  };
}

export interface LoadedDesign {
  html: string;
  name?: string;
  title?: string;
  /** A path or a browser file handle. */
  file?: string | FileHandleLike;
  storage?: StorageBinding;
}

/** Loads a design page into a session; a page that is not a design fails with its sentence. */
export function loadIntoSession(session: DesignSession, design: LoadedDesign): void {
  // A design bound to a storage provider arrives from there; anything else from a file.
  const loaded = loadPage(loadView(session, design.storage ? "cloud" : "disk"), design.html, design.title);
  if (!loaded.ok) throw new Error(loaded.message);
  if (design.storage) session.updateBase({ storage: design.storage, path: undefined, file: undefined });
  else if (typeof design.file === "string") setFileLocation(session, { kind: "path", path: design.file });
  else if (design.file) setFileLocation(session, { kind: "handle", handle: design.file });
  session.status.setState({ name: design.name || designName(session), dirty: false });
}

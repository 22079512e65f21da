// What a design session uses of the rest of the page: storage, files and dialogs of
// the host, preferences, notices and the quit guard. Each has a working default in
// this window; tests and later subsystems put their own in with `configureDesignServices`.

import type { FollowDeps, RenameNoReplace } from "../../document/io";
import { designFileName, FILE_TYPE, FileExistsError } from "../../document/io";
import { Mirror, Outbox, ProviderRegistry, SyncEngine, builtInProviders, preferredProvider } from "../../document/storage";
import { SnapshotStore, VersionStore, WindowInstance } from "../../document/recovery";
import { isDesktop } from "../../shell/env";
import { preferences } from "../../shell/preferences";
import { toasts } from "../../shell/kit/toasts";
import { addQuitCleanup, addQuitGuard, type QuitGuard } from "../../shell/quit";
import { createLogger } from "../../shell/log";
import * as fs from "../../shell/host/fs";
import * as dialog from "../../shell/host/dialog";
import { importFiles } from "../../shell/intake";
import { extensionOf, IMPORTED_EXTENSIONS } from "../../shell/opened-kinds";
import { describeDesignFile } from "./describe";
import { moveRecentDocument, noteRecentDocument, recentDocuments } from "./recent";
import type { DesignDocument } from "../../document/model";

export type SaveAnswer = "save" | "discard" | "cancel";
export type FileAccess = "sign-in" | "mine" | "other" | "missing";

/** The backend questions a tab asks about a cloud file. */
export interface DesignBackend {
  access(fileId: string): Promise<string>;
  /** The design when the backend holds this file as an archived design from before folders. */
  archivedBeforeFolders(fileId: string): Promise<{ html: string; name: string } | null>;
  /** The change feed of a stored file; gives the unsubscribe. */
  watchFile?(fileId: string, onChange: () => void): () => void;
}

export interface DesignServices {
  inHost: boolean;
  engine(): SyncEngine;
  preferredProvider(): string;
  autosaveEnabled(): boolean;
  recoveryEnabled(): boolean;
  snapshots(): SnapshotStore;
  instanceId(): string;
  versions(): VersionStore;
  readText(path: string): Promise<string>;
  writeText(path: string, text: string): Promise<void>;
  exists(path: string): Promise<boolean>;
  /** Moves a file, never over another one (`FileExistsError` when the new name is taken). */
  rename: RenameNoReplace;
  watch: FollowDeps["watch"];
  /** A save dialog on the suggested name; null when dismissed. Absent in a browser. */
  pickSavePath?: (suggestedName: string) => Promise<string | null>;
  pickFolder(title: string): Promise<string | null>;
  /** The open dialog for design files: the chosen file's text, name and path; nothing when cancelled, or when the file chosen went to the import instead. */
  pickDesignFile(): Promise<{ html: string; name: string; file: string } | null>;
  download(fileName: string, text: string): Promise<void>;
  askToSaveChanges(name: string): Promise<SaveAnswer>;
  confirm(title: string, message: string, ok: string, cancel: string): Promise<boolean>;
  notices: { info(message: string): void; warning(message: string): void; error(message: string, error?: unknown): void };
  addQuitGuard(guard: QuitGuard): () => void;
  /** Unsaved designs were left as snapshots: this window must not count as cleanly closed when it goes. */
  keepRecoveryOnClose(): void;
  notePath(path: string): void;
  /** Describes a saved design file for the desktop's search (desktop only); never fails. */
  describeDesignFile(path: string, doc: DesignDocument): Promise<void>;
  /** A file of the recent list moved on disk to another path. */
  moveRecentPath(from: string, to: string): void;
  noteStored(providerId: string, documentId: string, name: string): void;
  /** Names of the recent designs (for "Design N"). */
  recentDesignNames(): string[];
  backend: DesignBackend | null;
  /** Closes the agent connection of a session, once there is an agent chat. */
  closeAgentConnection(sessionId: string): void;
}

const log = createLogger("Editor");
let engine: SyncEngine | undefined;
let snapshots: SnapshotStore | undefined;
let versions: VersionStore | undefined;
let instance: WindowInstance | undefined;

const defaults: DesignServices = {
  inHost: isDesktop,
  engine() {
    engine ??= new SyncEngine({ mirror: new Mirror(), outbox: new Outbox(), providers: new ProviderRegistry(builtInProviders()) });
    return engine;
  },
  preferredProvider: () => preferredProvider(defaults.engine().providers),
  autosaveEnabled: () => preferences.getState().autosave.enabled,
  recoveryEnabled: () => preferences.getState().recovery.enabled,
  snapshots: () => (snapshots ??= new SnapshotStore({ warn: (m, e) => log.warn(m, e) })),
  instanceId() {
    if (!instance) {
      // Held for the life of the page, so other windows see this one live and leave its snapshots alone.
      // In the host a page also goes when the host dies; only a close its guards agreed to is clean.
      instance = new WindowInstance({ trustPageHide: !defaults.inHost });
      instance.hold();
      instance.watchPageHide();
      if (defaults.inHost) {
        const closing = instance;
        addQuitCleanup(() => closing.expectClose());
      }
      // Only windows that left a snapshot are worth remembering as closed; each start forgets the others.
      const started = instance;
      defaults.snapshots().list().then(
        (list) => started.pruneClosed(new Set(list.map((m) => m.instanceId))),
        (e) => log.warn("Could not read the recovery snapshots:", e),
      );
    }
    return instance.id;
  },
  versions: () => (versions ??= new VersionStore()),
  // Read as bytes: the text read is granted only for the app's own files, while designs may lie anywhere.
  readText: async (path) => new TextDecoder().decode(await fs.readFile(path)),
  writeText: (path, text) => fs.writeTextFile(path, text),
  exists: (path) => fs.exists(path),
  rename: (from, to) =>
    fs.rename(from, to, { noReplace: true }).catch((e: unknown) => {
      throw fs.isTargetTaken(e) ? new FileExistsError(to) : e;
    }),
  watch: (path, onEvent, options) => fs.watch(path, onEvent, options),
  pickSavePath: isDesktop ? (name) => dialog.save({ defaultPath: name, filters: [{ name: FILE_TYPE.description, extensions: [...FILE_TYPE.extensions] }] }) : undefined,
  pickFolder: (title) => dialog.pickFolder(title),
  async pickDesignFile() {
    if (!isDesktop) throw new Error("Opening design files needs the Plovik app in this build.");
    const path = await dialog.open({ multiple: false, filters: [{ name: FILE_TYPE.description, extensions: [...FILE_TYPE.extensions] }] });
    if (!path) return null;
    // A file of an importer's kind (typed into the dialog, or shown with the filter off) becomes a new design
    // through the import, as when the system hands it over; read as a page it would only fail.
    if ((IMPORTED_EXTENSIONS as readonly string[]).includes(extensionOf(path))) {
      await importFiles([{ path }]);
      return null;
    }
    const name = designFileName(path);
    return { html: await fs.readTextFile(path), name, file: path };
  },
  async download(fileName, text) {
    const url = URL.createObjectURL(new Blob([text], { type: "text/html" }));
    try {
      const a = document.createElement("a");
      a.href = url;
      a.download = fileName;
      a.click();
    } finally {
      setTimeout(() => URL.revokeObjectURL(url), 1000);
    }
  },
  async askToSaveChanges(name) {
    if (!isDesktop) return window.confirm(`Discard the unsaved changes to “${name}”?`) ? "discard" : "cancel";
    const answer = await dialog.message("Your changes will be lost if you don’t save them.", {
      title: `Do you want to save the changes you made to “${name}”?`,
      kind: "warning",
      buttons: { ok: "Save", no: "Don’t Save", cancel: "Cancel" },
    });
    return answer === "Save" ? "save" : answer === "Don’t Save" ? "discard" : "cancel";
  },
  async confirm(title, message, ok, cancel) {
    if (!isDesktop) return window.confirm(`${title}\n\n${message}`);
    return (await dialog.message(message, { title, kind: "warning", buttons: { ok, cancel } })) === ok;
  },
  notices: { info: (m) => void toasts.info(m), warning: (m) => void toasts.warning(m), error: (m, e) => void toasts.error(m, e) },
  addQuitGuard,
  keepRecoveryOnClose: () => instance?.keepSnapshots(),
  notePath: (path) => noteRecentDocument({ kind: "local", path }),
  describeDesignFile: (path, doc) => (isDesktop ? describeDesignFile(path, doc) : Promise.resolve()),
  moveRecentPath: (from, to) => moveRecentDocument(from, to),
  noteStored: (providerId, documentId, name) => noteRecentDocument({ kind: "storage", providerId, documentId, name }),
  recentDesignNames: () => recentDocuments().map((e) => (e.kind === "local" ? designFileName(e.path) : e.name)),
  backend: null,
  closeAgentConnection: () => undefined,
};

let current: DesignServices = { ...defaults };

export function designServices(): DesignServices {
  return current;
}

/** Replaces some services; gives the function that puts the previous ones back. */
export function configureDesignServices(part: Partial<DesignServices>): () => void {
  const before = current;
  current = { ...current, ...part };
  return () => {
    current = before;
  };
}

// What runs while a design tab is open: crash-recovery snapshots, the watchers that
// take in changes made elsewhere, dirty tracking, autosave and the guard against
// losing unsaved work. `stop` undoes it in reverse order.

import { applyUpdate, followDesignFile, FolderWatchers, updateNotice, type UpdateResult, type UpdateSource } from "../../document/io";
import { Autosaver, SnapshotController } from "../../document/recovery";
import { CLOUD_PROVIDER, MAC_PROVIDER } from "../../document/storage";
import { createLogger } from "../../shell/log";
import { designServices } from "./services";
import { displayName, hasSaveTarget, type DesignSession } from "./session";
import { printPage, saveDesign, saveQuietly, SAVE_FAILED } from "./save";

const log = createLogger("Editor");

export const AUTOSAVE_DELAY_MS = 3000;
export const RECOVERY_DELAY_MS = 3000;
export const MAC_CHECK_MS = 15_000;
export const MAC_NOTICE_DELAY_MS = 1000;

export interface Lifecycle {
  /** True when the tab may close: saved, or saved now, or the user let the changes go. */
  settle(options?: { quiet?: boolean }): Promise<boolean>;
  adoptRecovery(snapshotId: string): Promise<void>;
  stop(): void;
  /** Saves now when an autosave is due; the running save otherwise. */
  flushAutosave(): Promise<void>;
}

// Watchers of design files share one watcher per folder in this window.
let folderWatchers: FolderWatchers | undefined;
const followDeps = () => {
  const s = designServices();
  return { watch: s.watch, readText: s.readText, log: (m: string, e: unknown) => log.warn(m, e) };
};
function watchers(): FolderWatchers {
  folderWatchers ??= new FolderWatchers({ watch: (p, on, o) => designServices().watch(p, on, o), readText: (p) => designServices().readText(p) });
  return folderWatchers;
}

/** How many folders of design files this window follows now, their watchers started. */
export function followedFolders(): number {
  return folderWatchers?.listening() ?? 0;
}

// Remote agent runs that changed files in a folder of a paired Mac, by "device/folder".
const macChangeListeners = new Set<(deviceId: string, folderId: string) => void>();
/** The agent chat calls this when a remote agent run changed files in a folder of a paired Mac. */
export function remoteFilesChanged(deviceId: string, folderId: string): void {
  for (const l of [...macChangeListeners]) l(deviceId, folderId);
}

function watchKey(session: DesignSession): string | null {
  const { path, storage, saved } = session.base;
  if (path) return `file:${path}`;
  if (storage?.providerId === MAC_PROVIDER) return `mac:${storage.documentId}`;
  if (storage?.providerId === CLOUD_PROVIDER && saved) return `cloud:${storage.documentId}`;
  return null;
}

function startWatcher(session: DesignSession, key: string, onOutcome: (result: UpdateResult, source: UpdateSource) => void): () => void {
  const s = designServices();
  let stopped = false;
  const take = (text: string, source: UpdateSource) => {
    // A read that finishes after the key changed belongs to another design.
    if (stopped || watchKey(session) !== key) return;
    const result = applyUpdate(session, text);
    if (result.kind === "replaced" || result.kind === "merged") session.updateBase(result.base);
    onOutcome(result, source);
  };
  // A change elsewhere is read from the provider itself; while a save of ours waits to
  // upload, the provider's copy is older than ours and is not taken in.
  const readStored = async (providerId: string, documentId: string, source: UpdateSource) => {
    try {
      const engine = s.engine();
      const record = await engine.mirror.getMeta(documentId);
      if (record?.syncStatus === "pending") return;
      const bytes = await engine.providers.adapter(providerId).getDocument(documentId);
      take(new TextDecoder().decode(bytes), source);
    } catch (e) {
      log.warn("Could not read the changed design:", e);
    }
  };
  const [kind, ...rest] = key.split(":");
  const id = rest.join(":");
  if (kind === "file") {
    const stop = followDesignFile(watchers(), followDeps(), id, false, (text) => take(text, "disk"));
    return () => {
      stopped = true;
      void stop.then((f) => f()).catch((e) => log.warn("Could not stop following the design file:", e));
    };
  }
  if (kind === "mac") {
    const [deviceId, folderId] = id.split("/");
    let soon: ReturnType<typeof setTimeout> | undefined;
    const check = () => {
      if (typeof document === "undefined" || document.visibilityState !== "hidden") void readStored(MAC_PROVIDER, id, "disk");
    };
    const every = setInterval(check, MAC_CHECK_MS);
    const onChange = (device: string, folder: string) => {
      if (device !== deviceId || folder !== folderId) return;
      if (soon !== undefined) clearTimeout(soon);
      soon = setTimeout(check, MAC_NOTICE_DELAY_MS);
    };
    macChangeListeners.add(onChange);
    return () => {
      stopped = true;
      clearInterval(every);
      if (soon !== undefined) clearTimeout(soon);
      macChangeListeners.delete(onChange);
    };
  }
  const feed = s.backend?.watchFile;
  if (!feed) {
    log.warn("Changes of this design on other devices are not followed: this window has no Plovik account connection.");
    return () => {
      stopped = true;
    };
  }
  const unsubscribe = feed(id, () => void readStored(CLOUD_PROVIDER, id, "Plovik"));
  return () => {
    stopped = true;
    unsubscribe();
  };
}

export function startLifecycle(session: DesignSession): Lifecycle {
  const s = designServices();
  const { history, store, status } = session;

  // 1. Crash-recovery snapshots.
  const recovery = new SnapshotController({
    store: s.snapshots(),
    instanceId: s.instanceId(),
    version: () => store.version(),
    documentName: () => displayName(session),
    origin: () => ({ storage: session.base.storage ?? null, path: session.base.path ?? null }),
    subscribe: (l) => history.subscribe(l),
    build: async () => new TextEncoder().encode(await printPage(session)),
    hasNothingUnsaved: () => history.isSaved(),
    enabled: s.recoveryEnabled(),
    debounceMs: RECOVERY_DELAY_MS,
    onError: (e) => log.warn("Could not write a recovery snapshot:", e),
  });
  const offProtected = status.subscribe((next, prev) => {
    if (next.lastSavedVersion !== prev.lastSavedVersion) void recovery.markProtectedVersion(next.lastSavedVersion).catch((e) => log.warn("Could not drop an old recovery snapshot:", e));
  });

  // 2. Watchers, keyed by the current base.
  let key: string | null = null;
  let stopWatcher: (() => void) | null = null;
  const onOutcome = (result: UpdateResult, source: UpdateSource) => {
    const notice = updateNotice(result, source);
    if (!notice) return;
    if (result.kind === "invalid") s.notices.warning(notice);
    else s.notices.info(notice);
  };
  const rekey = () => {
    const next = watchKey(session);
    if (next === key) return;
    stopWatcher?.();
    stopWatcher = null;
    key = next;
    if (next) {
      try {
        stopWatcher = startWatcher(session, next, onOutcome);
      } catch (e) {
        log.warn("Could not follow the design:", e);
      }
    }
  };
  rekey();

  // 3. Dirty tracking.
  const track = () => {
    const saved = history.isSaved();
    if (saved && session.base.doc !== store.document()) session.updateBase({ doc: store.document() });
    if (status.getState().dirty === saved) status.setState({ dirty: !saved });
  };
  track();
  const offHistory = history.subscribe(() => {
    track();
    rekey();
  });
  const offStatus = status.subscribe(rekey);
  const offBase = session.subscribeBase(rekey);

  // 4. Autosave.
  const autosave = new Autosaver({
    delayMs: AUTOSAVE_DELAY_MS,
    isDirty: () => !history.isSaved(),
    canSave: () => designServices().autosaveEnabled() && hasSaveTarget(session),
    save: async () => {
      await saveQuietly(session);
    },
    subscribe: (l) => history.subscribe(l),
    onError: (e) => designServices().notices.error(SAVE_FAILED, e),
  });

  const settle = async ({ quiet = false }: { quiet?: boolean } = {}): Promise<boolean> => {
    const services = designServices();
    let ok: boolean;
    if (history.isSaved()) return true;
    if (hasSaveTarget(session) && (services.autosaveEnabled() || !services.inHost)) ok = await saveDesign(session);
    else if (quiet) ok = false;
    else {
      const answer = await services.askToSaveChanges(displayName(session));
      ok = answer === "discard" ? true : answer === "save" ? await saveDesign(session) : false;
    }
    if (ok) await recovery.discardRecovery().catch((e) => log.warn("Could not drop the recovery snapshot:", e));
    else if (quiet) {
      // Nobody is asked, so what could not be saved stays as a current recovery snapshot, offered at the next start.
      await recovery.flush().catch((e) => log.warn("Could not write a recovery snapshot:", e));
      services.keepRecoveryOnClose();
    }
    return ok;
  };

  // 5. The guard against losing work: the quit guard in the app, the page-leave prompt in a browser.
  let removeGuard: () => void;
  if (s.inHost) removeGuard = s.addQuitGuard(({ quiet }) => settle({ quiet }));
  else if (typeof window === "undefined") removeGuard = () => undefined;
  else {
    const onLeave = (event: BeforeUnloadEvent) => {
      if (history.isSaved() && !status.getState().saving) return;
      event.preventDefault();
      event.returnValue = "";
    };
    window.addEventListener("beforeunload", onLeave);
    removeGuard = () => window.removeEventListener("beforeunload", onLeave);
  }

  let stopped = false;
  return {
    settle,
    adoptRecovery: (snapshotId) => recovery.adoptRecoverySnapshot(snapshotId, store.version()),
    flushAutosave: () => autosave.flush(),
    stop() {
      if (stopped) return;
      stopped = true;
      removeGuard();
      autosave.stop();
      offBase();
      offStatus();
      offHistory();
      stopWatcher?.();
      stopWatcher = null;
      offProtected();
      // A closed tab leaves no recovery snapshot behind.
      void recovery
        .discardRecovery()
        .catch((e) => log.warn("Could not drop the recovery snapshot:", e))
        .finally(() => recovery.disposeRecovery());
    },
  };
}

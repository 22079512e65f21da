// Puts this window's tab store behind the shell: the services its routes and intake
// call, and the application's tab commands.

import { provideShellServices } from "../../shell/services";
import { hostPresent, isSettingsWindow } from "../../shell/env";
import { setAutosave } from "../../shell/preferences";
import { designServices } from "../design/services";
import { BUNDLED_INTER } from "../design/skeleton";
import { printCopy, savedAt } from "../design/save";
import { DesignView } from "../editor";
import {
  activeTab, closeTab, closeTabGuarded, designTabs, findDesignTab, newDesign, openCloudDesign, openDesign, openDesignFromPicker, projectTabs,
  openThisMacDesign, reopenClosedTab, tabStatus, tabTitle, type TabRecord,
} from ".";
import { followRecentProjects } from "./projects";
import { renameTabDesign, tabRenameRefusal } from "./rename";
import { registerRecentDesignsPalette } from "./recent-palette";
import { installRecoveryProbe } from "../recovery-probe";
import { windowRecoveryAccess } from "../recovery-access";
import { provideRecoveryAccess } from "../../shell/home/recovered";
import { startWindowRestore } from "./window-session";
import { followWindowTitle } from "./window-title";
import { followHandoff } from "./handoff";
import { invokeHost } from "../../shell/bridge";
import { HOST_COMMANDS } from "../../shell/host-commands";
import { duplicateDesign } from "../../shell/menu-actions";
import { tabStore } from "../../shell/tabs";
import { clearRecentDocuments, forgetRecentDocument, recentStore, renameRecentDocument } from "../design/recent";

let installed = false;
// This window's restore at start; a driving test waits for it.
let windowRestore: Promise<void> = Promise.resolve();

export function installTabs(): void {
  if (installed) return;
  installed = true;
  followRecentProjects();
  provideRecoveryAccess(windowRecoveryAccess());
  provideShellServices({
    openCloudDesign: (fileId) => openCloudDesign(fileId),
    showDesignTab: () => void newDesign(),
    openDesignFromUrl: (url) => openDesign({ kind: "url", url }),
    pickAndOpenDesign: () => openDesignFromPicker(),
    openQueuedFiles: async (files) => {
      for (const file of files) await openDesign({ kind: "file", file: file.path });
    },
    importDesignFiles: async (files, step) => {
      const { importFilesAsDesign } = await import("../../import/open-files");
      const { html, name, imported } = await importFilesAsDesign(files, step);
      const tab = await openDesign({ kind: "design", design: { html, name } });
      if (tab === null) throw new Error(`Could not open ${name}`);
      return imported.report;
    },
    openThisMacDesign: (target) => openThisMacDesign(`${target.deviceId}/${target.folderId}/${target.path}`),
    tabName: (tab) => tabTitle(tab as unknown as TabRecord),
    tabDirty: (tab) => tabStatus(tab as unknown as TabRecord),
    closeTab: (id) => closeTabGuarded(id),
    newDesignTab: () => void newDesign(),
    tabPlace: (tab) => {
      const record = tab as unknown as TabRecord;
      if (record.kind === "design") return record.session.base.path ?? null;
      if (record.kind === "project" && record.project.location.kind === "local") return record.project.location.folder;
      return null;
    },
    DesignView,
    savedAt,
    reopenClosedTab,
    closeActiveTab: () => closeActive(),
    printDesignCopy: (tabId, title) => {
      const session = findDesignTab(tabId)?.session;
      if (!session) return Promise.reject(new Error("The design tab is closed"));
      return printCopy(session, title);
    },
    openDesignPage: (design) => openDesign({ kind: "design", design }),
    exportFrameToDownloads: async (request) => {
      const tab = activeTab();
      if (tab.kind !== "design") throw new Error("Open a design to export a frame from it");
      const { exportFrameToDownloads } = await import("../../render/export/run");
      return exportFrameToDownloads(tab.session, request);
    },
    renameTabDesign,
    renameRefusal: tabRenameRefusal,
    duplicateTabDesign: (tabId) => {
      const tab = tabStore.getState().tabs.find((t) => t.id === tabId);
      return tab ? duplicateDesign(tab) : undefined;
    },
    recentDesigns: {
      getState: () => recentStore.getState(),
      subscribe: (listener) => recentStore.subscribe(listener),
      forget: forgetRecentDocument,
      clear: clearRecentDocuments,
      rename: renameRecentDocument,
    },
    designStorage: () => ({ ...designServices(), engine: designServices().engine(), bundledInter: BUNDLED_INTER }),
  });
  registerRecentDesignsPalette();
  installTabsProbe();
  installRecoveryProbe();
  if (isSettingsWindow) return;
  followWindowTitle(hostPresent ? nativeTitle : undefined);
  if (!hostPresent) return;
  windowRestore = startWindowRestore();
  followHandoff((activity) => invokeHost(HOST_COMMANDS.setUserActivity, { activity }));
}

async function nativeTitle(title: string): Promise<void> {
  const { getCurrentWindow } = await import("../../shell/host/window");
  return getCurrentWindow().setTitle(title);
}

/** Closes the active tab; on the last tab (Home alone) the window closes, through its close guard. */
async function closeActive(): Promise<unknown> {
  const tab = activeTab();
  if (tab.kind !== "home" || !hostPresent || designTabs().length > 0 || projectTabs().length > 0) return closeTabGuarded(tab.id);
  const { getCurrentWindow } = await import("../../shell/host/window");
  return getCurrentWindow().close();
}

/**
 * Under browser automation in the host, lets a driving test work the tabs the way the
 * menus do and read what they show. An automation session can already run any script
 * in the page, so this grants nothing new.
 */
function installTabsProbe(): void {
  if (!hostPresent || typeof navigator === "undefined" || !navigator.webdriver) return;
  const describe = () =>
    designTabs().map((t) => ({ id: t.id, title: tabTitle(t), docTitle: t.session.store.document().head.title, path: t.session.base.path ?? null, dirty: t.session.status.getState().dirty, active: activeTab().id === t.id }));
  Object.defineProperty(window, "__plovikTabsProbe", {
    value: Object.freeze({
      tabs: describe,
      openFile: (path: string) => openDesign({ kind: "file", file: path }),
      rename: (id: string, title: string) => {
        const session = findDesignTab(id)?.session;
        if (!session) return false;
        const head = session.store.document().head;
        session.history.seal();
        session.history.apply({ label: "Rename design", origin: "user", ops: [{ op: "head", set: { ...head, title } }] });
        return true;
      },
      close: (id: string) => closeTabGuarded(id),
      closeNow: (id: string) => closeTab(id),
      reopen: () => reopenClosedTab(),
      autosave: () => designServices().autosaveEnabled(),
      setAutosave: (on: boolean) => setAutosave(on),
      windowRestored: () => windowRestore.then(() => true),
    }),
  });
}

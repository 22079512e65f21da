import type { ComponentType } from "react";
import { toasts } from "./kit/toasts";
import type { Tab } from "./tabs";

export interface PendingOpenFile {
  path: string;
}

export interface ThisMacDesign {
  deviceId: string;
  folderId: string;
  path: string;
}

export type Place = { kind: "design"; fileId: string } | { kind: "catalog"; id: string };

/**
 * What the shell hands on to the subsystems that open designs, perform places and draw the screens.
 * Each subsystem provides its part when it loads; until then the shell says the feature is not there.
 */
export interface ShellServices {
  openCloudDesign(fileId: string): Promise<unknown> | unknown;
  showDesignTab(): void;
  openDesignFromUrl(url: string): Promise<unknown> | unknown;
  pickAndOpenDesign(): Promise<unknown>;
  pickAndImportDesign(): Promise<unknown>;
  openLogoTool(): void;
  openCliTool(): void;
  openQueuedFiles(files: PendingOpenFile[]): Promise<unknown>;
  /** Imports files of the importers' kinds into one new design; `step` says which step of the job runs. */
  importDesignFiles(files: PendingOpenFile[], step: (index: number) => void): Promise<unknown>;
  openThisMacDesign(target: ThisMacDesign): Promise<unknown>;
  openDroppedFiles(files: File[]): Promise<unknown> | unknown;
  openPlace(place: Place): Promise<unknown> | unknown;
  /** Opens ~/.plovik/settings.json in the desktop's app for JSON, once the settings file is followed. */
  openSettingsFile(): Promise<unknown>;
  /** Reopens the last closed tab; false when there is none. */
  reopenClosedTab(): boolean;
  /** Closes the active tab; the last one closes the window. */
  closeActiveTab(): Promise<unknown> | unknown;
  /** The design page of a design tab printed under another title, its assets settled and inside the page. */
  printDesignCopy(tabId: string, title: string): Promise<string>;
  /** Opens a design page as a new, unsaved design tab. */
  openDesignPage(design: { html: string; name: string }): Promise<unknown>;
  startRenamingTab(tabId: string): void;
  /** The name a design or project tab shows. */
  tabName(tab: Tab): string;
  /** The observable status of a design or project tab ({name, dirty}); null for Home. */
  tabDirty(tab: Tab): TabStatusStore | null;
  /** Closes a tab once its design has settled (saved, or its changes let go). */
  closeTab(id: string): Promise<unknown> | unknown;
  newDesignTab(): void;
  /** Where the tab's design or project is on disk: a design's file path or a project's folder; null when it has none. */
  tabPlace(tab: Tab): string | null;
  /** The time of the last save the user asked for in this window. */
  savedAt: { getState(): { at: number | null }; subscribe(listener: () => void): () => void };
  SettingsApp: ComponentType;
  /** Pages of their own subsystems, fetched the first time their address is shown. */
  loadOAuthRoute: () => Promise<{ default: ComponentType }>;
  loadConnectCLIRoute: () => Promise<{ default: ComponentType }>;
  loadResetPasswordRoute: () => Promise<{ default: ComponentType }>;
  HomeScreen: ComponentType;
  DesignView: ComponentType<{ tabId: string }>;
  /** The groups a feature shows in a Settings section, keyed by the section's id. */
  settingsGroups: Partial<Record<string, ComponentType>>;
}

export interface TabStatusStore {
  getState(): { name: string; dirty: boolean };
  subscribe(listener: () => void): () => void;
}

const provided: Partial<ShellServices> = {};
const listeners = new Set<() => void>();

export function provideShellServices(part: Partial<ShellServices>): () => void {
  Object.assign(provided, part);
  for (const listener of [...listeners]) listener();
  return () => {
    for (const key of Object.keys(part) as Array<keyof ShellServices>) if (provided[key] === part[key]) delete provided[key];
    for (const listener of [...listeners]) listener();
  };
}

export function service<K extends keyof ShellServices>(key: K): ShellServices[K] | undefined {
  return provided[key];
}

export function onServicesChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The notice for a feature whose subsystem is not in this build. */
export function notAvailable(what: string): void {
  toasts.info(`${what} is not available yet.`);
}

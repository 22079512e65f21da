import type { ComponentType } from "react";
import type { DesignDocument, HeadFont } from "../document/model";
import type { SyncEngine } from "../document/storage";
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
  /** Reopens the last closed tab; false when there is none. */
  reopenClosedTab(): boolean;
  /** Closes the active tab; the last one closes the window. */
  closeActiveTab(): Promise<unknown> | unknown;
  /** The design page of a design tab printed under another title, its assets settled and inside the page. */
  printDesignCopy(tabId: string, title: string): Promise<string>;
  /** Opens a design page as a new, unsaved design tab. */
  openDesignPage(design: { html: string; name: string }): Promise<unknown>;
  startRenamingTab(tabId: string): void;
  /** Renames the design of a tab (its file on disk, or its title and stored name); false when nothing changed. */
  renameTabDesign(tabId: string, name: string): Promise<boolean>;
  /** Opens a copy of a design tab's design ("{name} copy"). */
  duplicateTabDesign(tabId: string): Promise<unknown> | unknown;
  /** Whether an agent's chat is working on the tab's design now. */
  agentWorking(tab: Tab): { getState(): boolean; subscribe(listener: () => void): () => void } | null;
  /** Why the design of a tab cannot be renamed, or null when it can. */
  renameRefusal(tabId: string): string | null;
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
  designStorage(): DesignStorage;
  recentDesigns: RecentDesigns;
  /** Renames a design file on disk in its folder, never over another file; gives the new path. */
  renameFileOnDisk(path: string, name: string): Promise<string | null>;
  /** Pages of their own subsystems, fetched the first time their address is shown. */
  loadOAuthRoute: () => Promise<{ default: ComponentType }>;
  loadConnectCLIRoute: () => Promise<{ default: ComponentType }>;
  loadResetPasswordRoute: () => Promise<{ default: ComponentType }>;
  HomeScreen: ComponentType;
  DesignView: ComponentType<{ tabId: string }>;
  /** The selected layers of a design as a prompt for an outside agent ("" without a selection). */
  selectionPrompt(doc: DesignDocument, ids: readonly string[]): string;
  /** Converts pasted HTML or SVG markup into a TSX fragment; nothing when it cannot. */
  htmlFragmentTSX(html: string, options: { colorScheme: "light" | "dark" }): Promise<string | null>;
  /**
   * Offers clipboard HTML that carries an import marker (layers copied from another design tool, a
   * captured web page) to the importers, which place it in the design tab `tab` (its tab context) and
   * show their own notice; true when one of them placed it.
   */
  placeClipboardImport(tab: unknown, html: string): Promise<boolean>;
  /** Layers copied from Figma in clipboard HTML as a design; nothing when the HTML holds none that read. */
  figmaClipboardToDocument(html: string, sink: (bytes: Uint8Array, mimeType: string, key: string) => Promise<string>, options?: { title?: string }): Promise<{ doc: DesignDocument } | null>;
  /** Runs a design-API snippet on the current page of the design tab `tab` (its tab context) as one user edit under `label`; gives what it returned and the warnings its helpers gave. */
  runDesignSnippet(tab: unknown, label: string, snippet: string): Promise<{ changed: boolean; value?: unknown; warnings?: string[] }>;
  /**
   * The Expo UI files of a screen (`target`: a canvas item's id or a component's name), and the tags
   * that had no match; throws with the reason when there is no such screen or it has no layers.
   */
  expoSwiftUI(doc: DesignDocument, target: string): { files: { path: string; code: string }[]; skipped: string[] };
  /** The SVG text of layers that are vectors; nothing otherwise. */
  designSVG(doc: DesignDocument, ids: readonly string[]): string | null;
  /** The SVG export of one canvas item's frame, captured from its rendering. */
  frameSVG(doc: DesignDocument, itemId: string): Promise<string | null>;
  /** Exports a frame of the active design, by its component name, into the Downloads folder. */
  exportFrameToDownloads(request: { frame: string; format: "png" | "jpg" | "webp" | "pdf"; scale: 1 | 2 | 3 }): Promise<unknown>;
  /** Draws a design's thumbnail, the 720 × 400 JPEG its card shows; rejects with the reason it cannot. */
  drawThumbnail(doc: DesignDocument): Promise<Uint8Array>;
  /** Reads stored bytes of another design tool's file (".pen" or ".fig") as a design. */
  importStoredDesign(bytes: Uint8Array, kind: ".pen" | ".fig"): Promise<DesignDocument>;
  /** The groups a feature shows in a Settings section, keyed by the section's id. */
  settingsGroups: Partial<Record<string, ComponentType>>;
}

/** An entry of the recent designs list: a file opened by path, or a stored design. */
export type RecentDesign =
  | { id: string; kind: "local"; path: string; name: string; updatedAt: string }
  | { id: string; kind: "storage"; providerId: string; documentId: string; name: string; updatedAt: string };

/** The recent designs list as Home reads and trims it. */
export interface RecentDesigns {
  getState(): readonly RecentDesign[];
  subscribe(listener: () => void): () => void;
  forget(id: string): void;
  /** Empties the list; gives the function that puts it back. */
  clear(): () => void;
  rename(id: string, name: string): void;
}

/** Where new designs are kept: the storage engine, the provider new designs go to, and the recent list. */
export interface DesignStorage {
  engine: SyncEngine;
  preferredProvider(): string;
  /** Names of the recent designs list. */
  recentDesignNames(): string[];
  noteStored(providerId: string, documentId: string, name: string): void;
  /** The Inter faces the app carries, which a new design uses instead of fetching Inter. */
  bundledInter: HeadFont;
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

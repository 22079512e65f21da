// The editor's preferences: one record in local storage shared by every window of the
// origin, and a few single-value layout preferences beside it. Every reader subscribes,
// so a change (here or in another window) takes effect at once everywhere.

import { createStore, type StoreApi } from "zustand/vanilla";
import { invokeHost } from "./bridge";
import { isDesktop } from "./env";
import { HOST_COMMANDS } from "./host-commands";
import { createLogger } from "./log";

const storageLog = createLogger("Storage");
const menuLog = createLogger("Menu");

export const PREFERENCES_KEY = "plovik:preferences:v1";

export interface Preferences {
  version: 1;
  recovery: { enabled: boolean };
  autosave: { enabled: boolean };
  agentGlow: { enabled: boolean };
  editing: { snapping: { geometry: boolean; objects: boolean; pixelGrid: boolean } };
  view: { pixelPreview: boolean; layoutGrids: boolean; hideFrameOverlays: boolean };
  analytics: { enabled: boolean };
  notifications: { enabled: boolean };
  onboarding: { checklistDismissed: boolean };
}

export type SnappingFlags = Preferences["editing"]["snapping"];
export type ViewFlags = Preferences["view"];

export const DEFAULT_PREFERENCES: Readonly<Preferences> = Object.freeze({
  version: 1,
  recovery: { enabled: true },
  autosave: { enabled: true },
  agentGlow: { enabled: true },
  editing: { snapping: { geometry: true, objects: true, pixelGrid: true } },
  view: { pixelPreview: false, layoutGrids: true, hideFrameOverlays: true },
  analytics: { enabled: true },
  notifications: { enabled: true },
  onboarding: { checklistDismissed: false },
});

const isPlainObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

// Earlier builds wrote a flag under its dotted name ("autosave.enabled") at the top of the
// record; that spelling is still read, and wins over the nested one.
function storedFlag(record: Record<string, unknown>, path: string): boolean | undefined {
  const dotted = record[path];
  if (typeof dotted === "boolean") return dotted;
  let node: unknown = record;
  for (const part of path.split(".")) node = isPlainObject(node) ? node[part] : undefined;
  return typeof node === "boolean" ? node : undefined;
}

/** The preference record of any decoded value: defaults for what is missing or of the wrong type. */
export function normalisePreferences(value: unknown): Preferences {
  const d = DEFAULT_PREFERENCES;
  if (!isPlainObject(value)) return structuredClone(d) as Preferences;
  const flag = (path: string, fallback: boolean) => storedFlag(value, path) ?? fallback;
  return {
    version: 1,
    recovery: { enabled: flag("recovery.enabled", d.recovery.enabled) },
    autosave: { enabled: flag("autosave.enabled", d.autosave.enabled) },
    agentGlow: { enabled: flag("agentGlow.enabled", d.agentGlow.enabled) },
    editing: {
      snapping: {
        geometry: flag("editing.snapping.geometry", d.editing.snapping.geometry),
        objects: flag("editing.snapping.objects", d.editing.snapping.objects),
        pixelGrid: flag("editing.snapping.pixelGrid", d.editing.snapping.pixelGrid),
      },
    },
    view: {
      pixelPreview: flag("view.pixelPreview", d.view.pixelPreview),
      layoutGrids: flag("view.layoutGrids", d.view.layoutGrids),
      hideFrameOverlays: flag("view.hideFrameOverlays", d.view.hideFrameOverlays),
    },
    analytics: { enabled: flag("analytics.enabled", d.analytics.enabled) },
    notifications: { enabled: flag("notifications.enabled", d.notifications.enabled) },
    // Someone who already had preferences stored has been through the start.
    onboarding: { checklistDismissed: flag("onboarding.checklistDismissed", true) },
  };
}

/** Decodes stored JSON text, nothing when there is none or it does not decode. */
export function decodeStored(text: string | null | undefined): unknown {
  if (text == null) return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

function storageArea(): Storage | undefined {
  try {
    return typeof localStorage === "undefined" ? undefined : localStorage;
  } catch {
    return undefined;
  }
}

function readRaw(key: string): string | null {
  try {
    return storageArea()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export interface PersistentStoreOptions {
  /** The value is a plain string, stored as itself rather than as JSON. */
  raw?: boolean;
}

/**
 * An observable value kept under one local-storage key: read once (at its first use), written
 * back on every change, and replaced (without writing) when another window changes the key.
 */
export function persistentStore<T>(key: string, parse: (stored: unknown) => T, options: PersistentStoreOptions = {}): StoreApi<T> {
  // Reading waits for the first use, so a page that sets up its storage after loading this module is read as it is then.
  let store: StoreApi<T> | null = null;
  const open = () => (store ??= openPersistentStore(key, parse, options));
  return {
    getState: () => open().getState(),
    getInitialState: () => open().getInitialState(),
    setState: ((...args: Parameters<StoreApi<T>["setState"]>) => open().setState(...args)) as StoreApi<T>["setState"],
    subscribe: (listener) => open().subscribe(listener),
  };
}

function openPersistentStore<T>(key: string, parse: (stored: unknown) => T, options: PersistentStoreOptions): StoreApi<T> {
  const decode = (text: string | null | undefined) => (options.raw ? (text ?? undefined) : decodeStored(text));
  const store = createStore<T>(() => parse(decode(readRaw(key))));
  let fromOtherWindow = false;
  store.subscribe((value) => {
    if (fromOtherWindow) return;
    try {
      const area = storageArea();
      if (!area) throw new Error("local storage is not available");
      area.setItem(key, options.raw ? String(value) : JSON.stringify(value));
    } catch (error) {
      storageLog.warn(`Could not save ${key}`, error);
    }
  });
  if (typeof window !== "undefined") {
    window.addEventListener("storage", (event) => {
      // A null key means another window cleared the whole storage.
      if (event.key !== null && event.key !== key) return;
      const area = storageArea();
      if (event.storageArea && area && event.storageArea !== area) return;
      fromOtherWindow = true;
      try {
        store.setState(parse(decode(event.key === null ? null : event.newValue)), true);
      } finally {
        fromOtherWindow = false;
      }
    });
  }
  return store;
}

/** Parse functions for stored values: anything of the wrong shape gives the fallback. */
export const parseBoolean = (fallback: boolean) => (v: unknown): boolean => (typeof v === "boolean" ? v : fallback);
export const parseString = (fallback: string) => (v: unknown): string => (typeof v === "string" ? v : fallback);
export const parseStringList = (v: unknown): string[] => (Array.isArray(v) ? v.filter((m): m is string => typeof m === "string") : []);
const parseNumber = (fallback: number) => (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

export const preferences: StoreApi<Preferences> = persistentStore(PREFERENCES_KEY, normalisePreferences);

function replace(change: (p: Preferences) => Preferences): void {
  preferences.setState(change(preferences.getState()), true);
}

export const setRecovery = (on: boolean) => replace((p) => ({ ...p, recovery: { enabled: on } }));
export const setAutosave = (on: boolean) => replace((p) => ({ ...p, autosave: { enabled: on } }));
export const setAgentGlow = (on: boolean) => replace((p) => ({ ...p, agentGlow: { enabled: on } }));
export const setAnalytics = (on: boolean) => replace((p) => ({ ...p, analytics: { enabled: on } }));
export const setNotifications = (on: boolean) => replace((p) => ({ ...p, notifications: { enabled: on } }));
export const setSnapping = (partial: Partial<SnappingFlags>) =>
  replace((p) => ({ ...p, editing: { ...p.editing, snapping: { ...p.editing.snapping, ...partial } } }));
export const setView = (partial: Partial<ViewFlags>) => replace((p) => ({ ...p, view: { ...p.view, ...partial } }));
export const hideFrameOverlays = (): boolean => preferences.getState().view.hideFrameOverlays;

/** The checkbox menu items and the preference each one shows. */
export const menuCheckedState: Readonly<Record<string, (p: Preferences) => boolean>> = Object.freeze({
  autosave: (p) => p.autosave.enabled,
  "snap-geometry": (p) => p.editing.snapping.geometry,
  "snap-objects": (p) => p.editing.snapping.objects,
  "snap-pixel-grid": (p) => p.editing.snapping.pixelGrid,
  "pixel-preview": (p) => p.view.pixelPreview,
  "layout-grids": (p) => p.view.layoutGrids,
  "project.hideOverlays": (p) => p.view.hideFrameOverlays,
});

/** Sets the native check marks from `record` on the desktop; resolves once every item has answered. */
export async function syncNativeMenuChecked(record: Preferences): Promise<void> {
  if (!isDesktop) return;
  const sent = Object.entries(menuCheckedState).map(([id, checked]) => invokeHost(HOST_COMMANDS.setNativeMenuChecked, { id, checked: checked(record) }));
  const failed = (await Promise.allSettled(sent)).find((r): r is PromiseRejectedResult => r.status === "rejected");
  if (failed) menuLog.error("Failed to synchronize native menu preferences:", failed.reason);
}

export const minimapShown = persistentStore("plovik:minimap-shown", parseBoolean(true));
export const collapsedSections = persistentStore("plovik:collapsed-sections", parseStringList);
export const openPanelSections = persistentStore("plovik:open-panel-sections", parseStringList);
/** The stored width of the properties aside, unclamped; the aside keeps it within its bounds. */
export const propertiesWidth = persistentStore("plovik:properties-width", parseNumber(240));

/** The section asked to scroll itself into view; it clears the store when it has. */
export const sectionReveal = createStore<{ id: string } | null>(() => null);

const toggled = (list: readonly string[], id: string) => (list.includes(id) ? list.filter((x) => x !== id) : [...list, id]);

export const toggleMinimap = () => minimapShown.setState(!minimapShown.getState(), true);
export const toggleCollapsedSection = (id: string) => collapsedSections.setState(toggled(collapsedSections.getState(), id), true);
export const toggleOpenSection = (id: string) => openPanelSections.setState(toggled(openPanelSections.getState(), id), true);

export function revealSection(id: string): void {
  const open = openPanelSections.getState();
  if (!open.includes(id)) openPanelSections.setState([...open, id], true);
  sectionReveal.setState({ id }, true);
}

// The preferences the canvas works with, read from the editor's stored preference record
// and followed when another window changes it. Only reading lives here; the record is
// written by the editor's settings.

import { createStore, type StoreApi } from "zustand/vanilla";

export const PREFERENCES_KEY = "plovik:preferences:v1";

export interface ViewPreferences {
  pixelPreview: boolean;
  layoutGrids: boolean;
}

export const DEFAULT_VIEW_PREFERENCES: Readonly<ViewPreferences> = { pixelPreview: false, layoutGrids: true };

/** Snapping while moving and resizing: to other layers, and to whole pixels. */
export interface SnappingPreferences {
  objects: boolean;
  pixelGrid: boolean;
}

export const DEFAULT_SNAPPING_PREFERENCES: Readonly<SnappingPreferences> = { objects: true, pixelGrid: true };

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function decodeRecord(text: string | null | undefined): Record<string, unknown> {
  try {
    const value: unknown = text == null ? undefined : JSON.parse(text);
    return isRecord(value) ? value : {};
  } catch {
    return {};
  }
}

// The record may spell a flag with a dotted key ("view.pixelPreview") or nest it; the dotted one wins,
// as it does for the other readers of the record.
function readFlag(record: Record<string, unknown>, path: string, fallback: boolean): boolean {
  const dotted = record[path];
  if (typeof dotted === "boolean") return dotted;
  let node: unknown = record;
  for (const part of path.split(".")) node = isRecord(node) ? node[part] : undefined;
  return typeof node === "boolean" ? node : fallback;
}

function readFlags<T extends object>(text: string | null | undefined, prefix: string, defaults: Readonly<T>): T {
  const record = decodeRecord(text);
  const out = { ...defaults } as Record<string, boolean>;
  for (const key of Object.keys(defaults)) out[key] = readFlag(record, `${prefix}.${key}`, (defaults as Record<string, boolean>)[key]);
  return out as T;
}

/** The view flags of a stored record's text; anything unreadable gives the defaults. */
export function parseViewPreferences(text: string | null | undefined): ViewPreferences {
  return readFlags(text, "view", DEFAULT_VIEW_PREFERENCES);
}

/** The snapping flags of a stored record's text; anything unreadable gives the defaults (both on). */
export function parseSnappingPreferences(text: string | null | undefined): SnappingPreferences {
  return readFlags(text, "editing.snapping", DEFAULT_SNAPPING_PREFERENCES);
}

function readStored(storage: Storage | undefined): string | null {
  try {
    return storage?.getItem(PREFERENCES_KEY) ?? null;
  } catch {
    return null;
  }
}

type Followed<T> = Pick<StoreApi<T>, "getState" | "getInitialState" | "subscribe">;

function sameFlags<T extends object>(a: T, b: T): boolean {
  return (Object.keys(a) as Array<keyof T>).every((k) => a[k] === b[k]);
}

/** A store of some flags of the record that follows changes made by other windows. */
function followRecord<T extends object>(parse: (text: string | null | undefined) => T): StoreApi<T> {
  const storage = typeof localStorage === "undefined" ? undefined : localStorage;
  const store = createStore<T>(() => parse(readStored(storage)));
  if (typeof window !== "undefined") {
    window.addEventListener("storage", (e) => {
      if (e.key !== null && e.key !== PREFERENCES_KEY) return;
      const next = parse(e.key === null ? null : e.newValue);
      if (!sameFlags(next, store.getState())) store.setState(next, true);
    });
  }
  return store;
}

export type ViewPreferencesStore = Followed<ViewPreferences>;
export type SnappingPreferencesStore = Followed<SnappingPreferences>;

let sharedView: StoreApi<ViewPreferences> | null = null;
let sharedSnapping: StoreApi<SnappingPreferences> | null = null;

/** One store per page, so every canvas of every tab follows the same record. */
export function viewPreferences(): ViewPreferencesStore {
  sharedView ??= followRecord(parseViewPreferences);
  return sharedView;
}

/** One store per page for the snapping flags, read by every move and resize. */
export function snappingPreferences(): SnappingPreferencesStore {
  sharedSnapping ??= followRecord(parseSnappingPreferences);
  return sharedSnapping;
}

// The preferences the canvas works with: its slices of the editor's shared preference
// record, each changing only when one of its own flags does.

import { createStore, type StoreApi } from "zustand/vanilla";
import { decodeStored, normalisePreferences, preferences, type Preferences } from "../../../shell/preferences";

export { PREFERENCES_KEY } from "../../../shell/preferences";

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

function pick<T extends object>(from: object, defaults: Readonly<T>): T {
  const out = {} as Record<string, unknown>;
  for (const key of Object.keys(defaults)) out[key] = (from as Record<string, unknown>)[key];
  return out as T;
}

const viewOf = (p: Preferences): ViewPreferences => pick(p.view, DEFAULT_VIEW_PREFERENCES);
const snappingOf = (p: Preferences): SnappingPreferences => pick(p.editing.snapping, DEFAULT_SNAPPING_PREFERENCES);

/** The view flags of a stored record's text; anything unreadable gives the defaults. */
export function parseViewPreferences(text: string | null | undefined): ViewPreferences {
  return viewOf(normalisePreferences(decodeStored(text)));
}

/** The snapping flags of a stored record's text; anything unreadable gives the defaults (both on). */
export function parseSnappingPreferences(text: string | null | undefined): SnappingPreferences {
  return snappingOf(normalisePreferences(decodeStored(text)));
}

type Followed<T> = Pick<StoreApi<T>, "getState" | "getInitialState" | "subscribe">;

function sameFlags<T extends object>(a: T, b: T): boolean {
  return (Object.keys(a) as Array<keyof T>).every((k) => a[k] === b[k]);
}

/** A store of some flags of the shared record that changes only when one of those flags does. */
function followRecord<T extends object>(slice: (p: Preferences) => T): StoreApi<T> {
  const store = createStore<T>(() => slice(preferences.getState()));
  preferences.subscribe((record) => {
    const next = slice(record);
    if (!sameFlags(next, store.getState())) store.setState(next, true);
  });
  return store;
}

export type ViewPreferencesStore = Followed<ViewPreferences>;
export type SnappingPreferencesStore = Followed<SnappingPreferences>;

let sharedView: StoreApi<ViewPreferences> | null = null;
let sharedSnapping: StoreApi<SnappingPreferences> | null = null;

/** One store per page, so every canvas of every tab follows the same record. */
export function viewPreferences(): ViewPreferencesStore {
  sharedView ??= followRecord(viewOf);
  return sharedView;
}

/** One store per page for the snapping flags, read by every move and resize. */
export function snappingPreferences(): SnappingPreferencesStore {
  sharedSnapping ??= followRecord(snappingOf);
  return sharedSnapping;
}

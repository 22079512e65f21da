// The two view preferences the canvas draws with, read from the editor's stored
// preference record and followed when another window changes it. Only reading lives
// here; the record is written by the editor's settings.

import { createStore, type StoreApi } from "zustand/vanilla";

export const PREFERENCES_KEY = "plovik:preferences:v1";

export interface ViewPreferences {
  pixelPreview: boolean;
  layoutGrids: boolean;
}

export const DEFAULT_VIEW_PREFERENCES: Readonly<ViewPreferences> = { pixelPreview: false, layoutGrids: true };

const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/** The view flags of a stored record's text; anything unreadable gives the defaults. */
export function parseViewPreferences(text: string | null | undefined): ViewPreferences {
  let value: unknown;
  try {
    value = text == null ? undefined : JSON.parse(text);
  } catch {
    value = undefined;
  }
  const record = isRecord(value) ? value : {};
  const view = isRecord(record.view) ? record.view : {};
  // The record may spell a flag with a dotted key ("view.pixelPreview") or nest it; the dotted one wins,
  // as it does for the other readers of the record.
  const flag = (key: keyof ViewPreferences) => {
    const dotted = record[`view.${key}`];
    if (typeof dotted === "boolean") return dotted;
    return typeof view[key] === "boolean" ? (view[key] as boolean) : DEFAULT_VIEW_PREFERENCES[key];
  };
  return { pixelPreview: flag("pixelPreview"), layoutGrids: flag("layoutGrids") };
}

function readStored(storage: Storage | undefined): string | null {
  try {
    return storage?.getItem(PREFERENCES_KEY) ?? null;
  } catch {
    return null;
  }
}

export type ViewPreferencesStore = Pick<StoreApi<ViewPreferences>, "getState" | "getInitialState" | "subscribe">;

let shared: StoreApi<ViewPreferences> | null = null;

/** One store per page, so every canvas of every tab follows the same record. */
export function viewPreferences(): ViewPreferencesStore {
  if (shared) return shared;
  const storage = typeof localStorage === "undefined" ? undefined : localStorage;
  const store = createStore<ViewPreferences>(() => parseViewPreferences(readStored(storage)));
  shared = store;
  if (typeof window !== "undefined") {
    window.addEventListener("storage", (e) => {
      if (e.key !== null && e.key !== PREFERENCES_KEY) return;
      const next = parseViewPreferences(e.key === null ? null : e.newValue);
      const now = store.getState();
      if (next.pixelPreview !== now.pixelPreview || next.layoutGrids !== now.layoutGrids) store.setState(next, true);
    });
  }
  return store;
}

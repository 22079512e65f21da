// What Home remembers of how it is shown: the view, the hidden templates, the archive and
// Mac-project flags, and the search text.

import { createStore } from "zustand/vanilla";
import { parseBoolean, parseStringList, persistentStore } from "../preferences";

export type HomeView = "grid" | "list";

export const HOME_VIEW_KEY = "plovik:home-files-view";
export const HIDDEN_TEMPLATES_KEY = "plovik:home-hidden-templates";
export const ALL_MAC_PROJECTS_KEY = "plovik:all-mac-projects";
export const DEFAULT_HIDDEN_TEMPLATES: readonly string[] = ["portfolio", "pricing", "blog-post"];

export const homeView = persistentStore<HomeView>(HOME_VIEW_KEY, (v) => (v === "list" ? "list" : "grid"), { raw: true });
export const hiddenTemplates = persistentStore<string[]>(HIDDEN_TEMPLATES_KEY, (v) => (v === undefined || v === null ? [...DEFAULT_HIDDEN_TEMPLATES] : parseStringList(v)));
export const allMacProjects = persistentStore<boolean>(ALL_MAC_PROJECTS_KEY, parseBoolean(false));
/** Page memory: Home starts on the recent designs. */
export const showArchived = createStore<boolean>(() => false);
export const homeSearch = createStore<string>(() => "");

export const toggleView = () => homeView.setState(homeView.getState() === "grid" ? "list" : "grid", true);

export function setTemplateHidden(id: string, hidden: boolean): void {
  const now = hiddenTemplates.getState().filter((t) => t !== id);
  hiddenTemplates.setState(hidden ? [...now, id] : now, true);
}

/** Whether a text matches the search: case-insensitive, and a blank search matches everything. */
export function matchesSearch(search: string, ...texts: Array<string | undefined>): boolean {
  const needle = search.trim().toLowerCase();
  if (!needle) return true;
  return texts.some((t) => t !== undefined && t.toLowerCase().includes(needle));
}

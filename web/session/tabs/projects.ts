// Project locations, their keys and the list of recently opened projects.

import { createStore } from "zustand/vanilla";
import { createLogger } from "../../shell/log";

const log = createLogger("Storage");

export type ProjectLocation =
  | { kind: "local"; folder: string }
  | { kind: "remote"; folder: string; deviceId: string | null; folderId: string; path: string; zed?: { host: string; user: string; path: string } };

export interface RecentProject {
  location: ProjectLocation;
  name: string;
  openedAt: string;
}

export const RECENT_PROJECTS_KEY = "plovik:recent-projects";
export const RECENT_PROJECTS_LIMIT = 12;

export function projectKey(location: ProjectLocation): string {
  if (location.kind === "local") return `local:${location.folder}`;
  return `remote:${location.deviceId ?? ""}:${location.folderId}:${location.path}`;
}

export function localProject(folder: string): ProjectLocation {
  return { kind: "local", folder };
}

export function remoteProject(o: { deviceName: string; folderName: string; deviceId: string | null; folderId: string; path: string; zed?: { host: string; user: string; path: string } }): ProjectLocation {
  const where = [o.folderName, o.path].filter(Boolean).join("/");
  const folder = [o.deviceName, where].filter(Boolean).join(": ");
  const location: ProjectLocation = { kind: "remote", folder, deviceId: o.deviceId, folderId: o.folderId, path: o.path };
  if (o.zed) location.zed = o.zed;
  return location;
}

const isText = (v: unknown): v is string => typeof v === "string";

/** A valid location, or null. */
export function readLocation(value: unknown): ProjectLocation | null {
  if (!value || typeof value !== "object") return null;
  const v = value as Record<string, unknown>;
  if (v.kind === "local") return isText(v.folder) && v.folder ? { kind: "local", folder: v.folder } : null;
  if (v.kind !== "remote") return null;
  if (!isText(v.folder) || !isText(v.folderId) || !isText(v.path) || !(v.deviceId === null || isText(v.deviceId))) return null;
  const location: ProjectLocation = { kind: "remote", folder: v.folder, deviceId: v.deviceId, folderId: v.folderId, path: v.path };
  if (v.zed !== undefined) {
    const z = v.zed as Record<string, unknown> | null;
    if (!z || !isText(z.host) || !isText(z.user) || !isText(z.path)) return null;
    location.zed = { host: z.host, user: z.user, path: z.path };
  }
  return location;
}

/** The name of a project: the last non-empty slash-separated part of its folder text. */
export function projectName(location: ProjectLocation): string {
  return location.folder.split("/").filter((p) => p.trim() !== "").at(-1) ?? location.folder;
}

/** Reads the stored list leniently: bad entries go, the rest is cut to twelve. */
export function readRecentProjects(value: unknown): RecentProject[] {
  if (!Array.isArray(value)) return [];
  const out: RecentProject[] = [];
  for (const entry of value) {
    if (!entry || typeof entry !== "object") continue;
    const e = entry as Record<string, unknown>;
    const location = readLocation(e.location);
    if (!location || !isText(e.name) || !isText(e.openedAt)) continue;
    out.push({ location, name: e.name, openedAt: e.openedAt });
  }
  return out.slice(0, RECENT_PROJECTS_LIMIT);
}

function parseStored(text: string | null): RecentProject[] {
  if (text === null) return [];
  try {
    return readRecentProjects(JSON.parse(text));
  } catch {
    return [];
  }
}

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export const recentProjects = createStore<RecentProject[]>(() => parseStored(storage()?.getItem(RECENT_PROJECTS_KEY) ?? null));

let writing = false;
recentProjects.subscribe((list) => {
  if (writing) return;
  try {
    storage()?.setItem(RECENT_PROJECTS_KEY, JSON.stringify(list));
  } catch (e) {
    log.warn(`Could not save ${RECENT_PROJECTS_KEY}`, e);
  }
});

/** Other windows' changes to the list arrive through the storage event. */
export function followRecentProjects(target: Pick<Window, "addEventListener" | "removeEventListener"> | undefined = typeof window === "undefined" ? undefined : window): () => void {
  const onStorage = (event: StorageEvent) => {
    if (event.key !== RECENT_PROJECTS_KEY) return;
    writing = true;
    try {
      recentProjects.setState(parseStored(event.newValue), true);
    } finally {
      writing = false;
    }
  };
  target?.addEventListener("storage", onStorage as EventListener);
  return () => target?.removeEventListener("storage", onStorage as EventListener);
}

export function rememberProject(location: ProjectLocation, now: Date = new Date()): void {
  const key = projectKey(location);
  const rest = recentProjects.getState().filter((p) => projectKey(p.location) !== key);
  recentProjects.setState([{ location, name: projectName(location), openedAt: now.toISOString() }, ...rest].slice(0, RECENT_PROJECTS_LIMIT), true);
}

export function forgetProject(location: ProjectLocation): void {
  const key = projectKey(location);
  recentProjects.setState(recentProjects.getState().filter((p) => projectKey(p.location) !== key), true);
}

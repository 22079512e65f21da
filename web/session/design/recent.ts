// The page's list of the last designs it opened or saved, files and stored designs, newest
// first. Every window of the app shares it through local storage; a local file is also handed
// to the desktop's own recent documents, which feed File > Open Recent.

import { isDesktop } from "../../shell/env";
import { invokeHost } from "../../shell/bridge";
import { HOST_COMMANDS } from "../../shell/host-commands";
import { createLogger } from "../../shell/log";
import { persistentStore } from "../../shell/preferences";

export const RECENT_DOCUMENTS_KEY = "plovik:recent-documents";
export const RECENT_DOCUMENTS_LIMIT = 10;

export type RecentDocument =
  | { id: string; kind: "local"; path: string; name: string; updatedAt: string }
  | { id: string; kind: "storage"; providerId: string; documentId: string; name: string; updatedAt: string };

export type RecentNote = { kind: "local"; path: string } | { kind: "storage"; providerId: string; documentId: string; name: string };

const shellLog = createLogger("Shell");

export const localId = (path: string): string => `local:${path}`;
export const storageId = (providerId: string, documentId: string): string => `storage:${providerId}:${documentId}`;

/** The last path component, as the desktop shows the file. */
export function lastComponent(path: string): string {
  return path.split("/").filter((part) => part !== "").at(-1) ?? path;
}

const isText = (value: unknown): value is string => typeof value === "string" && value !== "";
const isTime = (value: unknown): value is string => isText(value) && !Number.isNaN(Date.parse(value));

function readEntry(value: unknown): RecentDocument | null {
  if (!value || typeof value !== "object") return null;
  const e = value as Record<string, unknown>;
  // Entries written before kinds and ids carried `openedAt`; they are read as the same design.
  const updatedAt = isTime(e.updatedAt) ? e.updatedAt : e.kind === undefined && isTime(e.openedAt) ? e.openedAt : null;
  if (!updatedAt) return null;
  if ((e.kind === "local" || e.kind === undefined) && isText(e.path) && e.path.startsWith("/")) {
    const id = localId(e.path);
    if (e.kind === "local" && e.id !== id) return null;
    return { id, kind: "local", path: e.path, name: isText(e.name) && e.kind === "local" ? e.name : lastComponent(e.path), updatedAt };
  }
  if ((e.kind === "storage" || e.kind === undefined) && isText(e.providerId) && isText(e.documentId) && isText(e.name)) {
    const id = storageId(e.providerId, e.documentId);
    if (e.kind === "storage" && e.id !== id) return null;
    return { id, kind: "storage", providerId: e.providerId, documentId: e.documentId, name: e.name, updatedAt };
  }
  return null;
}

/** Reads a stored list leniently: entries of another shape go, a design listed twice keeps its newer place, at most ten. */
export function readRecentDocuments(value: unknown): RecentDocument[] {
  if (!Array.isArray(value)) return [];
  const out: RecentDocument[] = [];
  const seen = new Set<string>();
  for (const raw of value) {
    const entry = readEntry(raw);
    if (!entry || seen.has(entry.id)) continue;
    seen.add(entry.id);
    out.push(entry);
  }
  return out.slice(0, RECENT_DOCUMENTS_LIMIT);
}

/** Saved on every change (a failure is logged) and replaced when another window of the app changes it. */
export const recentStore = persistentStore(RECENT_DOCUMENTS_KEY, readRecentDocuments);

export function recentDocuments(): RecentDocument[] {
  return recentStore.getState();
}

function putFirst(entry: RecentDocument, list: readonly RecentDocument[] = recentStore.getState()): void {
  recentStore.setState([entry, ...list.filter((e) => e.id !== entry.id)].slice(0, RECENT_DOCUMENTS_LIMIT), true);
}

/**
 * Puts a design first in the list with the current time; a file goes to the desktop's recent
 * documents first, and a failure there leaves the page's list as it would be.
 */
export function noteRecentDocument(note: RecentNote, now: Date = new Date()): void {
  const updatedAt = now.toISOString();
  if (note.kind === "local") {
    if (isDesktop) void invokeHost(HOST_COMMANDS.noteRecentDocument, { path: note.path }).catch((e) => shellLog.warn("Could not add the design to the recent documents:", e));
    putFirst({ id: localId(note.path), kind: "local", path: note.path, name: lastComponent(note.path), updatedAt });
    return;
  }
  putFirst({ id: storageId(note.providerId, note.documentId), kind: "storage", providerId: note.providerId, documentId: note.documentId, name: note.name, updatedAt });
}

export function renameRecentDocument(id: string, name: string): void {
  recentStore.setState(recentStore.getState().map((e) => (e.id === id ? { ...e, name } : e)), true);
}

/** A file moved on disk (Save As, a rename): its entry takes the new path; a file not listed is noted. */
export function moveRecentDocument(from: string, to: string, now: Date = new Date()): void {
  const list = recentStore.getState();
  const at = list.findIndex((e) => e.id === localId(from));
  if (at < 0) return noteRecentDocument({ kind: "local", path: to }, now);
  const moved: RecentDocument = { ...(list[at] as Extract<RecentDocument, { kind: "local" }>), id: localId(to), path: to, name: lastComponent(to) };
  recentStore.setState(
    list.flatMap((e, i) => (i === at ? [moved] : e.id === moved.id ? [] : [e])),
    true,
  );
}

export function forgetRecentDocument(id: string): void {
  recentStore.setState(recentStore.getState().filter((e) => e.id !== id), true);
}

export function forgetStoredDesign(providerId: string, documentId: string): void {
  forgetRecentDocument(storageId(providerId, documentId));
}

/** Empties the list; the returned function puts the old list back. */
export function clearRecentDocuments(): () => void {
  const before = recentStore.getState();
  recentStore.setState([], true);
  return () => recentStore.setState(before, true);
}

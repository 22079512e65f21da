// The tabs of one window: Home first and always there, design tabs with their
// sessions, project tabs, problem marks and the reopen stack; activating, cycling
// and closing tabs. The shell's tab store holds the records; the ways of opening
// a design or a project are in open.ts.

import { createStore as createObservable, type StoreApi } from "zustand/vanilla";
import { CLOUD_PROVIDER, MAC_PROVIDER } from "../../document/storage";
import { tabStore, HOME_TAB, type Tab, type TabState } from "../../shell/tabs";
import { createLogger } from "../../shell/log";
import { createSession, createTabContext, displayName, startLifecycle, type DesignSession, type Lifecycle, type TabContext } from "../design";
import { localProject, readLocation, type ProjectLocation } from "./projects";

const log = createLogger("Editor");

export { tabStore, HOME_TAB };

export type TabProblem = "sign-in" | "other" | "missing";

export interface DesignTab {
  id: string;
  kind: "design";
  session: DesignSession;
  ctx: TabContext;
  fileId: string | null;
  lifecycle: Lifecycle;
}

export interface ProjectStatus {
  name: string;
  dirty: boolean;
}

export interface ProjectSession {
  id: string;
  location: ProjectLocation;
  status: StoreApi<ProjectStatus>;
  chat: { dispose(): void } | null;
  open(): Promise<void>;
  close(): void | Promise<void>;
}

export interface ProjectTab {
  id: string;
  kind: "project";
  project: ProjectSession;
  stopQuitCleanup: () => void;
}

export type HomeTab = { id: "home"; kind: "home" };
export type TabRecord = HomeTab | DesignTab | ProjectTab;

export type ReopenRecord =
  | { kind: "path"; path: string }
  | { kind: "plovik"; fileId: string }
  | { kind: "this-mac"; documentId: string }
  | { kind: "project"; location: ProjectLocation };

export const tabProblems = createObservable<Record<string, TabProblem>>(() => ({}));

export const REOPEN_LIMIT = 10;
let reopenStack: ReopenRecord[] = [];
/** The reopen stack, oldest first (for tests and window-session restore). */
export function reopenRecords(): readonly ReopenRecord[] {
  return reopenStack;
}
/** Takes the most recently closed tab's record off the stack. */
export function popReopenRecord(): ReopenRecord | undefined {
  return reopenStack.pop();
}

export function clearReopenStack(): void {
  reopenStack = [];
}

// ---------------------------------------------------------------------------
// Queries

const records = (state: TabState = tabStore.getState()) => state.tabs as unknown as TabRecord[];

export function activeTab(state: TabState = tabStore.getState()): TabRecord {
  return records(state).find((t) => t.id === state.activeId) ?? HOME_TAB as HomeTab;
}

export function designTabs(state?: TabState): DesignTab[] {
  return records(state).filter((t): t is DesignTab => t.kind === "design" && "session" in t);
}

export function projectTabs(state?: TabState): ProjectTab[] {
  return records(state).filter((t): t is ProjectTab => t.kind === "project" && "project" in t);
}

export function findDesignTab(id: string): DesignTab | undefined {
  return designTabs().find((t) => t.id === id);
}

export function findTabByFileId(fileId: string): DesignTab | undefined {
  return designTabs().find((t) => t.fileId === fileId || t.session.base.storage?.documentId === fileId);
}

export function findTabByPath(path: string): DesignTab | undefined {
  return designTabs().find((t) => t.session.base.path === path);
}

export function tabStatus(tab: TabRecord): StoreApi<{ name: string; dirty: boolean }> | null {
  if (tab.kind === "design") return tab.session.status;
  if (tab.kind === "project") return tab.project.status;
  return null;
}

export function anyTabDirty(): boolean {
  return records().some((t) => tabStatus(t)?.getState().dirty === true);
}

export function tabTitle(tab: TabRecord): string {
  if (tab.kind === "design") return displayName(tab.session);
  if (tab.kind === "project") return tab.project.status.getState().name;
  return "Home";
}

export function tabRoute(tab: Tab | TabRecord): string {
  if (tab.kind === "home") return "/";
  if (tab.kind === "design" && tab.fileId) return `/f/${tab.fileId}`;
  return "/design";
}

/** Runs `effect` for the active tab now and whenever the active record changes; gives the unsubscribe. */
export function followActiveTab(effect: (tab: TabRecord) => void | (() => void)): () => void {
  let current = activeTab();
  let cleanup = effect(current);
  const unsubscribe = tabStore.subscribe((state) => {
    const next = activeTab(state);
    if (next === current) return;
    current = next;
    cleanup?.();
    cleanup = effect(next);
  });
  return () => {
    unsubscribe();
    cleanup?.();
    cleanup = undefined;
  };
}

export function reopenRecordOf(tab: TabRecord): ReopenRecord | null {
  if (tab.kind === "project") return { kind: "project", location: tab.project.location };
  if (tab.kind !== "design") return null;
  const base = tab.session.base;
  if (base.path) return { kind: "path", path: base.path };
  const storage = base.saved ? base.storage : undefined;
  const fileId = tab.fileId ?? (storage?.providerId === CLOUD_PROVIDER ? storage.documentId : null);
  if (fileId) return { kind: "plovik", fileId };
  if (storage?.providerId === MAC_PROVIDER) return { kind: "this-mac", documentId: storage.documentId };
  return null;
}

const filled = (v: unknown): v is string => typeof v === "string" && v !== "";

export function readReopenRecord(value: unknown): ReopenRecord | null {
  if (!value || typeof value !== "object") return null;
  const v = value as Record<string, unknown>;
  switch (v.kind) {
    case "path":
      return filled(v.path) ? { kind: "path", path: v.path } : null;
    case "plovik":
      return filled(v.fileId) ? { kind: "plovik", fileId: v.fileId } : null;
    case "this-mac":
      return filled(v.documentId) ? { kind: "this-mac", documentId: v.documentId } : null;
    case "project": {
      const location = readLocation(v.location) ?? (filled(v.folder) ? localProject(v.folder) : null);
      return location ? { kind: "project", location } : null;
    }
    default:
      return null;
  }
}

// ---------------------------------------------------------------------------
// Activation

export function activateTab(id: string): void {
  if (records().some((t) => t.id === id)) tabStore.setState({ activeId: id });
}

export function showHome(): void {
  tabStore.setState({ activeId: HOME_TAB.id });
}

export function cycleTab(step: 1 | -1): void {
  const { tabs, activeId } = tabStore.getState();
  const at = Math.max(0, tabs.findIndex((t) => t.id === activeId));
  tabStore.setState({ activeId: tabs[(((at + step) % tabs.length) + tabs.length) % tabs.length].id });
}

/** The design tabs whose design is still being fetched: they show no editor until it has arrived. */
export const tabsLoading = createObservable<ReadonlySet<string>>(() => new Set());

export function setTabLoading(tabId: string, loading: boolean): void {
  const current = tabsLoading.getState();
  if (current.has(tabId) === loading) return;
  const next = new Set(current);
  if (loading) next.add(tabId);
  else next.delete(tabId);
  tabsLoading.setState(next, true);
}

export function setTabProblem(tabId: string, problem: TabProblem | null): void {
  const current = tabProblems.getState();
  if ((current[tabId] ?? null) === problem) return;
  const next = { ...current };
  if (problem) next[tabId] = problem;
  else delete next[tabId];
  tabProblems.setState(next, true);
}

// ---------------------------------------------------------------------------
// ---------------------------------------------------------------------------
// Adding

export function addDesignTab(fileId: string | null = null): DesignTab {
  const session = createSession();
  const ctx = createTabContext(session);
  const lifecycle = startLifecycle(session);
  const tab: DesignTab = { id: crypto.randomUUID(), kind: "design", session, ctx, fileId, lifecycle };
  const { tabs } = tabStore.getState();
  tabStore.setState({ tabs: [...tabs, tab as unknown as Tab], activeId: tab.id });
  return tab;
}

/** The session has not been edited or loaded into. */
/** Whether a design of this origin is open in a tab. */
export function isDesignOpen(origin: { storage: { documentId: string } | null; path: string | null } | null): boolean {
  if (!origin) return false;
  return designTabs().some((t) => (!!origin.storage && t.session.base.storage?.documentId === origin.storage.documentId) || (!!origin.path && t.session.base.path === origin.path));
}

// ---------------------------------------------------------------------------
// Closing

export function closeTab(id: string): void {
  setTabProblem(id, null);
  setTabLoading(id, false);
  const { tabs, activeId } = tabStore.getState();
  const at = tabs.findIndex((t) => t.id === id);
  if (at < 0 || id === HOME_TAB.id) return;
  const tab = tabs[at] as unknown as TabRecord;
  const record = reopenRecordOf(tab);
  if (record) reopenStack = [...reopenStack, record].slice(-REOPEN_LIMIT);
  try {
    if (tab.kind === "design") {
      tab.lifecycle.stop();
      tab.ctx.unlink();
      tab.session.dispose();
    } else if (tab.kind === "project") {
      tab.stopQuitCleanup();
      tab.project.chat?.dispose();
      void Promise.resolve(tab.project.close()).catch((e) => log.warn("Could not close the project:", e));
    }
  } catch (e) {
    log.warn("A closed tab did not shut down cleanly:", e);
  }
  const rest = tabs.filter((t) => t.id !== id);
  const nextActive = activeId === id ? rest[Math.min(at, rest.length - 1)].id : activeId;
  tabStore.setState({ tabs: rest, activeId: nextActive });
}

/** Closes a design tab once its session has settled (saved, or the user let the changes go). */
export async function closeTabGuarded(id: string): Promise<boolean> {
  const tab = records().find((t) => t.id === id);
  if (!tab || tab.kind === "home") return false;
  if (tab.kind === "design" && !(await tab.lifecycle.settle())) return false;
  closeTab(id);
  return true;
}

export function closeTabOfFile(fileId: string): void {
  const tab = findTabByFileId(fileId);
  if (tab) closeTab(tab.id);
}

// The tabs of one window: Home first and always there, design tabs with their
// sessions, project tabs, problem marks, the reopen stack and the ways to open,
// activate, cycle, close and reopen tabs. The shell's tab store holds the records.

import { createStore as createObservable, type StoreApi } from "zustand/vanilla";
import type { DesignDocument } from "../../document/model";
import { newId } from "../../document/ids";
import { diffOps } from "../../document/diff";
import { adoptIds } from "../../document/merge";
import { fetchDesignAddress, openStoredDesign, readDesignText } from "../../document/io";
import { CLOUD_PROVIDER, MAC_PROVIDER } from "../../document/storage";
import { tabStore, HOME_TAB, type Tab, type TabState } from "../../shell/tabs";
import { createLogger } from "../../shell/log";
import { hostPresent } from "../../shell/env";
import { createHostFetch } from "../../shell/host-fetch";
import {
  createSession, createTabContext, designName, designServices, displayName, loadIntoSession, setFileLocation, skeletonPage, startLifecycle,
  type DesignSession, type FileHandleLike, type Lifecycle, type StorageBinding, type TabContext,
} from "../design";
import { localProject, projectKey, rememberProject, readLocation, type ProjectLocation } from "./projects";

const log = createLogger("Editor");

export { tabStore, HOME_TAB };

export const TAB_TEXTS = {
  openFailed: "Could not open the design",
  projectFailed: "Could not open the project",
  reopenFailed: "Could not open the tab",
  archived: (name: string) => `“${name}” is archived. Plovik opened it as a new design; the old one stays archived.`,
} as const;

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

export type OpenRequest =
  | { kind: "file"; file: string | (FileHandleLike & { text?: () => Promise<string> }); name?: string }
  | { kind: "url"; url: string }
  | { kind: "design"; design: { html: string; name?: string; file?: string | FileHandleLike; storage?: StorageBinding } };

export interface RecoveredSnapshot {
  id: string;
  name: string;
  updatedAt?: string;
  origin: { storage: StorageBinding | null; path: string | null } | null;
  html: string;
}

/** Loads the project subsystem on demand; absent while this build has none. */
export interface ProjectOpener {
  createProjectSession(location: ProjectLocation, options: { autoStart: boolean }): Promise<ProjectSession>;
  addQuitCleanup(cleanup: () => unknown): () => void;
}
let projectOpener: (() => Promise<ProjectOpener>) | null = null;
export function provideProjectOpener(load: (() => Promise<ProjectOpener>) | null): void {
  projectOpener = load;
}

export const tabProblems = createObservable<Record<string, TabProblem>>(() => ({}));

export const REOPEN_LIMIT = 10;
let reopenStack: ReopenRecord[] = [];
/** The reopen stack, oldest first (for tests and window-session restore). */
export function reopenRecords(): readonly ReopenRecord[] {
  return reopenStack;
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

export function setTabProblem(tabId: string, problem: TabProblem | null): void {
  const current = tabProblems.getState();
  if ((current[tabId] ?? null) === problem) return;
  const next = { ...current };
  if (problem) next[tabId] = problem;
  else delete next[tabId];
  tabProblems.setState(next, true);
}

// ---------------------------------------------------------------------------
// Adding and naming designs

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
function untouched(session: DesignSession): boolean {
  return !session.history.canUndo() && !session.history.canRedo() && session.opened.getState().count === 0;
}

/** A late load or check acts only on a tab that is still open and that nobody has edited meanwhile. */
function stillFresh(tabId: string): DesignTab | null {
  const tab = findDesignTab(tabId);
  return tab && !tab.session.history.canUndo() && !tab.session.history.canRedo() ? tab : null;
}

export function nameDesign(session: DesignSession, name: string): boolean {
  if (!untouched(session)) return false;
  const doc = session.store.document();
  const named: DesignDocument = { ...doc, head: { ...doc.head, title: name } };
  session.store.replace(named, "disk");
  session.updateBase({ doc: named, html: skeletonPage(named) });
  session.status.setState({ name });
  return true;
}

// Names handed out whose tab has not taken them yet, and the tabs still waiting for theirs (what they
// show meanwhile is a placeholder): designs made at once must not share one name.
const givenNames = new Set<string>();
const awaitingName = new Set<DesignSession>();

/** "Design N" with the smallest N not taken by open, recent or mirrored designs, nor handed out and not yet taken. */
export async function nextDesignName(except?: DesignSession): Promise<string> {
  const s = designServices();
  const stored: string[] = [];
  try {
    stored.push(...(await s.engine().mirror.listMetas()).map((r) => r.name));
  } catch (e) {
    log.warn("Could not read the names of stored designs:", e);
  }
  // Read after the wait, so that names given meanwhile count.
  const names = designTabs()
    .filter((t) => t.session !== except && !awaitingName.has(t.session))
    .map((t) => t.session.status.getState().name);
  names.push(...s.recentDesignNames(), ...stored, ...givenNames);
  const taken = new Set(names.map((n) => n.trim().replace(/\.html?$/i, "").toLowerCase()));
  let n = 1;
  while (taken.has(`design ${n}`)) n++;
  const name = `Design ${n}`;
  givenNames.add(name.toLowerCase());
  return name;
}

/** A new design tab; its "Design N" name follows once the free name is known. */
export function newDesign(): DesignSession {
  const tab = addDesignTab();
  awaitingName.add(tab.session);
  void nextDesignName(tab.session).then(
    (name) => {
      // In one step, so that another naming sees the name either handed out or shown.
      nameDesign(tab.session, name);
      awaitingName.delete(tab.session);
      givenNames.delete(name.toLowerCase());
    },
    () => awaitingName.delete(tab.session),
  );
  return tab.session;
}

export function newNamedDesign(name: string): DesignSession {
  const tab = addDesignTab();
  nameDesign(tab.session, name);
  return tab.session;
}

// ---------------------------------------------------------------------------
// Opening

/** The largest design page read from a file or an address. */
const DESIGN_READ_LIMIT = 256 * 1024 * 1024;

const bareName = (file: string) => (file.split("/").filter(Boolean).at(-1) ?? "").replace(/\.html?$/i, "");

async function fetchRequest(request: OpenRequest): Promise<{ html: string; name?: string; file?: string | FileHandleLike; storage?: StorageBinding }> {
  const s = designServices();
  if (request.kind === "design") return request.design;
  if (request.kind === "url") {
    // In the app the host fetches it, which checks every address it connects to; a page is bounded like a file.
    const got = await fetchDesignAddress(request.url, hostPresent ? { proxy: createHostFetch({ maxResponseBytes: DESIGN_READ_LIMIT }) } : {});
    if (!got.ok) throw new Error(got.message);
    return { html: got.text, name: got.name };
  }
  const file = request.file;
  if (typeof file === "string") return { html: await s.readText(file), name: request.name ?? bareName(file), file };
  if (!file.text) throw new Error("This file cannot be read.");
  return { html: await file.text(), name: request.name ?? bareName(file.name), file: { name: file.name } };
}

interface PendingOpen<T> {
  /** The tab the open added, once it has. */
  tabId: string | null;
  result: Promise<T>;
}
/**
 * Opens of one place that have not finished yet, by "path:" and the file path or "stored:" and the
 * document id: a second open of the same place joins the first instead of making a second tab, as the
 * place is known to the tab only once its design has loaded.
 */
const pendingOpens = new Map<string, PendingOpen<unknown>>();

/** Runs `open` unless an open of the same place is under way; then activates its tab and answers with its result. */
function openOnce<T>(key: string, open: (pending: PendingOpen<T>) => Promise<T>): Promise<T> {
  const joined = pendingOpens.get(key) as PendingOpen<T> | undefined;
  // A loading tab that was closed meanwhile shows nothing; this open starts afresh.
  if (joined && (joined.tabId === null || findDesignTab(joined.tabId))) {
    if (joined.tabId) activateTab(joined.tabId);
    return joined.result;
  }
  let settle!: (result: Promise<T>) => void;
  const pending: PendingOpen<T> = { tabId: null, result: new Promise<T>((resolve) => (settle = resolve)) };
  // Registered before `open` runs, so an open of the same place made while it adds its tab joins it too.
  pendingOpens.set(key, pending);
  settle(open(pending).finally(() => {
    if (pendingOpens.get(key) === pending) pendingOpens.delete(key);
  }));
  return pending.result;
}

/** The file path a request opens, when it opens one. */
function requestPath(request: OpenRequest): string | null {
  if (request.kind === "file") return typeof request.file === "string" ? request.file : null;
  if (request.kind === "design") return typeof request.design.file === "string" ? request.design.file : null;
  return null;
}

export function openDesign(request: OpenRequest): Promise<string | null> {
  const path = requestPath(request);
  if (path === null) return loadRequest(request, null);
  const open = findTabByPath(path);
  if (open) {
    activateTab(open.id);
    return Promise.resolve(open.id);
  }
  return openOnce(`path:${path}`, (pending) => loadRequest(request, pending));
}

async function loadRequest(request: OpenRequest, pending: PendingOpen<string | null> | null): Promise<string | null> {
  const tab = addDesignTab();
  if (pending) pending.tabId = tab.id;
  const { session } = tab;
  if (request.kind === "file") {
    session.clearStorageBinding();
    session.status.setState({ name: request.name ?? bareName(typeof request.file === "string" ? request.file : request.file.name) });
  }
  try {
    const design = await fetchRequest(request);
    if (!stillFresh(tab.id)) {
      log.info("A design finished loading into a tab that was closed or edited meanwhile; it was left as it is.");
      return findDesignTab(tab.id) ? tab.id : null;
    }
    const unbound = !design.file && !design.storage;
    const storage = unbound ? { providerId: designServices().preferredProvider(), documentId: newId() } : design.storage;
    loadIntoSession(session, { html: design.html, name: design.name, file: design.file, storage });
    if (unbound) session.updateBase({ saved: false });
    if (typeof design.file === "string") designServices().notePath(design.file);
    session.status.setState({ name: (request.kind === "file" ? request.name : undefined) || design.name || designName(session) });
    return tab.id;
  } catch (error) {
    designServices().notices.error(TAB_TEXTS.openFailed, error);
    if (stillFresh(tab.id)) closeTab(tab.id);
    return null;
  }
}

export async function openDesignFromPicker(): Promise<string | null> {
  try {
    const picked = await designServices().pickDesignFile();
    if (!picked) return null;
    return await openDesign({ kind: "design", design: { html: picked.html, name: picked.name, file: picked.file } });
  } catch (error) {
    designServices().notices.error(TAB_TEXTS.openFailed, error);
    return null;
  }
}

/** The stored design and its name: the mirror's, else the provider's listing, else the design's own title. */
async function readCloudDesign(fileId: string): Promise<{ html: string; name: string | undefined; providerId: string }> {
  const engine = designServices().engine();
  const known = await engine.mirror.getMeta(fileId).catch(() => null);
  const stored = await openStoredDesign(engine, CLOUD_PROVIDER, fileId, (m, e) => log.warn(m, e));
  let name: string | undefined = known ? stored.name : undefined;
  if (!name) {
    try {
      name = (await engine.providers.adapter(CLOUD_PROVIDER).listDocuments()).find((d) => d.id === fileId)?.name;
    } catch (e) {
      log.warn("Could not read the name of the stored design:", e);
    }
  }
  return { html: new TextDecoder().decode(stored.bytes), name: name?.replace(/\.html?$/i, "") || undefined, providerId: CLOUD_PROVIDER };
}

async function fileAccess(fileId: string): Promise<string> {
  const backend = designServices().backend;
  if (!backend) return "sign-in";
  try {
    const answer = await backend.access(fileId);
    return ["sign-in", "mine", "other", "missing"].includes(answer) ? answer : "missing";
  } catch (e) {
    log.warn("Could not ask who may open the design:", e);
    return "mine";
  }
}

async function loadCloudTab(tabId: string, fileId: string): Promise<void> {
  const s = designServices();
  try {
    const design = await readCloudDesign(fileId);
    const tab = stillFresh(tabId);
    if (!tab) {
      if (findDesignTab(tabId)) log.info("A cloud design arrived after its tab was edited; the tab keeps the edits.");
      return;
    }
    loadIntoSession(tab.session, { html: design.html, name: design.name, title: design.name, storage: { providerId: design.providerId, documentId: fileId } });
    s.noteStored(design.providerId, fileId, designName(tab.session));
    setTabProblem(tabId, null);
  } catch (error) {
    if (!findDesignTab(tabId)) return;
    const access = await fileAccess(fileId);
    if (access !== "mine") setTabProblem(tabId, access as TabProblem);
    else {
      s.notices.error(TAB_TEXTS.openFailed, error);
      if (stillFresh(tabId)) closeTab(tabId);
    }
  }
}

async function archiveCheck(tabId: string, fileId: string): Promise<string | null> {
  const backend = designServices().backend;
  if (!backend) return null;
  let archived: { html: string; name: string } | null;
  try {
    archived = await backend.archivedBeforeFolders(fileId);
  } catch (e) {
    log.warn("Could not check whether the design is archived:", e);
    return null;
  }
  if (!archived) return null;
  if (stillFresh(tabId)) closeTab(tabId);
  const opened = await openDesign({ kind: "design", design: { html: archived.html, name: archived.name } });
  designServices().notices.info(TAB_TEXTS.archived(archived.name));
  return opened;
}

/** Opens a cloud design in its own tab (or activates the tab that shows it); settles when both tasks have. */
export function openCloudDesign(fileId: string): Promise<string> {
  const open = findTabByFileId(fileId);
  if (open) {
    activateTab(open.id);
    return Promise.resolve(open.id);
  }
  return openOnce(`stored:${fileId}`, async (pending) => {
    const tab = addDesignTab(fileId);
    pending.tabId = tab.id;
    tab.session.status.setState({ name: "Design" });
    const [, replacement] = await Promise.all([loadCloudTab(tab.id, fileId), archiveCheck(tab.id, fileId)]);
    return findDesignTab(tab.id) ? tab.id : (replacement ?? tab.id);
  });
}

export function retryCloudDesign(tabId: string): Promise<void> {
  const tab = findDesignTab(tabId);
  if (!tab?.fileId) return Promise.resolve();
  return loadCloudTab(tabId, tab.fileId);
}

export function openThisMacDesign(documentId: string): Promise<string | null> {
  const open = findTabByFileId(documentId);
  if (open) {
    activateTab(open.id);
    return Promise.resolve(open.id);
  }
  return openOnce(`stored:${documentId}`, async () => {
    try {
      const parts = documentId.split("/");
      if (parts.length < 3 || parts.some((p) => p === "")) throw new Error("This is not a design on a Mac");
      const stored = await openStoredDesign(designServices().engine(), MAC_PROVIDER, documentId, (m, e) => log.warn(m, e));
      const name = bareName(parts.slice(2).join("/"));
      return await openDesign({ kind: "design", design: { html: new TextDecoder().decode(stored.bytes), name, storage: { providerId: MAC_PROVIDER, documentId } } });
    } catch (error) {
      designServices().notices.error(TAB_TEXTS.openFailed, error);
      return null;
    }
  });
}

export function isDesignOpen(origin: RecoveredSnapshot["origin"]): boolean {
  if (!origin) return false;
  return designTabs().some((t) => (!!origin.storage && t.session.base.storage?.documentId === origin.storage.documentId) || (!!origin.path && t.session.base.path === origin.path));
}

/**
 * Opens a recovered design in a new tab and answers its id, or null when it cannot be read; the caller
 * tells the user, by the design's name (one notice for one failure).
 */
export async function openRecoveredDesign(snapshot: RecoveredSnapshot, savedHtml: string | null): Promise<string | null> {
  const elsewhere = isDesignOpen(snapshot.origin);
  const tab = addDesignTab();
  const { session } = tab;
  const origin = elsewhere ? null : snapshot.origin;
  const saved = elsewhere ? null : savedHtml;
  try {
    const read = readDesignText(snapshot.html);
    if (!read.ok) throw new Error(read.message);
    if (saved !== null) loadIntoSession(session, { html: saved, file: origin?.path ?? undefined, storage: origin?.path ? undefined : (origin?.storage ?? undefined) });
    else if (origin?.path) setFileLocation(session, { kind: "path", path: origin.path });
    else if (origin?.storage) session.updateBase({ storage: origin.storage });
    else session.clearStorageBinding();
    const current = session.store.document();
    const ops = diffOps(current, adoptIds(read.doc, current));
    session.history.seal();
    if (ops.length > 0) session.history.apply({ label: "Recover unsaved changes", origin: "disk", ops });
    session.history.seal();
    // Without the saved design, undo would lead back into an empty one.
    if (saved === null) session.history.clear();
    session.opened.setState({ count: session.opened.getState().count + 1 });
    // The snapshot's name may carry the file's ".html", which the tab adds back after the mark.
    session.status.setState({ name: `${snapshot.name.trim().replace(/\.html?$/i, "").trim() || "Untitled"} (recovered)` });
    await tab.lifecycle.adoptRecovery(snapshot.id);
    return tab.id;
  } catch (error) {
    log.warn("Could not open a recovered design:", error);
    closeTab(tab.id);
    return null;
  }
}

export async function openProjectTab(folderOrLocation: string | ProjectLocation, { autoStart = true }: { autoStart?: boolean } = {}): Promise<string | null> {
  const location = typeof folderOrLocation === "string" ? localProject(folderOrLocation) : folderOrLocation;
  const key = projectKey(location);
  const open = projectTabs().find((t) => projectKey(t.project.location) === key);
  if (open) {
    activateTab(open.id);
    return open.id;
  }
  try {
    if (!projectOpener) throw new Error("Code projects are not part of this build yet.");
    const opener = await projectOpener();
    const project = await opener.createProjectSession(location, { autoStart });
    const stopQuitCleanup = opener.addQuitCleanup(() => project.close());
    const tab: ProjectTab = { id: project.id, kind: "project", project, stopQuitCleanup };
    tabStore.setState({ tabs: [...tabStore.getState().tabs, tab as unknown as Tab], activeId: tab.id });
    rememberProject(location);
    await project.open();
    return tab.id;
  } catch (error) {
    designServices().notices.error(TAB_TEXTS.projectFailed, error);
    return null;
  }
}

export function openReopenRecord(record: ReopenRecord): Promise<string | null> {
  switch (record.kind) {
    case "path":
      return openDesign({ kind: "file", file: record.path, name: bareName(record.path) });
    case "plovik":
      return openCloudDesign(record.fileId);
    case "this-mac":
      return openThisMacDesign(record.documentId);
    case "project":
      return openProjectTab(record.location);
  }
}

/** Opens the most recently closed tab again; false when there is none. */
export function reopenClosedTab(): boolean {
  const record = reopenStack.pop();
  if (!record) return false;
  void openReopenRecord(record).catch((error) => designServices().notices.error(TAB_TEXTS.reopenFailed, error));
  return true;
}

// ---------------------------------------------------------------------------
// Closing

export function closeTab(id: string): void {
  setTabProblem(id, null);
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

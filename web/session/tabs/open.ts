// The ways of opening a tab: a new design, a file, a web address, a page handed over,
// a cloud design, a design on a Mac, a recovered design, a project, and a closed tab
// again. Opens of one place that overlap share one tab.

import type { DesignDocument } from "../../document/model";
import { newId } from "../../document/ids";
import { designFileName, fetchDesignAddress, openStoredDesign, readDesignText, withoutDesignExtension } from "../../document/io";
import { restoreSnapshot } from "../../document/recovery";
import { CLOUD_PROVIDER, MAC_PROVIDER } from "../../document/storage";
import { tabStore, type Tab } from "../../shell/tabs";
import { createLogger } from "../../shell/log";
import { hostPresent } from "../../shell/env";
import { createHostFetch } from "../../shell/host-fetch";
import { designName, designServices, loadIntoSession, setFileLocation, skeletonPage, type DesignSession, type FileHandleLike, type LoadedDesign, type StorageBinding } from "../design";
import { localProject, projectKey, rememberProject, type ProjectLocation } from "./projects";
import {
  activateTab, addDesignTab, closeTab, designTabs, findDesignTab, findTabByFileId, findTabByPath, isDesignOpen, popReopenRecord, projectTabs, setTabLoading, setTabProblem,
  type DesignTab, type ProjectSession, type ProjectTab, type ReopenRecord, type TabProblem,
} from "./store";

const log = createLogger("Editor");

export const TAB_TEXTS = {
  openFailed: "Could not open the design",
  projectFailed: "Could not open the project",
  reopenFailed: "Could not open the tab",
  archived: (name: string) => `“${name}” is archived. Plovik opened it as a new design; the old one stays archived.`,
} as const;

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
  const taken = new Set(names.map((n) => withoutDesignExtension(n.trim()).toLowerCase()));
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

type Fetched = { ok: true; design: LoadedDesign } | { ok: false; message: string };

/** The page a request opens; a refused address or an unreadable handle fails with its sentence, a failed read throws. */
async function fetchRequest(request: OpenRequest): Promise<Fetched> {
  const s = designServices();
  if (request.kind === "design") return { ok: true, design: request.design };
  if (request.kind === "url") {
    // In the app the host fetches it, which checks every address it connects to; a page is bounded like a file.
    const got = await fetchDesignAddress(request.url, hostPresent ? { proxy: createHostFetch({ maxResponseBytes: DESIGN_READ_LIMIT }) } : {});
    return got.ok ? { ok: true, design: { html: got.text, name: got.name } } : got;
  }
  const file = request.file;
  if (typeof file === "string") return { ok: true, design: { html: await s.readText(file), name: request.name ?? designFileName(file), file } };
  if (!file.text) return { ok: false, message: "This file cannot be read." };
  return { ok: true, design: { html: await file.text(), name: request.name ?? designFileName(file.name), file: { name: file.name } } };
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
  const before = tabStore.getState().activeId;
  const tab = addDesignTab();
  if (pending) pending.tabId = tab.id;
  const { session } = tab;
  if (request.kind === "file") {
    session.clearStorageBinding();
    session.status.setState({ name: request.name ?? designFileName(typeof request.file === "string" ? request.file : request.file.name) });
  }
  const failed = (reason: unknown) => {
    designServices().notices.error(TAB_TEXTS.openFailed, reason);
    if (stillFresh(tab.id)) {
      // The user goes back to where they were, not to whichever tab stood beside the failed one.
      const wasActive = tabStore.getState().activeId === tab.id;
      closeTab(tab.id);
      if (wasActive && tabStore.getState().tabs.some((t) => t.id === before)) activateTab(before);
    }
    return null;
  };
  // An empty editor drawn while the design is fetched would be thrown away when it arrives.
  if (request.kind !== "design") setTabLoading(tab.id, true);
  try {
    const fetched = await fetchRequest(request);
    if (!fetched.ok) return failed(fetched.message);
    const design = fetched.design;
    if (!stillFresh(tab.id)) {
      log.info("A design finished loading into a tab that was closed or edited meanwhile; it was left as it is.");
      return findDesignTab(tab.id) ? tab.id : null;
    }
    const unbound = !design.file && !design.storage;
    const storage = unbound ? { providerId: designServices().preferredProvider(), documentId: newId() } : design.storage;
    const loaded = loadIntoSession(session, { html: design.html, name: design.name, file: design.file, storage });
    if (!loaded.ok) return failed(loaded.message);
    if (unbound) session.updateBase({ saved: false });
    if (typeof design.file === "string") designServices().notePath(design.file);
    session.status.setState({ name: (request.kind === "file" ? request.name : undefined) || design.name || designName(session) });
    return tab.id;
  } catch (error) {
    return failed(error);
  } finally {
    setTabLoading(tab.id, false);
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
  return { html: new TextDecoder().decode(stored.bytes), name: (name && withoutDesignExtension(name)) || undefined, providerId: CLOUD_PROVIDER };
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
  const failed = async (reason: unknown) => {
    if (!findDesignTab(tabId)) return;
    const access = await fileAccess(fileId);
    if (access !== "mine") setTabProblem(tabId, access as TabProblem);
    else {
      s.notices.error(TAB_TEXTS.openFailed, reason);
      if (stillFresh(tabId)) closeTab(tabId);
    }
  };
  try {
    const design = await readCloudDesign(fileId);
    const tab = stillFresh(tabId);
    if (!tab) {
      if (findDesignTab(tabId)) log.info("A cloud design arrived after its tab was edited; the tab keeps the edits.");
      return;
    }
    const loaded = loadIntoSession(tab.session, { html: design.html, name: design.name, title: design.name, storage: { providerId: design.providerId, documentId: fileId } });
    if (!loaded.ok) return await failed(loaded.message);
    s.noteStored(design.providerId, fileId, designName(tab.session));
    setTabProblem(tabId, null);
  } catch (error) {
    await failed(error);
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
      const name = designFileName(parts.slice(2).join("/"));
      return await openDesign({ kind: "design", design: { html: new TextDecoder().decode(stored.bytes), name, storage: { providerId: MAC_PROVIDER, documentId } } });
    } catch (error) {
      designServices().notices.error(TAB_TEXTS.openFailed, error);
      return null;
    }
  });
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
  const fail = (reason: unknown) => {
    log.warn("Could not open a recovered design:", reason);
    closeTab(tab.id);
    return null;
  };
  try {
    const read = readDesignText(snapshot.html);
    if (!read.ok) return fail(read.message);
    if (saved !== null) {
      const loaded = loadIntoSession(session, { html: saved, file: origin?.path ?? undefined, storage: origin?.path ? undefined : (origin?.storage ?? undefined) });
      if (!loaded.ok) return fail(loaded.message);
    } else if (origin?.path) setFileLocation(session, { kind: "path", path: origin.path });
    else if (origin?.storage) session.updateBase({ storage: origin.storage });
    else session.clearStorageBinding();
    // Without the saved design, undo would lead back into an empty one, so the snapshot stands alone.
    // The snapshot's name may carry the file's ".html", which the tab adds back after the mark.
    const name = restoreSnapshot(session, read.doc, saved !== null ? session.store.document() : null, withoutDesignExtension(snapshot.name.trim()).trim() || "Untitled");
    session.opened.setState({ count: session.opened.getState().count + 1 });
    session.status.setState({ name });
    await tab.lifecycle.adoptRecovery(snapshot.id);
    return tab.id;
  } catch (error) {
    return fail(error);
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
      return openDesign({ kind: "file", file: record.path, name: designFileName(record.path) });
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
  const record = popReopenRecord();
  if (!record) return false;
  void openReopenRecord(record).catch((error) => designServices().notices.error(TAB_TEXTS.reopenFailed, error));
  return true;
}

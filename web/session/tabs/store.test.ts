import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { skeletonDocument, skeletonPage, type DesignBackend } from "../design";
import { configureDesignServices } from "../design/services";
import { edit, setUpWorld, type TestWorld } from "../design/testing";
import { cleanDocument } from "../../document/page/fixtures";
import {
  activeTab, addDesignTab, anyTabDirty, followActiveTab, closeTab, closeTabGuarded, cycleTab, designTabs, findDesignTab, HOME_TAB, newDesign, openCloudDesign,
  openDesign, openDesignFromPicker, openRecoveredDesign, openThisMacDesign, readReopenRecord, reopenClosedTab, reopenRecords, tabProblems, tabRoute, tabsLoading, tabStore, tabTitle,
  TAB_TEXTS, type DesignTab,
} from ".";
import { resetTabs } from "./testing";
import { readRecentProjects, recentProjects, rememberProject, localProject, remoteProject, projectKey, RECENT_PROJECTS_KEY } from "./projects";

let world: TestWorld;
const page = (title = "Design 1") => skeletonPage({ ...skeletonDocument(), head: { ...skeletonDocument().head, title } });
const ids = () => tabStore.getState().tabs.map((t) => t.id);

function useBackend(backend: Partial<DesignBackend>): void {
  const restore = configureDesignServices({ backend: { access: async () => "mine", archivedBeforeFolders: async () => null, ...backend } });
  const before = world.restore;
  world.restore = () => {
    restore();
    before();
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  world = setUpWorld();
});

afterEach(() => {
  resetTabs();
  world.restore();
  vi.useRealTimers();
});

describe("closing and activation", () => {
  it.each([
    { name: "the active last tab gives way to its left-hand neighbour", close: 3, active: 3, expected: 2 },
    { name: "an active middle tab gives way to its right-hand neighbour", close: 1, active: 1, expected: 2 },
    { name: "closing another tab keeps the active one", close: 1, active: 3, expected: 3 },
    { name: "Home is never closed", close: 0, active: 2, expected: 2 },
  ])("$name", ({ close, active, expected }) => {
    const tabs = [HOME_TAB.id, addDesignTab().id, addDesignTab().id, addDesignTab().id];
    tabStore.setState({ activeId: tabs[active] });
    closeTab(tabs[close]);
    expect(activeTab().id).toBe(tabs[expected]);
    expect(ids()).toEqual(close === 0 ? tabs : tabs.filter((_, i) => i !== close));
  });

  it("closing the only design tab while it is active shows Home; unknown ids are ignored", () => {
    const a = addDesignTab();
    closeTab("nope");
    expect(ids()).toEqual(["home", a.id]);
    closeTab(a.id);
    expect(activeTab()).toBe(HOME_TAB);
    expect(ids()).toEqual(["home"]);
  });

  it.each([
    { from: 2, step: 1 as const, to: 0 },
    { from: 0, step: -1 as const, to: 2 },
    { from: 1, step: 1 as const, to: 2 },
  ])("cycling $step from tab $from activates tab $to", ({ from, step, to }) => {
    const tabs = [HOME_TAB.id, addDesignTab().id, addDesignTab().id];
    tabStore.setState({ activeId: tabs[from] });
    cycleTab(step);
    expect(activeTab().id).toBe(tabs[to]);
  });

  it("a guarded close of an edited file design asks, and Cancel keeps the tab", async () => {
    world.prefs.autosave = false;
    world.files.set("/d/a.html", page());
    const id = (await openDesign({ kind: "file", file: "/d/a.html" }))!;
    edit(findDesignTab(id)!.session, "Changed");
    world.answers.push("cancel");
    expect(await closeTabGuarded(id)).toBe(false);
    expect(findDesignTab(id)).toBeDefined();
    world.answers.push("discard");
    expect(await closeTabGuarded(id)).toBe(true);
    expect(world.prompts).toEqual(["a.html", "a.html"]);
    expect(findDesignTab(id)).toBeUndefined();
  });
});

describe("opening", () => {
  it("the same file path opens one tab, named after the file", async () => {
    world.files.set("/d/Landing.html", page("Something else"));
    const first = await openDesign({ kind: "file", file: "/d/Landing.html" });
    await openDesign({ kind: "url", url: "https://example.com/x.html" }).catch(() => null);
    tabStore.setState({ activeId: "home" });
    const second = await openDesign({ kind: "file", file: "/d/Landing.html" });
    expect(second).toBe(first);
    expect(activeTab().id).toBe(first);
    expect(designTabs().filter((t) => t.session.base.path === "/d/Landing.html")).toHaveLength(1);
    expect(tabTitle(findDesignTab(first!)!)).toBe("Landing.html");
    expect(world.services.notePath).toHaveBeenCalledWith("/d/Landing.html");
  });

  it("a file that is not a design says so and leaves no tab behind", async () => {
    world.files.set("/d/page.html", "<!doctype html><p>hello</p>");
    expect(await openDesign({ kind: "file", file: "/d/page.html" })).toBeNull();
    expect(ids()).toEqual(["home"]);
    expect(world.notices).toEqual([{ kind: "error", message: TAB_TEXTS.openFailed }]);
  });

  it("a failed open goes back to the tab that was active, not to the tab beside the failed one", async () => {
    world.files.set("/d/Landing.html", page("Landing"));
    const other = (await openDesign({ kind: "file", file: "/d/Landing.html" }))!;
    world.files.set("/d/page.html", "<!doctype html><p>hello</p>");
    for (const from of ["home", other]) {
      tabStore.setState({ activeId: from });
      expect(await openDesign({ kind: "file", file: "/d/page.html" })).toBeNull();
      expect(ids()).toEqual(["home", other]);
      expect(activeTab().id).toBe(from);
    }
  });

  it("a design without a place gets a new binding and saves as a new stored design", async () => {
    const id = (await openDesign({ kind: "design", design: { html: page("Pasted"), name: "Pasted" } }))!;
    const { session } = findDesignTab(id)!;
    expect(session.base.storage?.providerId).toBe("plovik-cloud");
    expect(session.base.saved).toBe(false);
    expect(tabTitle(findDesignTab(id)!)).toBe("Pasted");
  });

  it("the same cloud file id opens one tab, at its file address", async () => {
    world.stored.set("cloud1", { name: "Pricing.html", text: page("Pricing") });
    const first = await openCloudDesign("cloud1");
    const second = await openCloudDesign("cloud1");
    expect(second).toBe(first);
    expect(designTabs()).toHaveLength(1);
    const tab = findDesignTab(first)!;
    expect(tabTitle(tab)).toBe("Pricing");
    expect(tabRoute(tab)).toBe("/f/cloud1");
    expect(tab.session.base.storage).toEqual({ providerId: "plovik-cloud", documentId: "cloud1" });
  });

  it.each([
    { name: "no account connection", backend: null, mark: "sign-in", open: true },
    { name: "another account's design", backend: "other", mark: "other", open: true },
    { name: "an unknown answer", backend: "gone?", mark: "missing", open: true },
    { name: "the user's own design that fails", backend: "mine", mark: undefined, open: false },
    { name: "a failing access query", backend: "throw", mark: undefined, open: false },
  ])("a cloud design that cannot be read: $name", async ({ backend, mark, open }) => {
    if (backend !== null) useBackend({ access: async () => (backend === "throw" ? Promise.reject(new Error("offline")) : backend) });
    const id = await openCloudDesign("unknown");
    expect(tabProblems.getState()[id]).toBe(mark);
    expect(!!findDesignTab(id)).toBe(open);
    expect(world.notices).toEqual(open ? [] : [{ kind: "error", message: TAB_TEXTS.openFailed }]);
  });

  it("an archived design from before folders opens as a new design with its notice", async () => {
    useBackend({ archivedBeforeFolders: async () => ({ html: page("Old"), name: "Old" }) });
    const id = await openCloudDesign("archived1");
    const tabs = designTabs();
    expect(tabs).toHaveLength(1);
    expect(tabs[0].id).toBe(id);
    expect(tabs[0].fileId).toBeNull();
    expect(tabTitle(tabs[0])).toBe("Old");
    expect(world.notices).toContainEqual({ kind: "info", message: "“Old” is archived. Plovik opened it as a new design; the old one stays archived." });
  });

  it("a late archive check or load leaves a tab alone once the user has edited it", async () => {
    let answer!: (v: { html: string; name: string }) => void;
    useBackend({ archivedBeforeFolders: () => new Promise((r) => (answer = r)) });
    world.stored.set("late1", { name: "Late.html", text: skeletonPage(cleanDocument()) });
    const getDocument = world.engine.providers.adapter("plovik-cloud").getDocument;
    let release!: () => void;
    vi.spyOn(world.engine.providers.adapter("plovik-cloud"), "getDocument").mockImplementation(async (docId) => {
      await new Promise<void>((r) => (release = r));
      return getDocument(docId);
    });
    const opening = openCloudDesign("late1");
    const tab = designTabs()[0];
    edit(tab.session, "My edits");
    await vi.waitFor(() => expect(release).toBeDefined());
    release();
    answer({ html: page("Old"), name: "Old" });
    await opening;
    expect(findDesignTab(tab.id)).toBe(tab);
    expect(tab.session.store.document().head.title).toBe("My edits");
    expect(tab.session.store.document().components.size).toBe(0);
    expect(designTabs()).toHaveLength(2);
  });

  it("new designs are named Design N over open, recent and stored names", async () => {
    const restore = configureDesignServices({ recentDesignNames: () => ["design 2.html"] });
    try {
      const first = newDesign();
      await vi.waitFor(() => expect(first.status.getState().name).toBe("Design 1"));
      const second = newDesign();
      await vi.waitFor(() => expect(second.status.getState().name).toBe("Design 3"));
      expect(second.store.document().head.title).toBe("Design 3");
      expect(second.history.canUndo()).toBe(false);
      const third = newDesign();
      edit(third, "Edited first");
      await vi.advanceTimersByTimeAsync(0);
      expect(third.store.document().head.title).toBe("Edited first");
    } finally {
      restore();
    }
  });

  it("designs made at once get distinct names", async () => {
    const sessions = Array.from({ length: 20 }, () => newDesign());
    const names = () => sessions.map((s) => s.status.getState().name);
    // A fresh tab shows a placeholder until its name is known; with shared names this never settles.
    await vi.waitFor(() => expect(new Set(names()).size).toBe(20));
    expect(names()).toEqual(Array.from({ length: 20 }, (_, i) => `Design ${i + 1}`));
  });

  it.each([
    ["a", "a (recovered).html"],
    ["shop.html", "shop (recovered).html"],
    ["Shop.HTM", "Shop (recovered).html"],
    ["", "Untitled (recovered).html"],
  ])("a recovered design named %j shows as %j", async (name, title) => {
    const id = (await openRecoveredDesign({ id: `snap-${name}`, name, origin: { storage: null, path: null }, html: skeletonPage(cleanDocument()) }, null))!;
    expect(tabTitle(findDesignTab(id)!)).toBe(title);
  });

  it("a recovered design that does not read answers null, leaves no tab and no notice of its own", async () => {
    const before = tabStore.getState().tabs.length;
    const id = await openRecoveredDesign({ id: "snap-bad", name: "bad", origin: { storage: null, path: null }, html: "<html><body>not a design</body></html>" }, null);
    expect(id).toBeNull();
    expect(tabStore.getState().tabs.length).toBe(before);
    // Home names the design in the one notice the user gets.
    expect(world.notices).toEqual([]);
  });

  it("a recovered design already open elsewhere opens unbound, marked recovered", async () => {
    world.files.set("/d/a.html", page());
    await openDesign({ kind: "file", file: "/d/a.html" });
    const id = (await openRecoveredDesign({ id: "snap1", name: "a", origin: { storage: null, path: "/d/a.html" }, html: skeletonPage(cleanDocument()) }, page()))!;
    const { session } = findDesignTab(id)!;
    expect(session.base.path).toBeUndefined();
    expect(session.base.storage).toBeUndefined();
    expect(tabTitle(findDesignTab(id)!)).toBe("a (recovered).html");
    expect(session.store.document().components.size).toBe(cleanDocument().components.size);
    expect(session.history.canUndo()).toBe(false);
  });

  it("a recovered design over its saved file can be undone back to the saved state", async () => {
    const id = (await openRecoveredDesign({ id: "snap2", name: "b", origin: { storage: null, path: "/d/b.html" }, html: skeletonPage(cleanDocument()) }, page()))!;
    const { session } = findDesignTab(id)!;
    expect(session.base.path).toBe("/d/b.html");
    expect(session.history.peekUndo()?.label).toBe("Recover unsaved changes");
    expect(session.status.getState().dirty).toBe(true);
    session.history.undo();
    expect(session.store.document().components.size).toBe(0);
  });
});

describe("opening a design again while it is still loading", () => {
  /** Holds every read of a design file or a stored design until `release` is called. */
  function holdReads(): () => void {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const readText = world.services.readText;
    const restore = configureDesignServices({ readText: async (path) => (await gate, readText(path)) });
    const before = world.restore;
    world.restore = () => {
      restore();
      before();
    };
    // Both test providers share one adapter.
    const adapter = world.engine.providers.adapter("plovik-cloud");
    const getDocument = adapter.getDocument.bind(adapter);
    vi.spyOn(adapter, "getDocument").mockImplementation(async (id) => (await gate, getDocument(id)));
    return release;
  }

  const MAC_ID = "mac1/folder1/Slow.html";
  const cases = [
    { name: "a file path", open: () => openDesign({ kind: "file", file: "/d/Slow.html" }), place: () => world.files.set("/d/Slow.html", page("Slow")) },
    { name: "a file path, the second time from the open dialog", open: () => openDesign({ kind: "file", file: "/d/Slow.html" }), again: () => openDesignFromPicker(), place: () => world.files.set("/d/Slow.html", page("Slow")) },
    { name: "a design of a paired Mac", open: () => openThisMacDesign(MAC_ID), place: () => world.stored.set(MAC_ID, { name: "Slow.html", text: page("Slow") }) },
    { name: "a cloud design", open: () => openCloudDesign("slow1"), place: () => world.stored.set("slow1", { name: "Slow.html", text: page("Slow") }) },
  ];

  beforeEach(() => {
    const restore = configureDesignServices({ pickDesignFile: async () => ({ html: page("Slow"), name: "Slow", file: "/d/Slow.html" }) });
    const before = world.restore;
    world.restore = () => {
      restore();
      before();
    };
  });

  it.each(cases)("$name: the second open activates the first one's tab and both get its id", async ({ open, again, place }) => {
    place();
    const release = holdReads();
    const first = open();
    await vi.advanceTimersByTimeAsync(0);
    const loading: DesignTab | undefined = designTabs()[0];
    tabStore.setState({ activeId: "home" });
    const second = (again ?? open)();
    await vi.advanceTimersByTimeAsync(0);
    expect(designTabs().length).toBeLessThanOrEqual(1);
    if (loading) expect(activeTab().id).toBe(loading.id);
    release();
    const [a, b] = await Promise.all([first, second]);
    expect(a).not.toBeNull();
    expect(b).toBe(a);
    expect(designTabs().map((t) => t.id)).toEqual([a]);
    expect(findDesignTab(a!)!.session.store.document().head.title).toBe("Slow");
    expect(world.notices).toEqual([]);
  });

  it.each(cases)("$name: when the first load fails, both callers hear so once and no tab is left", async ({ open, again }) => {
    useBackend({ access: async () => "mine" });
    const release = holdReads();
    let settled = 0;
    const first = open();
    const second = (again ?? open)();
    void first.then(() => settled++);
    void second.then(() => settled++);
    release();
    await vi.waitFor(() => expect(settled).toBe(2));
    expect(await second).toBe(await first);
    expect(designTabs()).toEqual([]);
    expect(world.notices).toEqual([{ kind: "error", message: TAB_TEXTS.openFailed }]);
  });

  it.each([
    { name: "read", place: true, tab: true },
    { name: "fails to read", place: false, tab: false },
  ])("a file's tab is marked loading until the file is $name, and a design handed over is never marked", async ({ place, tab }) => {
    if (place) world.files.set("/d/Slow.html", page("Slow"));
    const release = holdReads();
    const opened = openDesign({ kind: "file", file: "/d/Slow.html" });
    const loading = designTabs()[0];
    expect([...tabsLoading.getState()]).toEqual([loading.id]);
    release();
    const id = await opened;
    expect([...tabsLoading.getState()]).toEqual([]);
    expect(id === loading.id).toBe(tab);
    if (tab) expect(loading.session.store.document().head.title).toBe("Slow");
    const seen: boolean[] = [];
    const stop = tabsLoading.subscribe((s) => seen.push(s.size > 0));
    await openDesign({ kind: "design", design: { html: page("Given"), name: "Given" } });
    stop();
    expect(seen).toEqual([]);
  });

  it("closing a loading tab drops its loading mark", async () => {
    world.files.set("/d/Slow.html", page("Slow"));
    const release = holdReads();
    const opened = openDesign({ kind: "file", file: "/d/Slow.html" });
    closeTab(designTabs()[0].id);
    expect(tabsLoading.getState().size).toBe(0);
    release();
    expect(await opened).toBeNull();
    expect(tabsLoading.getState().size).toBe(0);
  });

  it("a file whose loading tab was closed opens in a new tab when asked again", async () => {
    world.files.set("/d/Slow.html", page("Slow"));
    const release = holdReads();
    const first = openDesign({ kind: "file", file: "/d/Slow.html" });
    closeTab(designTabs()[0].id);
    const second = openDesign({ kind: "file", file: "/d/Slow.html" });
    release();
    expect(await first).toBeNull();
    const id = await second;
    expect(designTabs().map((t) => t.id)).toEqual([id]);
    expect(findDesignTab(id!)!.session.base.path).toBe("/d/Slow.html");
  });

  it("a file already open in a tab is only activated when chosen in the open dialog", async () => {
    world.files.set("/d/Slow.html", page("Slow"));
    const id = await openDesign({ kind: "file", file: "/d/Slow.html" });
    edit(findDesignTab(id!)!.session, "Unsaved edits");
    tabStore.setState({ activeId: "home" });
    expect(await openDesignFromPicker()).toBe(id);
    expect(activeTab().id).toBe(id);
    expect(designTabs()).toHaveLength(1);
    expect(findDesignTab(id!)!.session.store.document().head.title).toBe("Unsaved edits");
  });
});

describe("queries", () => {
  it("follows the active record only, cleaning up each run before the next", () => {
    const a = addDesignTab();
    const seen: string[] = [];
    const stop = followActiveTab((tab) => {
      seen.push(`run ${tab.id}`);
      return () => seen.push(`clean ${tab.id}`);
    });
    tabStore.setState({ activeId: a.id });
    a.session.status.setState({ name: "Renamed" });
    const b = addDesignTab();
    stop();
    expect(seen).toEqual([`run ${a.id}`, `clean ${a.id}`, `run ${b.id}`, `clean ${b.id}`]);
  });

  it("any tab's unsaved changes count; routes follow the tab kind", () => {
    const a = addDesignTab();
    const cloud = addDesignTab("file 1");
    expect(anyTabDirty()).toBe(false);
    edit(a.session, "Changed");
    expect(anyTabDirty()).toBe(true);
    expect([tabRoute(HOME_TAB), tabRoute(a), tabRoute(cloud)]).toEqual(["/", "/design", "/f/file 1"]);
  });
});

describe("reopening", () => {
  it("keeps the ten newest records, reopens the newest first, and reports an empty stack", async () => {
    const opened: string[] = [];
    for (let i = 0; i < 11; i++) {
      world.files.set(`/d/${i}.html`, page());
      opened.push((await openDesign({ kind: "file", file: `/d/${i}.html` }))!);
    }
    const unsaved = addDesignTab();
    closeTab(unsaved.id);
    for (const id of opened) closeTab(id);
    expect(reopenRecords()).toHaveLength(10);
    expect(reopenRecords()[0]).toEqual({ kind: "path", path: "/d/1.html" });
    expect(reopenClosedTab()).toBe(true);
    await vi.waitFor(() => expect(designTabs().map((t) => t.session.base.path)).toEqual(["/d/10.html"]));
    expect(tabTitle(designTabs()[0])).toBe("10.html");
    for (let i = 0; i < 9; i++) expect(reopenClosedTab()).toBe(true);
    expect(reopenClosedTab()).toBe(false);
  });

  it.each([
    { value: { kind: "path", path: "/a.html" }, ok: true },
    { value: { kind: "path", path: "" }, ok: false },
    { value: { kind: "plovik", fileId: "f1" }, ok: true },
    { value: { kind: "this-mac", documentId: 7 }, ok: false },
    { value: { kind: "project", folder: "/code/app" }, ok: true },
    { value: { kind: "project", location: { kind: "remote", folder: "Mac: x", deviceId: null, folderId: "f", path: "" } }, ok: true },
    { value: { kind: "other" }, ok: false },
    { value: "path", ok: false },
  ])("reads the stored record $value", ({ value, ok }) => {
    expect(readReopenRecord(value) !== null).toBe(ok);
  });
});

describe("recent projects", () => {
  const local = { location: { kind: "local", folder: "/code/app" }, name: "app", openedAt: "2026-01-01T00:00:00.000Z" };
  it.each([
    { name: "not a list", value: { a: 1 }, kept: 0 },
    { name: "a remote entry whose device id is a number", value: [{ ...local, location: { kind: "remote", folder: "M: f", deviceId: 4, folderId: "f", path: "" } }, local], kept: 1 },
    { name: "a name that is not text", value: [{ ...local, name: 3 }], kept: 0 },
    { name: "more than twelve", value: Array.from({ length: 15 }, () => local), kept: 12 },
  ])("reads leniently: $name", ({ value, kept }) => {
    expect(readRecentProjects(value)).toHaveLength(kept);
  });

  it("remembers newest first by project key, at most twelve, in local storage", () => {
    const storage = new Map<string, string>();
    vi.stubGlobal("localStorage", { getItem: (k: string) => storage.get(k) ?? null, setItem: (k: string, v: string) => void storage.set(k, v) });
    try {
      for (let i = 0; i < 13; i++) rememberProject(localProject(`/code/p${i}`));
      rememberProject(localProject("/code/p5/"));
      rememberProject(localProject("/code/p5"));
      const list = recentProjects.getState();
      expect(list).toHaveLength(12);
      expect(list[0]).toMatchObject({ name: "p5", location: { folder: "/code/p5" } });
      expect(list.filter((p) => p.location.folder === "/code/p5")).toHaveLength(1);
      expect(JSON.parse(storage.get(RECENT_PROJECTS_KEY)!)).toHaveLength(12);
      const remote = remoteProject({ deviceName: "Studio", folderName: "Sites", deviceId: null, folderId: "f1", path: "shop" });
      expect(remote.folder).toBe("Studio: Sites/shop");
      expect(projectKey(remote)).toBe("remote::f1:shop");
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

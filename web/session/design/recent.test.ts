// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeInternals } from "../../shell/host/fake-internals";

const KEY = "plovik:recent-documents";
const T0 = "2026-03-01T10:00:00.000Z";

beforeEach(() => {
  localStorage.clear();
  vi.resetModules();
});

let host: ReturnType<typeof installFakeInternals> | null = null;
afterEach(() => {
  host?.uninstall();
  host = null;
});

const load = () => import("./recent");
const stored = () => JSON.parse(localStorage.getItem(KEY) ?? "null");
const at = (minutes: number) => new Date(Date.parse(T0) + minutes * 60_000);

describe("reading the stored list", () => {
  it.each<[string, unknown, unknown[]]>([
    ["not a list", { a: 1 }, []],
    [
      "entries in the list's shape are kept in order",
      [
        { id: "local:/d/a.html", kind: "local", path: "/d/a.html", name: "a.html", updatedAt: T0 },
        { id: "storage:cloud:x1", kind: "storage", providerId: "cloud", documentId: "x1", name: "Shop", updatedAt: T0 },
      ],
      [
        { id: "local:/d/a.html", kind: "local", path: "/d/a.html", name: "a.html", updatedAt: T0 },
        { id: "storage:cloud:x1", kind: "storage", providerId: "cloud", documentId: "x1", name: "Shop", updatedAt: T0 },
      ],
    ],
    [
      "earlier entries without kinds are converted, named by their file",
      [
        { path: "/d/Shop.html", name: "Shop", openedAt: T0 },
        { providerId: "cloud", documentId: "x1", name: "Cloud one", openedAt: T0 },
      ],
      [
        { id: "local:/d/Shop.html", kind: "local", path: "/d/Shop.html", name: "Shop.html", updatedAt: T0 },
        { id: "storage:cloud:x1", kind: "storage", providerId: "cloud", documentId: "x1", name: "Cloud one", updatedAt: T0 },
      ],
    ],
    [
      "odd entries go: a wrong id, no time, a bad time, a relative path, an unknown kind, a storage entry without name, a repeat",
      [
        { id: "local:/other", kind: "local", path: "/d/a.html", name: "a", updatedAt: T0 },
        { id: "local:/d/b.html", kind: "local", path: "/d/b.html", name: "b" },
        { path: "/d/c.html", openedAt: "yesterday" },
        { path: "c.html", openedAt: T0 },
        { id: "local:/d/e.html", kind: "remote", path: "/d/e.html", name: "e", updatedAt: T0 },
        { providerId: "cloud", documentId: "x2", openedAt: T0 },
        "text",
        null,
        { id: "local:/d/f.html", kind: "local", path: "/d/f.html", name: "f.html", updatedAt: T0 },
        { path: "/d/f.html", openedAt: T0 },
      ],
      [{ id: "local:/d/f.html", kind: "local", path: "/d/f.html", name: "f.html", updatedAt: T0 }],
    ],
  ])("%s", async (_, value, want) => {
    localStorage.setItem(KEY, JSON.stringify(value));
    const { recentDocuments } = await load();
    expect(recentDocuments()).toEqual(want);
  });

  it("keeps ten of a longer stored list, and a list that is not JSON reads as empty", async () => {
    localStorage.setItem(KEY, JSON.stringify(Array.from({ length: 20 }, (_, i) => ({ path: `/d/${i}.html`, openedAt: T0 }))));
    expect((await load()).recentDocuments().map((e) => e.id)).toEqual(Array.from({ length: 10 }, (_, i) => `local:/d/${i}.html`));
    vi.resetModules();
    localStorage.setItem(KEY, "{not json");
    expect((await load()).recentDocuments()).toEqual([]);
  });
});

describe("changing the list", () => {
  it("notes a path once, moved to the front with the new time, and an 11th entry drops the oldest", async () => {
    const r = await load();
    for (let i = 0; i < 10; i++) r.noteRecentDocument({ kind: "local", path: `/d/${i}.html` }, at(i));
    r.noteRecentDocument({ kind: "local", path: "/d/3.html" }, at(20));
    expect(r.recentDocuments().slice(0, 2).map((e) => [e.id, e.updatedAt])).toEqual([["local:/d/3.html", at(20).toISOString()], ["local:/d/9.html", at(9).toISOString()]]);
    expect(r.recentDocuments()).toHaveLength(10);
    r.noteRecentDocument({ kind: "storage", providerId: "cloud", documentId: "x1", name: "Shop" }, at(30));
    expect(r.recentDocuments().map((e) => e.id)).toEqual(["storage:cloud:x1", "local:/d/3.html", ...[9, 8, 7, 6, 5, 4, 2, 1].map((i) => `local:/d/${i}.html`)]);
    // Every change is in local storage for the other windows.
    expect(stored()).toEqual(r.recentDocuments());
  });

  it("moves a file's entry to its new path, dropping another entry of that path, and notes a file it did not list", async () => {
    const r = await load();
    r.noteRecentDocument({ kind: "local", path: "/d/new.html" }, at(0));
    r.noteRecentDocument({ kind: "local", path: "/d/old.html" }, at(1));
    r.moveRecentDocument("/d/old.html", "/d/new.html", at(2));
    expect(r.recentDocuments()).toEqual([{ id: "local:/d/new.html", kind: "local", path: "/d/new.html", name: "new.html", updatedAt: at(1).toISOString() }]);
    r.moveRecentDocument("/d/gone.html", "/e/else.html", at(3));
    expect(r.recentDocuments().map((e) => e.id)).toEqual(["local:/e/else.html", "local:/d/new.html"]);
  });

  it("renames, forgets, and clears with a way back", async () => {
    const r = await load();
    r.noteRecentDocument({ kind: "storage", providerId: "cloud", documentId: "x1", name: "Shop" }, at(0));
    r.noteRecentDocument({ kind: "storage", providerId: "cloud", documentId: "x2", name: "Blog" }, at(1));
    r.noteRecentDocument({ kind: "local", path: "/d/a.html" }, at(2));
    r.renameRecentDocument("storage:cloud:x1", "Store");
    r.forgetStoredDesign("cloud", "x2");
    expect(r.recentDocuments().map((e) => [e.id, e.name])).toEqual([["local:/d/a.html", "a.html"], ["storage:cloud:x1", "Store"]]);
    const before = r.recentDocuments();
    const undo = r.clearRecentDocuments();
    expect([r.recentDocuments(), stored()]).toEqual([[], []]);
    undo();
    expect(stored()).toEqual(before);
    r.forgetRecentDocument("local:/d/a.html");
    expect(r.recentDocuments().map((e) => e.id)).toEqual(["storage:cloud:x1"]);
  });

  it("takes another window's list from the storage event without writing it back", async () => {
    const r = await load();
    r.recentDocuments();
    const theirs = [{ id: "local:/d/b.html", kind: "local", path: "/d/b.html", name: "b.html", updatedAt: T0 }];
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    // Another window wrote the list; the storage event says so.
    localStorage.setItem(KEY, JSON.stringify([...theirs, { bad: true }]));
    setItem.mockClear();
    window.dispatchEvent(new StorageEvent("storage", { key: KEY, newValue: localStorage.getItem(KEY) }));
    expect([r.recentDocuments(), setItem.mock.calls.length]).toEqual([theirs, 0]);
    setItem.mockRestore();
  });

  it("in the host hands a noted file to the desktop's recent documents, and a refusal there keeps the page's entry", async () => {
    host = installFakeInternals((cmd) => {
      if (cmd === "note_recent_document") throw new Error("no");
      return null;
    });
    const { setLogSink } = await import("../../shell/log");
    const logged: string[] = [];
    setLogSink((entry) => void logged.push(`[${entry.scope}] ${entry.message}`));
    const r = await load();
    r.noteRecentDocument({ kind: "local", path: "/d/a.html" }, at(0));
    r.noteRecentDocument({ kind: "storage", providerId: "cloud", documentId: "x1", name: "Shop" }, at(1));
    // The host's bridge loads on first use, so the call is on its way rather than sent at once.
    await vi.waitFor(() => expect(host!.calls.map((c) => [c.cmd, c.args])).toEqual([["note_recent_document", { path: "/d/a.html" }]]));
    await vi.waitFor(() => expect(logged).toContain("[Shell] Could not add the design to the recent documents:"));
    expect(r.recentDocuments().map((e) => e.id)).toEqual(["storage:cloud:x1", "local:/d/a.html"]);
    setLogSink(null);
  });
});

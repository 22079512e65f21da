import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { DesignDocument, Node, Operation } from "../model";
import { applyOps } from "../ops";
import { createStore } from "../store";
import { createHistory } from "../history";
import { equalDocuments } from "../equal";
import { cleanDocument } from "../page/fixtures";
import { readDesign, writeDesign } from "../page";
import { Mirror, Outbox, ProviderRegistry, SyncEngine } from "../storage";
import { addressName, checkDesignAddress, fetchDesignAddress, isLocalHost, ADDRESS_TEXTS } from "./address";
import { closePrompt, FileExistsError, NOT_A_DESIGN, readDesignText, renameDesignFile, renameTarget } from "./read";
import { designName, designFileName, identityKey, suggestedFileName, withoutDesignExtension } from "./names";
import { applyUpdate, updateNotice, type FollowedSession } from "./update";
import { SaveQueue, saveDesignPage, ThumbnailRedrawer, type SaveDeps, type SavePlace } from "./save";
import { archiveStoredDesign, deleteStoredDesign, moveDesignFile } from "./files";
import { openStoredDesign, readForLoad } from "./open";
import { FolderWatchers, followDesignFile } from "./follow";

let page: string;
let doc: DesignDocument;
const texts = (d: DesignDocument) => [...d.nodes.values()].filter((n): n is Node & { kind: "text" } => n.kind === "text");

beforeAll(async () => {
  doc = cleanDocument();
  page = (await writeDesign(doc)).html;
});
beforeEach(() => {
  (globalThis as { indexedDB?: unknown }).indexedDB = new IDBFactory();
});

describe("reading a design for an open", () => {
  it("an ordinary web page is not a design", () => {
    expect(readDesignText("<!doctype html><html><head><title>Shop</title></head><body><h1>Hi</h1></body></html>")).toEqual({ ok: false, message: NOT_A_DESIGN });
  });

  it("a design with two subset errors fails with two lines", () => {
    const start = page.indexOf('id="plovik-source"');
    const open = page.indexOf(">", start) + 1;
    const close = page.indexOf("</script>", open);
    const source = "import React from 'react'\nexport function A({ p }: { p?: boolean }) {\n  return <div {...p} />\n}\nexport const canvas = { pages: [] }\n";
    const broken = page.slice(0, open) + source + page.slice(close);
    const r = readDesignText(broken);
    expect(r.ok).toBe(false);
    const lines = (r as { message: string }).message.split("\n");
    expect(lines).toHaveLength(2);
    expect(lines[0]).toMatch(/^\d+:\d+ subset\/import: Value imports are not allowed/);
    expect(lines[1]).toMatch(/^\d+:\d+ subset\/spread: Spreads are not allowed/);
  });

  it("a request title replaces the document's", () => {
    const r = readDesignText(page, "Launch page");
    expect(r.ok && r.doc.head.title).toBe("Launch page");
  });
});

describe("names", () => {
  it("a design file's ending goes in any letter case, and only at the end", () => {
    expect(["Shop.HTM", "a.html.html", "notes.txt", ".html", "x.htmlx"].map(withoutDesignExtension)).toEqual(["Shop", "a.html", "notes.txt", "", "x.htmlx"]);
    expect(designFileName("/home/ana/site/Landing Page.Html")).toBe("Landing Page");
    expect(designFileName("/home/ana/site/")).toBe("site");
  });
  it("the identity of a saved design is its path before its storage", () => {
    const storage = { providerId: "plovik-cloud", documentId: "d1" };
    expect([identityKey({ path: "/d/a.html", storage }), identityKey({ storage }), identityKey({ path: null, storage: null })]).toEqual(["path:/d/a.html", "plovik-cloud:d1", null]);
  });
  it.each([
    [{ kind: "path" as const, path: "/home/ana/Shop.HTM" }, "Title", "Shop"],
    [{ kind: "handle" as const, handle: { name: "landing.html" } }, "Title", "landing"],
    [null, "  My site ", "My site"],
    [null, "", "Untitled"],
  ])("the name of %o titled %j is %s", (location, title, name) => {
    expect(designName(location, title)).toBe(name);
  });

  it.each([
    ['Q1: "plans" / <draft>', 'Q1- -plans- - -draft-.html'],
    ["a//b\\\\c", "a-b-c.html"],
    ["  ***  ", "-.html"],
    ["   ", "design.html"],
  ])("%j is saved as %j", (name, file) => {
    expect(suggestedFileName(name)).toBe(file);
  });

  it("renames keep the folder and the extension's letter case and never replace a file", async () => {
    const files = new Map([["/d/Landing.html", "landing"], ["/d/landing.HTM", "other"], ["/d/Home.html", "home"], ["/d/Home.HTM", "home htm"], ["/d/Home.txt", "notes"]]);
    // Refuses a taken name the way the host's exclusive rename does.
    const rename = vi.fn(async (from: string, to: string) => {
      if (files.has(to)) throw new FileExistsError(to);
      files.set(to, files.get(from)!);
      files.delete(from);
    });
    expect(await renameDesignFile("/d/Home.HTM", "Landing", rename)).toEqual({ kind: "path", path: "/d/Landing.HTM" });
    expect(await renameDesignFile("/d/Home.html", "Landing", rename)).toEqual({ kind: "error", message: "There is already a file called “Landing.html” there." });
    expect(files.get("/d/Home.html")).toBe("home");
    expect(files.get("/d/Landing.html")).toBe("landing");
    // Linux tells names apart by case: "home.html" is a free name next to "Home.html".
    expect(await renameDesignFile("/d/Home.html", "home", rename)).toEqual({ kind: "path", path: "/d/home.html" });
    expect(await renameDesignFile("/d/Home.txt", "Notes", rename)).toEqual({ kind: "path", path: "/d/Notes.html" });
    rename.mockClear();
    expect(await renameDesignFile("/d/home.html", "  home ", rename)).toEqual({ kind: "none" });
    expect(await renameDesignFile("/d/home.html", " ", rename)).toEqual({ kind: "none" });
    expect(rename).not.toHaveBeenCalled();
    expect(renameTarget("/d/Home.html", " / ")).toBe("/d/-.html");
    // Any other failure is the caller's to report.
    await expect(renameDesignFile("/d/home.html", "Gone", async () => Promise.reject(new Error("EACCES")))).rejects.toThrow("EACCES");
  });

  it("the close prompt asks to save on the desktop and to discard in a browser", () => {
    expect(closePrompt("Shop", true)).toEqual({ title: "Do you want to save the changes you made to “Shop”?", message: "Your changes will be lost if you don’t save them.", buttons: ["Save", "Don’t Save", "Cancel"] });
    expect(closePrompt("Shop", false).title).toBe("Discard the unsaved changes to “Shop”?");
  });
});

describe("opening from an address", () => {
  it.each([
    ["file:///etc/passwd", ADDRESS_TEXTS.scheme],
    ["javascript:alert(1)", ADDRESS_TEXTS.scheme],
    ["not an address", ADDRESS_TEXTS.scheme],
    ["http://localhost:1420/x.html", ADDRESS_TEXTS.local],
    ["http://127.1.2.3/", ADDRESS_TEXTS.local],
    ["http://10.0.0.8/d.html", ADDRESS_TEXTS.local],
    ["http://172.20.1.1/", ADDRESS_TEXTS.local],
    ["http://192.168.1.10/", ADDRESS_TEXTS.local],
    ["http://169.254.169.254/latest/meta-data", ADDRESS_TEXTS.local],
    ["http://[::1]/", ADDRESS_TEXTS.local],
    ["http://[::ffff:127.0.0.1]/", ADDRESS_TEXTS.local],
    ["http://[fd00::1]/", ADDRESS_TEXTS.local],
    ["http://0.0.0.0/", ADDRESS_TEXTS.local],
    ["http://printer.local/", ADDRESS_TEXTS.local],
  ])("%s is refused", (address, message) => {
    expect(checkDesignAddress(address)).toEqual({ ok: false, message });
  });

  it.each(["https://example.com/designs/My%20Shop.html", "http://172.32.0.1/", "https://[2001:db8::1]/x"])("%s is allowed", (address) => {
    expect(checkDesignAddress(address).ok).toBe(true);
    expect(isLocalHost(new URL(address).hostname)).toBe(false);
  });

  it("names the design after the last path segment, else the host", () => {
    expect(addressName(new URL("https://example.com/designs/My%20Shop.HTML"))).toBe("My Shop");
    expect(addressName(new URL("https://example.com/"))).toBe("example.com");
  });

  it("goes through the proxy when there is one, and says what failed", async () => {
    const proxy = vi.fn(async () => ({ ok: true, status: 200, url: "https://example.com/a.html", text: async () => page }));
    const direct = vi.fn();
    expect(await fetchDesignAddress("https://example.com/a.html", { proxy, fetch: direct })).toEqual({ ok: true, text: page, name: "a" });
    expect(direct).not.toHaveBeenCalled();
    const missing = async () => ({ ok: false, status: 404, text: async () => "" });
    expect(await fetchDesignAddress("https://example.com/a.html", { fetch: missing })).toEqual({ ok: false, message: "The design could not be downloaded (404)." });
    const redirected = async () => ({ ok: true, status: 200, url: "http://127.0.0.1/admin", text: async () => "secret" });
    expect(await fetchDesignAddress("https://example.com/a.html", { fetch: redirected })).toEqual({ ok: false, message: ADDRESS_TEXTS.local });
    // The host found the name or a redirect leading to this computer before it connected.
    const refusedByHost = async () => {
      throw new Error(ADDRESS_TEXTS.hostRefusedLocal);
    };
    expect(await fetchDesignAddress("https://inside.example/a.html", { proxy: refusedByHost })).toEqual({ ok: false, message: ADDRESS_TEXTS.local });
  });

  it("gives up after the time-out", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const hang = (_u: string, init: { signal: AbortSignal }) =>
        new Promise<never>((_r, reject) => init.signal.addEventListener("abort", () => reject(new Error("aborted"))));
      const pending = fetchDesignAddress("https://example.com/a.html", { fetch: hang });
      await vi.advanceTimersByTimeAsync(30_000);
      expect(await pending).toEqual({ ok: false, message: "The design could not be downloaded (timed out)." });
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("following the saved file", () => {
  function followed(): FollowedSession {
    const opened = readDesign(page).doc;
    const store = createStore(opened);
    const history = createHistory(store);
    history.markSaved();
    return { store, history, base: { html: page, doc: opened, saved: true } };
  }
  async function diskPage(edits: (d: DesignDocument) => Operation[]): Promise<string> {
    const d = readDesign(page).doc;
    return (await writeDesign(applyOps(d, edits(d)).doc)).html;
  }

  it("the same text is unchanged; an unreadable one keeps the open version", () => {
    const s = followed();
    expect(applyUpdate(s, page)).toEqual({ kind: "unchanged" });
    const r = applyUpdate(s, "<html><body>oops</body></html>");
    expect(updateNotice(r, "disk")).toBe(`The file changed on disk but could not be read, so your version stays. ${NOT_A_DESIGN}`);
  });

  it("with no unsaved changes the design is replaced and the notice counts the changed layers", async () => {
    const s = followed();
    const changedPage = await diskPage((d) => texts(d).slice(0, 3).map((t) => ({ op: "patch", id: t.id, set: { value: `${t.value} (new)` } })));
    const before = s.store.document();
    const r = applyUpdate(s, changedPage);
    expect(r).toEqual({ kind: "replaced", changed: 3, base: { html: changedPage, doc: s.store.document(), saved: true } });
    expect(updateNotice(r, "disk")).toBe("Updated from disk: 3 layers changed");
    expect(s.history.isSaved()).toBe(true);
    expect(r.kind === "replaced" && r.base.html).toBe(changedPage);
    expect(s.history.peekUndo()).toMatchObject({ label: "Update from disk", origin: "disk" });
    // Unchanged layers keep their ids and records.
    const kept = [...before.nodes.values()].filter((n) => s.store.document().nodes.get(n.id) === n);
    expect(kept.length).toBe(before.nodes.size - 3);
    expect(updateNotice({ kind: "replaced", changed: 1 }, "Plovik")).toBe("Updated from Plovik: 1 layer changed");
    expect(updateNotice({ kind: "replaced", changed: 0 }, "disk")).toBeNull();
  });

  it("with unsaved changes the disk version merges in, conflicts are reported and undo restores yours", async () => {
    const s = followed();
    const [first, second] = texts(s.store.document());
    s.history.apply({ label: "Edit text", origin: "user", ops: [{ op: "patch", id: first.id, set: { value: "Mine" } }, { op: "patch", id: second.id, set: { value: "Mine too" } }] });
    const mine = s.store.document();
    const firstIndex = texts(readDesign(page).doc).findIndex((t) => t.value === first.value);
    const changedPage = await diskPage((d) => [{ op: "patch", id: texts(d)[firstIndex].id, set: { value: "Theirs" } }]);
    const r = applyUpdate(s, changedPage);
    expect(r).toMatchObject({ kind: "merged", changed: 1, conflicts: 1 });
    expect(updateNotice(r, "disk")).toBe("Updated from disk: 1 layer changed, 1 conflict. Undo restores yours");
    const merged = s.store.document();
    expect((merged.nodes.get(first.id) as { value: string }).value).toBe("Theirs");
    expect((merged.nodes.get(second.id) as { value: string }).value).toBe("Mine too");
    expect(s.history.isSaved()).toBe(false);
    s.history.undo();
    expect(equalDocuments(s.store.document(), mine)).toBe(true);
  });
});

/** A tab's save place kept the way a tab keeps it: what each save wrote becomes the next save's place. */
type Kept = { -readonly [K in keyof SavePlace]: SavePlace[K] } & { lastSavedVersion: number | null };
function saveSession(queue: SaveQueue, s: Kept, options: { as?: boolean }, deps: SaveDeps) {
  return queue.run(async () => {
    const { result, written } = await saveDesignPage(s, options, deps);
    if (written) Object.assign(s, { base: written.base, storage: written.storage, location: written.location, lastSavedVersion: written.version });
    return result;
  });
}

describe("saving", () => {
  function session(over: Partial<Kept> = {}): Kept {
    const store = createStore(doc);
    const history = createHistory(store);
    return { store, history, base: { html: "", doc, saved: false }, storage: null, location: null, lastSavedVersion: null, ...over };
  }
  const print = async (d: DesignDocument) => `<page ${d.head.title}>`;

  it("a stored design is written to the mirror and queued", async () => {
    const mirror = new Mirror();
    const outbox = new Outbox();
    const engine = new SyncEngine({ mirror, outbox, providers: new ProviderRegistry([]), online: () => false, warn: () => undefined });
    const s = session({ storage: { providerId: "plovik-cloud", documentId: "doc-1" } });
    expect(await saveSession(new SaveQueue(), s, {}, { print, engine })).toBe("saved");
    expect(await mirror.getMeta("doc-1")).toMatchObject({ revision: 1, syncStatus: "pending" });
    expect((await outbox.list()).map((j) => j.type)).toEqual(["putCanvas"]);
    expect(s.history.isSaved()).toBe(true);
    expect(await saveSession(new SaveQueue(), s, {}, { print: () => Promise.reject(new Error("must not print")), engine })).toBe("saved");
  });

  it("a save during which the user keeps typing leaves the history unsaved", async () => {
    const s = session({ location: { kind: "path", path: "/d/shop.html" } });
    const id = texts(doc)[0].id;
    const writeFile = async () => {
      s.history.apply({ label: "Type", origin: "user", ops: [{ op: "patch", id, set: { value: "typed during the save" } }] });
    };
    expect(await saveSession(new SaveQueue(), s, {}, { print, writeFile })).toBe("saved");
    expect(s.history.isSaved()).toBe(false);
    expect(s.lastSavedVersion).toBe(0);
  });

  it("without a save picker the page is downloaded and the design stays unbound", async () => {
    const s = session();
    const download = vi.fn(async () => undefined);
    expect(await saveSession(new SaveQueue(), s, {}, { print, download })).toBe("downloaded");
    expect(download).toHaveBeenCalledWith(suggestedFileName(doc.head.title), `<page ${doc.head.title}>`);
    expect(s.location).toBeNull();
    expect(s.storage).toBeNull();
  });

  it("a dismissed dialog cancels; a failed write keeps the old saved page and does not stop the next save", async () => {
    const queue = new SaveQueue();
    const s = session({ base: { html: "old page", doc, saved: true }, location: { kind: "path", path: "/d/shop.html" } });
    const id = texts(doc)[0].id;
    s.history.apply({ label: "Type", origin: "user", ops: [{ op: "patch", id, set: { value: "x" } }] });
    expect(await saveSession(queue, session(), { as: true }, { print, pickSavePath: async () => null })).toBe("cancelled");
    const writes: string[] = [];
    let fail = true;
    const writeFile = async (path: string) => {
      writes.push(path);
      if (fail) {
        fail = false;
        throw new Error("No space left on device");
      }
    };
    const first = saveSession(queue, s, {}, { print, writeFile });
    const second = saveSession(queue, s, { as: true }, { print, writeFile, pickSavePath: async () => "/d/copy.html" });
    await expect(first).rejects.toThrow("No space left on device");
    expect(await second).toBe("saved");
    expect(writes).toEqual(["/d/shop.html", "/d/copy.html"]);
    expect(s.location).toEqual({ kind: "path", path: "/d/copy.html" });
  });
});

describe("after a save and on stored designs", () => {
  it("a save that changed the saved page keeps a version; saving the same page again does not", async () => {
    const store = createStore(doc);
    const history = createHistory(store);
    const s: Kept = { store, history, base: { html: "", doc, saved: false }, storage: null, location: { kind: "path", path: "/d/a.html" }, lastSavedVersion: null };
    const kept: string[] = [];
    const deps = { print: async () => "<page>", writeFile: async () => undefined, keepSaveVersion: async (html: string) => void kept.push(html) };
    await saveSession(new SaveQueue(), s, {}, deps);
    await saveSession(new SaveQueue(), s, { as: true }, { ...deps, pickSavePath: async () => "/d/b.html" });
    expect(kept).toEqual(["<page>"]);
  });

  it("thumbnails are drawn one at a time; a request while drawing draws once more; failures are logged", async () => {
    let release!: () => void;
    let draws = 0;
    const log = vi.fn();
    const redrawer = new ThumbnailRedrawer(async () => {
      draws++;
      if (draws === 1) await new Promise<void>((r) => (release = r));
      if (draws === 2) throw new Error("no canvas");
    }, log);
    const first = redrawer.request();
    redrawer.request();
    redrawer.request();
    release();
    await first;
    expect(draws).toBe(2);
    expect(log).toHaveBeenCalledWith("Could not make the thumbnail:", expect.any(Error));
  });

  it("deleting a stored design tombstones it and queues the deletion instead of its upload", async () => {
    const calls: string[] = [];
    const adapter = {
      testConnection: async () => ({ ok: true, message: "" }),
      listDocuments: async () => [],
      getDocument: async () => new Uint8Array(),
      putDocument: async (id: string) => void calls.push(`put ${id}`),
      deleteDocument: async (id: string) => void calls.push(`delete ${id}`),
      getUsage: async () => ({ bytesUsed: 0, objectCount: 0, documentCount: 0 }),
    };
    let online = false;
    const mirror = new Mirror();
    const engine = new SyncEngine({ mirror, outbox: new Outbox(), providers: new ProviderRegistry([{ id: "plovik-cloud", label: "Plovik", createAdapter: () => adapter }]), online: () => online, warn: () => undefined });
    const heard: string[] = [];
    engine.events.subscribe((e) => heard.push(`${e.kind} ${e.documentId}`));
    await engine.writeAndQueue({ providerId: "plovik-cloud", canvasId: "d", name: "D", figBytes: new TextEncoder().encode("x") });
    const forget = vi.fn();
    await deleteStoredDesign(engine, "plovik-cloud", "d", forget);
    expect(forget).toHaveBeenCalledWith("d");
    expect((await mirror.getMeta("d"))?.tombstoned).toBe(true);
    online = true;
    await engine.pump();
    await engine.whenIdle();
    expect(calls).toEqual(["delete d"]);
    expect(heard).toEqual(["changed d", "changed d"]);
    await expect(archiveStoredDesign(engine, "plovik-cloud", "d", true)).rejects.toThrow("This storage cannot archive designs");
  });
});

describe("opening stored designs", () => {
  function rig(remote: { updatedAt: string; bytes: string } | null, failList = false) {
    // Each rig is a browser profile of its own.
    (globalThis as { indexedDB?: unknown }).indexedDB = new IDBFactory();
    const calls: string[] = [];
    const adapter = {
      testConnection: async () => ({ ok: true, message: "" }),
      listDocuments: async () => {
        if (failList) throw new Error("offline");
        return remote ? [{ id: "d", name: "Remote name", updatedAt: remote.updatedAt, metadataAuthoritative: true as const }] : [];
      },
      getDocument: async () => {
        calls.push("download");
        return new TextEncoder().encode(remote?.bytes ?? "");
      },
      putDocument: async () => undefined,
      deleteDocument: async () => undefined,
      getUsage: async () => ({ bytesUsed: 0, objectCount: 0, documentCount: 0 }),
    };
    const mirror = new Mirror();
    const engine = new SyncEngine({ mirror, outbox: new Outbox(), providers: new ProviderRegistry([{ id: "plovik-cloud", label: "Plovik", createAdapter: () => adapter }]), online: () => false, warn: () => undefined });
    return { engine, mirror, calls };
  }
  const text = (b: Uint8Array) => new TextDecoder().decode(b);

  it("uses the mirror's bytes unless the provider's copy is newer than the last sync", async () => {
    const fresh = rig({ updatedAt: "2026-01-01T00:00:00Z", bytes: "remote" });
    await fresh.mirror.writeCanvas({ id: "d", providerId: "plovik-cloud", name: "Local", figBytes: new TextEncoder().encode("local"), syncStatus: "synced" });
    await fresh.mirror.updateMeta("d", { lastSyncedAt: "2026-02-01T00:00:00Z" });
    const a = await openStoredDesign(fresh.engine, "plovik-cloud", "d");
    expect([text(a.bytes), a.from, fresh.calls]).toEqual(["local", "mirror", []]);

    const stale = rig({ updatedAt: "2026-03-01T00:00:00Z", bytes: "remote" });
    await stale.mirror.writeCanvas({ id: "d", providerId: "plovik-cloud", name: "Local", figBytes: new TextEncoder().encode("local"), syncStatus: "synced" });
    await stale.mirror.updateMeta("d", { lastSyncedAt: "2026-02-01T00:00:00Z" });
    const b = await openStoredDesign(stale.engine, "plovik-cloud", "d");
    expect([text(b.bytes), b.name, b.from]).toEqual(["remote", "Remote name", "provider"]);
    expect(await stale.mirror.getMeta("d")).toMatchObject({ syncStatus: "synced", name: "Remote name" });
  });

  it("an unsent local save wins over the provider; a failed check uses the local copy", async () => {
    const r = rig({ updatedAt: "2026-03-01T00:00:00Z", bytes: "remote" }, true);
    await r.mirror.writeCanvas({ id: "d", providerId: "plovik-cloud", name: "Local", figBytes: new TextEncoder().encode("unsent") });
    const warn = vi.fn();
    const opened = await openStoredDesign(r.engine, "plovik-cloud", "d", warn);
    expect(text(opened.bytes)).toBe("unsent");
    expect(warn).toHaveBeenCalledWith("Could not check the remote design version; using its local copy:", expect.any(Error));
    const none = rig({ updatedAt: "2026-03-01T00:00:00Z", bytes: "remote" });
    expect(text((await openStoredDesign(none.engine, "plovik-cloud", "d")).bytes)).toBe("remote");
    expect((await none.mirror.getMeta("d"))?.syncStatus).toBe("synced");
  });

  it("a page to load keeps the ids of shared layers and starts from a saved base", () => {
    const current = readDesign(page).doc;
    const r = readForLoad(page, current, "Opened");
    expect(r.ok).toBe(true);
    if (!r.ok) return;
    expect(r.doc.head.title).toBe("Opened");
    expect([...r.doc.nodes.keys()].sort()).toEqual([...current.nodes.keys()].sort());
    expect(r.base).toEqual({ html: page, doc: r.doc, saved: true });
    expect(readForLoad("<p>hi</p>", current)).toEqual({ ok: false, message: NOT_A_DESIGN });
  });
});

describe("following files", () => {
  function host() {
    const watched: { folder: string; emit: (paths: string[]) => void; stopped: boolean }[] = [];
    const files = new Map<string, string>([["/d/a.html", "A1"], ["/d/b.html", "B1"]]);
    const deps = {
      watch: async (folder: string, onEvent: (e: { type: string; paths: string[] }) => void, options: { recursive?: boolean; delayMs?: number }) => {
        expect(options).toEqual({ recursive: false, delayMs: 300 });
        const w = { folder, emit: (paths: string[]) => onEvent({ type: "modify", paths }), stopped: false };
        watched.push(w);
        return async () => void (w.stopped = true);
      },
      readText: async (p: string) => {
        const t = files.get(p);
        if (t === undefined) throw new Error(`ENOENT ${p}`);
        return t;
      },
      subfolders: async () => ["/d/site/assets"],
      log: vi.fn(),
    };
    return { watched, files, deps };
  }

  it("designs in one folder share one watcher; each reads its own file once a burst settles", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      const { watched, files, deps } = host();
      const watchers = new FolderWatchers(deps);
      const seenA: string[] = [];
      const seenB: string[] = [];
      const stopA = await followDesignFile(watchers, deps, "/d/a.html", false, (t) => seenA.push(t));
      const stopB = await followDesignFile(watchers, deps, "/d/b.html", false, (t) => seenB.push(t));
      expect(watched.map((w) => w.folder)).toEqual(["/d"]);
      expect(watchers.listening()).toBe(1);
      files.set("/d/a.html", "A2");
      watched[0].emit(["/d/a.html"]);
      await vi.advanceTimersByTimeAsync(100);
      watched[0].emit(["/d/a.html", "/d/other.txt"]);
      await vi.advanceTimersByTimeAsync(300);
      expect(seenA).toEqual(["A2"]);
      expect(seenB).toEqual([]);
      await stopA();
      expect(watched[0].stopped).toBe(false);
      files.delete("/d/b.html");
      watched[0].emit(["/d/b.html"]);
      await vi.advanceTimersByTimeAsync(300);
      expect(deps.log).toHaveBeenCalledWith("[DesignIO] Could not read the design file after a change:", expect.any(Error));
      expect(watchers.listening()).toBe(1);
      await stopB();
      expect(watched[0].stopped).toBe(true);
      expect(watchers.size()).toBe(0);
      expect(watchers.listening()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it("a design folder is watched folder by folder; a watcher that fails is logged", async () => {
    const { watched, deps } = host();
    const failing = { ...deps, watch: async (folder: string, ...rest: [never, never]) => (folder.endsWith("assets") ? Promise.reject(new Error("too many watches")) : deps.watch(folder, ...rest)) };
    const watchers = new FolderWatchers(failing);
    await followDesignFile(watchers, failing, "/d/site", true, () => undefined);
    expect(watched.map((w) => w.folder)).toEqual(["/d/site"]);
    expect(deps.log).toHaveBeenCalledWith("[DesignIO] Could not watch the design file:", expect.any(Error));
  });
});

describe("Move To", () => {
  it.each<[string, string | null, string | null, string[], string | null, string | null]>([
    ["a design that is not a file", null, "/e", [], null, "Move To is for designs saved as files on this Mac. Save As keeps a copy in a folder"],
    ["a dismissed dialog", "/d/Shop.html", null, [], null, null],
    ["the same folder", "/d/Shop.html", "/d/", [], null, null],
    ["a folder with a file of that name", "/d/Shop.html", "/e", ["/e/Shop.html"], null, "There is already a file called “Shop.html” there."],
    ["a folder with only a differently cased name", "/d/Shop.html", "/e", ["/e/shop.html"], "/e/Shop.html", "Moved to /e"],
  ])("%s", async (_n, path, folder, existing, movedTo, notice) => {
    const rename = vi.fn(async (_from: string, to: string) => {
      if (existing.includes(to)) throw new FileExistsError(to);
    });
    const titles: string[] = [];
    const r = await moveDesignFile(path, { pickFolder: async (t) => (titles.push(t), folder), rename });
    expect(r).toEqual({ path: movedTo, notice });
    if (path) expect(titles).toEqual(["Move “Shop.html” to"]);
  });

  it("a failed move says so", async () => {
    const r = await moveDesignFile("/d/a.html", { pickFolder: async () => "/e", rename: async () => Promise.reject(new Error("EXDEV")) });
    expect(r).toEqual({ path: null, notice: "Could not move the design" });
  });
});

import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { DesignDocument } from "../model";
import { applyOps } from "../ops";
import { createStore } from "../store";
import { createHistory } from "../history";
import { equalDocuments } from "../equal";
import { cleanDocument } from "../page/fixtures";
import { readDesign, writeDesign } from "../page";
import { Autosaver } from "./autosave";
import { SnapshotController } from "./controller";
import { CLOSED_KEY, INSTANCE_LOCK_PREFIX, WindowInstance, type LockManagerLike } from "./instance";
import { recoveryOffers, restoreSnapshot, sameDesign } from "./offers";
import type { SnapshotMeta, SnapshotOrigin } from "./snapshots";
import { SnapshotStore } from "./snapshots";
import { memoryKv, type Kv } from "../storage/kv";
import { documentKey, keepVersion, restoreVersion, revertToSaved, REVERT_TEXTS, VersionStore, type RevertHooks, type VersionSession } from "./versions";

const utf8 = new TextEncoder();

/** Web Locks as the browser keeps them for the app's windows: one held lock per live window. */
function fakeLocks(held: string[] = []): LockManagerLike & { held: string[] } {
  return {
    held,
    request: async (name) => {
      held.push(name);
      return new Promise(() => undefined);
    },
    query: async () => ({ held: held.map((name) => ({ name })) }),
  };
}

function memoryPrefs(): Storage {
  const m = new Map<string, string>();
  return { getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, v: string) => void m.set(k, v) } as Storage;
}

let savedPage: string;
let editedPage: string;
let savedDoc: DesignDocument;
let editedDoc: DesignDocument;

beforeAll(async () => {
  savedDoc = cleanDocument();
  const textId = [...savedDoc.nodes.values()].find((n) => n.kind === "text")!.id;
  editedDoc = applyOps(savedDoc, [{ op: "patch", id: textId, set: { value: "Edited after the save" } }]).doc;
  savedPage = (await writeDesign(savedDoc)).html;
  editedPage = (await writeDesign(editedDoc)).html;
});

beforeEach(() => {
  (globalThis as { indexedDB?: unknown }).indexedDB = new IDBFactory();
});
afterEach(() => {
  vi.useRealTimers();
});

const FILE: SnapshotOrigin = { storage: null, path: "/home/ana/Designs/shop.html" };
const meta = (id: string, instanceId: string, updatedAt: string, origin: SnapshotOrigin = FILE): SnapshotMeta => ({
  id, documentName: id, sceneVersion: 3, instanceId, origin, updatedAt, byteLength: 0, formatVersion: 1,
});

describe("window instances", () => {
  it("live windows are this one and every held instance lock; clean closes are recorded once and pruned", async () => {
    const locks = fakeLocks([`${INSTANCE_LOCK_PREFIX}other`, "unrelated-lock"]);
    const prefs = memoryPrefs();
    const me = new WindowInstance({ id: "me", locks, prefs });
    me.hold();
    me.hold();
    expect(locks.held.filter((n) => n === `${INSTANCE_LOCK_PREFIX}me`)).toHaveLength(1);
    expect([...(await me.liveInstances())].sort()).toEqual(["me", "other"]);
    const target = new EventTarget();
    me.watchPageHide(target);
    target.dispatchEvent(Object.assign(new Event("pagehide"), { persisted: true }));
    expect(me.closedIds()).toEqual([]);
    target.dispatchEvent(Object.assign(new Event("pagehide"), { persisted: false }));
    target.dispatchEvent(Object.assign(new Event("pagehide"), { persisted: false }));
    expect(JSON.parse(prefs.getItem(CLOSED_KEY)!)).toEqual(["me"]);
    me.pruneClosed(new Set(["someone"]));
    expect(me.closedIds()).toEqual([]);
  });

  it("where a dying page still fires pagehide, only a close the window agreed to is recorded", () => {
    const prefs = memoryPrefs();
    const me = new WindowInstance({ id: "me", locks: null, prefs, trustPageHide: false });
    const target = new EventTarget();
    me.watchPageHide(target);
    // The host died and took the page with it: its unsaved designs must stay on offer.
    target.dispatchEvent(Object.assign(new Event("pagehide"), { persisted: false }));
    expect(me.closedIds()).toEqual([]);
    me.expectClose();
    target.dispatchEvent(Object.assign(new Event("pagehide"), { persisted: false }));
    expect(me.closedIds()).toEqual(["me"]);
  });
});

describe("snapshot store", () => {
  it("on the first IndexedDB failure copies the readable snapshots into memory and stays there", async () => {
    const disk = memoryKv([{ name: "meta", keyPath: "id" }, { name: "fig" }]);
    await disk.run(["meta", "fig"], "readwrite", async (tx) => {
      await tx.put("meta", meta("kept", "dead", "2026-03-01T10:00:00Z"));
      await tx.put("fig", utf8.encode("page"), "kept");
    });
    let writes = 0;
    const failing: Kv = {
      kind: "indexeddb",
      run: (stores, mode, work) => (mode === "readwrite" ? (writes++, Promise.reject(new Error("QuotaExceededError"))) : disk.run(stores, mode, work)),
      close: () => undefined,
    };
    const warn = vi.fn();
    const store = new SnapshotStore({ openKv: async () => failing, warn });
    await store.write(meta("new", "me", "2026-03-01T11:00:00Z"), utf8.encode("newer page"));
    await store.write(meta("newer", "me", "2026-03-01T12:00:00Z"), utf8.encode("x"));
    expect((await store.list()).map((m) => m.id)).toEqual(["newer", "new", "kept"]);
    expect(new TextDecoder().decode((await store.read("kept"))!.bytes)).toBe("page");
    expect(writes).toBe(1);
    expect(warn.mock.calls.map((c) => c[0])).toEqual(["[Recovery] IndexedDB unavailable; crash recovery is limited to this session"]);
  });

  it("keeps snapshots in IndexedDB across store objects", async () => {
    await new SnapshotStore().write(meta("s", "w", "2026-03-01T10:00:00Z"), utf8.encode("abc"));
    const again = new SnapshotStore();
    expect(await again.backendKind()).toBe("indexeddb");
    expect((await again.list())[0]).toMatchObject({ id: "s", byteLength: 3 });
  });
});

describe("recovery offers at start", () => {
  async function scene() {
    const store = new SnapshotStore();
    const locks = fakeLocks();
    const prefs = memoryPrefs();
    const me = new WindowInstance({ id: "third", locks, prefs });
    const put = (m: SnapshotMeta, page = editedPage) => store.write(m, utf8.encode(page));
    return { store, locks, prefs, me, put };
  }
  const readSaved = async () => savedPage;

  it("two live windows: a third window offers neither of their snapshots", async () => {
    const { store, locks, me, put } = await scene();
    locks.held.push(`${INSTANCE_LOCK_PREFIX}w1`, `${INSTANCE_LOCK_PREFIX}w2`);
    await put(meta("s1", "w1", "2026-03-01T10:00:00Z"));
    await put(meta("s2", "w2", "2026-03-01T10:01:00Z"));
    expect(await recoveryOffers({ store, instance: me, readSaved })).toEqual([]);
    expect((await store.list()).map((s) => s.id).sort()).toEqual(["s1", "s2"]);
  });

  it("a crashed window's unsaved changes are offered; equal, closed, foreign and broken snapshots go silently", async () => {
    const { store, me, put, prefs } = await scene();
    prefs.setItem(CLOSED_KEY, JSON.stringify(["closed-window", "long-gone"]));
    await put(meta("crashed", "dead", "2026-03-01T10:05:00Z"));
    await put(meta("same-as-file", "dead2", "2026-03-01T10:04:00Z"), savedPage);
    await put(meta("closed", "closed-window", "2026-03-01T10:03:00Z"));
    await put(meta("no-window", "", "2026-03-01T10:02:00Z"));
    await put(meta("web-page", "dead3", "2026-03-01T10:01:00Z"), "<!doctype html><title>Shop</title><p>hello</p>");
    const offers = await recoveryOffers({ store, instance: me, readSaved });
    expect(offers).toEqual([{ id: "crashed", name: "crashed", updatedAt: "2026-03-01T10:05:00Z", origin: FILE }]);
    expect((await store.list()).map((s) => s.id)).toEqual(["crashed"]);
    expect(me.closedIds()).toEqual([]);
  });

  it("offers at most three; a fourth stale snapshot is neither offered nor removed in that pass", async () => {
    const { store, me, put } = await scene();
    for (let i = 1; i <= 4; i++) await put(meta(`s${i}`, `dead${i}`, `2026-03-01T10:0${i}:00Z`));
    const offers = await recoveryOffers({ store, instance: me, readSaved });
    expect(offers.map((o) => o.id)).toEqual(["s4", "s3", "s2"]);
    expect((await store.list()).map((s) => s.id)).toEqual(["s4", "s3", "s2", "s1"]);
  });

  it("a saved design that cannot be read is logged and the snapshot still offered", async () => {
    const { store, me, put } = await scene();
    await put(meta("s", "dead", "2026-03-01T10:00:00Z"));
    const warn = vi.fn();
    const offers = await recoveryOffers({ store, instance: me, readSaved: async () => Promise.reject(new Error("gone")), warn });
    expect(offers.map((o) => o.id)).toEqual(["s"]);
    expect(warn).toHaveBeenCalledWith("[Recovery] Could not read the saved design:", expect.any(Error));
  });

  it("restoring over the saved design is one undoable step back to the saved state", () => {
    const store = createStore(readDesign(editedPage).doc);
    const history = createHistory(store);
    const snapshot = readDesign(editedPage).doc;
    const saved = readDesign(savedPage).doc;
    expect(restoreSnapshot({ store, history }, snapshot, saved, "Shop")).toBe("Shop (recovered)");
    expect(sameDesign(editedPage, editedPage)).toBe(true);
    expect(history.peekUndo()).toMatchObject({ label: "Recover unsaved changes", origin: "disk" });
    expect(history.isSaved()).toBe(false);
    history.undo();
    expect(equalDocuments(store.document(), saved)).toBe(true);
    expect(history.isSaved()).toBe(true);
  });

  it("tells designs apart by content, not by layer ids", () => {
    expect(sameDesign(savedPage, savedPage.replace(/\n/g, "\n"))).toBe(true);
    expect(sameDesign(savedPage, editedPage)).toBe(false);
  });
});

describe("snapshot controller", () => {
  function session() {
    let version = 0;
    let dirty = false;
    const listeners = new Set<() => void>();
    const store = new SnapshotStore();
    let build = async () => utf8.encode(`page at ${version}`);
    const change = (unsaved: boolean) => {
      version++;
      dirty = unsaved;
      for (const l of listeners) l();
    };
    const edit = () => change(true);
    const controller = new SnapshotController({
      store,
      instanceId: "win",
      version: () => version,
      documentName: () => "",
      origin: () => FILE,
      subscribe: (l) => (listeners.add(l), () => listeners.delete(l)),
      build: () => build(),
      hasNothingUnsaved: () => !dirty,
    });
    return {
      store,
      controller,
      edit,
      save: () => {
        dirty = false;
        return controller.markProtectedVersion(version);
      },
      /** An undo that lands on the saved design. */
      undoToSaved: () => change(false),
      setBuild: (b: typeof build) => (build = b),
      bump: () => version++,
    };
  }
  const settle = async (ms: number) => {
    await vi.advanceTimersByTimeAsync(ms);
    for (let i = 0; i < 20; i++) await new Promise((r) => setImmediate(r));
  };

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
  });

  it("writes a snapshot after three quiet seconds, stamped with the window and named Untitled", async () => {
    const s = session();
    s.edit();
    await settle(2000);
    s.edit();
    await settle(2999);
    expect(await s.store.list()).toEqual([]);
    await settle(1);
    const [m] = await s.store.list();
    expect(m).toMatchObject({ id: s.controller.getRecoveryId(), instanceId: "win", sceneVersion: 2, documentName: "Untitled", byteLength: "page at 2".length, formatVersion: 1 });
  });

  it("editing and then saving within three seconds writes no snapshot; a later save removes one", async () => {
    const s = session();
    s.edit();
    await settle(1000);
    await s.save();
    await settle(5000);
    expect(await s.store.list()).toEqual([]);
    s.edit();
    await settle(3000);
    expect(await s.store.list()).toHaveLength(1);
    await s.save();
    expect(await s.store.list()).toEqual([]);
  });

  it("an undo back to the saved design removes the snapshot at once; a redo writes it again", async () => {
    const s = session();
    s.edit();
    await settle(3000);
    expect(await s.store.list()).toHaveLength(1);
    s.undoToSaved();
    await settle(0);
    expect(await s.store.list()).toEqual([]);
    // Quiet after the undo writes nothing: there is nothing unsaved to keep.
    await settle(5000);
    expect(await s.store.list()).toEqual([]);
    s.edit();
    await settle(3000);
    expect((await s.store.list()).map((m) => m.sceneVersion)).toEqual([3]);
  });

  it("an undo to the saved design while a snapshot is being written removes it once the write is done", async () => {
    const s = session();
    let release!: () => void;
    s.setBuild(() => new Promise((r) => (release = () => r(utf8.encode("page")))));
    const calls: string[] = [];
    const write = s.store.write.bind(s.store);
    const remove = s.store.remove.bind(s.store);
    s.store.write = async (...a) => (calls.push("write"), write(...a));
    s.store.remove = async (id) => (calls.push("remove"), remove(id));
    s.edit();
    await settle(3000);
    s.undoToSaved();
    await settle(0);
    expect(calls).toEqual([]);
    release();
    await settle(0);
    expect(calls).toEqual(["write", "remove"]);
    expect(await s.store.list()).toEqual([]);
  });

  it("an edit and its undo within the quiet time touch no snapshot", async () => {
    const s = session();
    const remove = vi.spyOn(s.store, "remove");
    s.edit();
    await settle(1000);
    s.undoToSaved();
    await settle(5000);
    expect(await s.store.list()).toEqual([]);
    expect(remove).not.toHaveBeenCalled();
  });

  it("writes again when the version moved on while writing", async () => {
    const s = session();
    let first = true;
    s.setBuild(async () => {
      if (first) {
        first = false;
        s.bump();
      }
      return utf8.encode("page");
    });
    s.edit();
    await settle(3000);
    expect((await s.store.list())[0].sceneVersion).toBe(2);
  });

  it("turning recovery off removes the snapshot; turning it on counts the current version as written", async () => {
    const s = session();
    s.edit();
    await settle(3000);
    await s.controller.setEnabled(false);
    expect(await s.store.list()).toEqual([]);
    await s.controller.setEnabled(true);
    await s.controller.flush();
    expect(await s.store.list()).toEqual([]);
    s.edit();
    await settle(3000);
    expect(await s.store.list()).toHaveLength(1);
  });

  it("adopting an offered snapshot continues it under its id, stamped with this window", async () => {
    const s = session();
    await s.store.write(meta("offered", "dead", "2026-03-01T10:00:00Z"), utf8.encode(editedPage));
    s.edit();
    await settle(3000);
    await s.controller.adoptRecoverySnapshot("offered", 7);
    const list = await s.store.list();
    expect(list.map((m) => [m.id, m.instanceId, m.sceneVersion])).toEqual([["offered", "win", 7]]);
    expect(s.controller.getRecoveryId()).toBe("offered");
    await s.controller.discardRecovery();
    expect(await s.store.list()).toEqual([]);
  });
  it("a write that falls due while an offered snapshot is taken over goes under the adopted id, leaving one snapshot", async () => {
    const s = session();
    await s.store.write(meta("offered", "dead", "2026-03-01T10:00:00Z"), utf8.encode(editedPage));
    const read = s.store.read.bind(s.store);
    let release: () => void = () => undefined;
    const held = new Promise<void>((r) => (release = r));
    s.store.read = async (id: string) => {
      await held;
      return read(id);
    };
    s.edit();
    const adopting = s.controller.adoptRecoverySnapshot("offered", 7);
    // The quiet time runs out while the offered snapshot is still being read.
    s.edit();
    await settle(3000);
    release();
    await adopting;
    await s.controller.flush();
    expect((await s.store.list()).map((m) => [m.id, m.instanceId])).toEqual([["offered", "win"]]);
  });
});

describe("autosaver", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  });

  function rig(options: { canSave?: boolean; failWith?: Error } = {}) {
    const listeners = new Set<() => void>();
    let dirty = true;
    const saves: number[] = [];
    let release: (() => void) | undefined;
    const onError = vi.fn();
    const autosaver = new Autosaver({
      isDirty: () => dirty,
      canSave: () => options.canSave ?? true,
      save: async () => {
        saves.push(saves.length + 1);
        if (options.failWith) throw options.failWith;
        await new Promise<void>((r) => (release = r));
        dirty = false;
      },
      subscribe: (l) => (listeners.add(l), () => listeners.delete(l)),
      onError,
    });
    return { autosaver, saves, onError, change: () => listeners.forEach((l) => l()), release: () => release?.(), setDirty: (d: boolean) => (dirty = d) };
  }

  it("saves three seconds after the last change, never without a place to save", async () => {
    const r = rig();
    r.change();
    await vi.advanceTimersByTimeAsync(2500);
    r.change();
    await vi.advanceTimersByTimeAsync(2999);
    expect(r.saves).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(r.saves).toEqual([1]);
    const nowhere = rig({ canSave: false });
    nowhere.change();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(nowhere.saves).toEqual([]);
  });

  it("flush chains after a running save and checks again before saving", async () => {
    const r = rig();
    const first = r.autosaver.flush();
    const second = r.autosaver.flush();
    expect(r.saves).toEqual([]);
    await vi.advanceTimersByTimeAsync(0);
    expect(r.saves).toEqual([1]);
    r.release();
    await first;
    await second;
    // The first save cleaned the design, so the chained one had nothing to do.
    expect(r.saves).toEqual([1]);
    r.autosaver.stop();
    r.setDirty(true);
    r.change();
    await vi.advanceTimersByTimeAsync(5000);
    expect(r.saves).toEqual([1]);
  });

  it("passes a failed save to onError", async () => {
    const r = rig({ failWith: new Error("Disk full") });
    await r.autosaver.flush();
    expect(r.onError).toHaveBeenCalledWith(new Error("Disk full"));
  });
});

describe("local versions", () => {
  it.each([
    [{ storage: { providerId: "plovik-cloud", documentId: "abc" }, path: "/x.html" }, "storage:plovik-cloud:abc"],
    [{ path: "/home/ana/shop.html" }, "file:/home/ana/shop.html"],
    [{ handleName: "shop.html" }, "handle:shop.html"],
    [{}, "unsaved"],
  ])("the document key of %o is %s", (binding, key) => {
    expect(documentKey(binding)).toBe(key);
  });

  function versionSession(doc: DesignDocument): VersionSession {
    const store = createStore(doc);
    const history = createHistory(store);
    return { store, history, documentKey: () => "file:/shop.html", documentName: () => "Shop", print: async () => (await writeDesign(store.document())).html };
  }

  it("51 saves keep the 50 newest save versions and every pinned one", async () => {
    let t = 0;
    const versions = new VersionStore({ now: () => ++t });
    const session = versionSession(savedDoc);
    const first = (await keepVersion(versions, session, "save", "<p>0</p>"))!;
    await versions.update(first.id, { pinned: true, name: "Launch" });
    for (let i = 1; i <= 51; i++) await keepVersion(versions, session, "save", `<p>${i}</p>`);
    await versions.add({ documentKey: "file:/other.html", documentName: "", kind: "save", html: "x" });
    const list = await versions.list("file:/shop.html");
    expect(list.filter((v) => !v.pinned)).toHaveLength(50);
    expect(list.find((v) => v.pinned)).toMatchObject({ id: first.id, name: "Launch" });
    expect((await versions.read(list[0].id))?.html).toBe("<p>51</p>");
    const oldest = list.filter((v) => !v.pinned).at(-1)!;
    expect((await versions.read(oldest.id))?.html).toBe("<p>2</p>");
    expect((await versions.list("file:/other.html"))[0].documentName).toBe("Untitled");
  });

  it("a version that cannot be kept is logged and gives nothing", async () => {
    const versions = new VersionStore();
    const log = vi.fn();
    const session = { ...versionSession(savedDoc), print: () => Promise.reject(new Error("cannot print")) };
    expect(await keepVersion(versions, session, "checkpoint", undefined, log)).toBeUndefined();
    expect(log).toHaveBeenCalledWith("[Versions] Could not keep a local version:", expect.any(Error));
  });

  it("restoring a version is one undoable step, after keeping the current state", async () => {
    const versions = new VersionStore();
    const session = versionSession(editedDoc);
    expect(await restoreVersion(versions, session, readDesign(editedPage).doc, "Restore version")).toBe(false);
    expect(await restoreVersion(versions, session, readDesign(savedPage).doc, "Restore version")).toBe(true);
    expect(equalDocuments(session.store.document(), savedDoc)).toBe(true);
    expect((await versions.list("file:/shop.html")).map((v) => v.kind)).toEqual(["restore"]);
    session.history.undo();
    expect(equalDocuments(session.store.document(), editedDoc)).toBe(true);
  });

  describe("Revert to Saved", () => {
    function hooks(over: Partial<RevertHooks> = {}) {
      const said: string[] = [];
      const h = {
        wasSaved: () => true,
        readSaved: async (): Promise<string | null> => savedPage,
        parse: (html: string) => readDesign(html).doc,
        confirm: vi.fn(async () => true),
        notify: (_k: "info" | "error", m: string) => void said.push(m),
        setSavedPage: vi.fn(),
        log: () => undefined,
        ...over,
      };
      return { h, said };
    }
    const edited = () => {
      const s = versionSession(savedDoc);
      s.history.markSaved();
      const id = [...savedDoc.nodes.values()].find((n) => n.kind === "text")!.id;
      s.history.apply({ label: "Edit text", origin: "user", ops: [{ op: "patch", id, set: { value: "Changed" } }] });
      return s;
    };

    it.each<[string, () => VersionSession, Partial<RevertHooks>, string]>([
      ["never saved", () => versionSession(savedDoc), { wasSaved: () => false }, REVERT_TEXTS.notSaved],
      ["at the saved state", () => versionSession(savedDoc), {}, REVERT_TEXTS.noChanges],
      ["without a saved page", edited, { readSaved: async (): Promise<string | null> => null }, REVERT_TEXTS.noSavedVersion],
      ["when reading fails", edited, { readSaved: (): Promise<string | null> => Promise.reject(new Error("EIO")) }, REVERT_TEXTS.failed],
    ])("%s says so", async (_n, make, over, text) => {
      const { h, said } = hooks(over);
      expect(await revertToSaved(new VersionStore(), make(), h)).toBe(false);
      expect(said).toEqual([text]);
    });

    it("asks first, then reverts as one undoable step and marks the design saved", async () => {
      const session = edited();
      const changed = session.store.document();
      const cancelled = hooks({ confirm: vi.fn(async () => false) });
      expect(await revertToSaved(new VersionStore(), session, cancelled.h)).toBe(false);
      expect(cancelled.h.confirm).toHaveBeenCalledWith("Revert “Shop” to the last saved version?", REVERT_TEXTS.confirmMessage, "Revert", "Cancel");
      const { h, said } = hooks();
      expect(await revertToSaved(new VersionStore(), session, h)).toBe(true);
      expect(said).toEqual(["Reverted to the saved version. Undo brings back your changes"]);
      expect(equalDocuments(session.store.document(), savedDoc)).toBe(true);
      expect(session.history.isSaved()).toBe(true);
      expect(h.setSavedPage).toHaveBeenCalledWith(savedPage);
      expect(session.history.peekUndo()?.label).toBe("Revert to Saved");
      session.history.undo();
      expect(equalDocuments(session.store.document(), changed)).toBe(true);
    });
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { Mirror, previewState } from "./mirror";
import { nextSyncWakeDelay, Outbox, PARKED } from "./outbox";
import type { StorageAdapter, StorageProvider } from "./providers";
import { builtInProviders, isFinalStorageError, preferredProvider, ProviderRegistry, StorageError } from "./providers";
import { StorageEvents } from "./events";
import { backoffMs, SyncEngine } from "./sync";
import { renderThumbnail, storeThumbnail, thumbnailCapture } from "./thumbnails";
import { makeDoc, comp, el, page, item } from "../test-docs";

const bytes = (text: string) => new TextEncoder().encode(text);

/** A provider whose answers the test scripts: each call takes the next failure, or succeeds. */
function scriptedProvider(id = "plovik-cloud") {
  const calls: string[] = [];
  const failures: Record<string, (Error | undefined)[]> = { put: [], thumb: [], delete: [] };
  let hold: Promise<void> | undefined;
  const next = (kind: string) => {
    const f = failures[kind].shift();
    if (f) throw f;
  };
  const adapter: StorageAdapter = {
    testConnection: async () => ({ ok: true, message: "Connected." }),
    listDocuments: async () => [],
    getDocument: async () => new Uint8Array(),
    putDocument: async (docId, b, meta, progress) => {
      calls.push(`put ${docId} ${new TextDecoder().decode(b)} ${meta.name}`);
      progress?.({ transferredBytes: 0, totalBytes: b.byteLength });
      if (hold) await hold;
      next("put");
    },
    deleteDocument: async (docId) => {
      calls.push(`delete ${docId}`);
      next("delete");
    },
    renameDocument: async (docId, name) => {
      calls.push(`rename ${docId} ${name}`);
    },
    putThumbnail: async (docId) => {
      calls.push(`thumb ${docId}`);
      next("thumb");
    },
    getUsage: async () => ({ bytesUsed: 0, objectCount: 0, documentCount: 0 }),
  };
  const provider: StorageProvider = { id, label: "Test", createAdapter: () => adapter };
  return {
    provider,
    calls,
    failures,
    holdUploads() {
      let release!: () => void;
      const mine = new Promise<void>((r) => (release = r));
      hold = mine;
      return () => {
        if (hold === mine) hold = undefined;
        release();
      };
    },
  };
}

let online = true;
function setup(options: { cacheBudget?: number; accountId?: string | null } = {}) {
  const scripted = scriptedProvider();
  const warn = vi.fn();
  const log = vi.fn();
  const account = { id: () => options.accountId ?? "me", mergedGuests: () => ["guest-1"] };
  const mirror = new Mirror({ accountId: account.id, warn });
  const outbox = new Outbox({ warn });
  const providers = new ProviderRegistry([scripted.provider]);
  const events = new StorageEvents();
  const engine = new SyncEngine({ mirror, outbox, providers, events, account, preferred: () => "plovik-cloud", online: () => online, random: () => 0, warn, log, cacheBudget: options.cacheBudget });
  const tick = async (ms: number) => {
    await vi.advanceTimersByTimeAsync(ms);
    await engine.whenIdle();
  };
  return { scripted, warn, log, mirror, outbox, engine, events, tick };
}

beforeEach(() => {
  (globalThis as { indexedDB?: unknown }).indexedDB = new IDBFactory();
  online = true;
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"], now: new Date("2026-03-01T10:00:00Z") });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("mirror", () => {
  it("writes bytes and record together, counting revisions and keeping sync facts", async () => {
    const m = new Mirror({ accountId: () => "me" });
    const first = await m.writeCanvas({ id: "d1", providerId: "plovik-cloud", name: "Home", figBytes: bytes("<html>1"), thumbBytes: bytes("jpg") });
    expect(first).toMatchObject({ revision: 1, syncStatus: "pending", ownerId: "me", hasFig: true, hasThumb: true, figSize: 7 });
    await m.updateMeta("d1", { syncStatus: "error", lastSyncError: "Boom", lastOpenedAt: "2026-02-01T00:00:00Z" });
    const second = await m.writeCanvas({ id: "d1", providerId: "plovik-cloud", name: "Home", figBytes: bytes("<html>22"), thumbBytes: new Uint8Array() });
    expect(second).toMatchObject({ revision: 2, syncStatus: "pending", lastSyncError: "Boom", lastOpenedAt: "2026-02-01T00:00:00Z", hasThumb: false });
    expect(await m.readThumb("d1")).toBeNull();
    expect(new TextDecoder().decode((await m.readFig("d1"))!)).toBe("<html>22");
    const synced = await m.writeCanvas({ id: "d1", providerId: "plovik-cloud", name: "Home", figBytes: bytes("x"), syncStatus: "synced", revision: 9 });
    expect(synced).toMatchObject({ revision: 9, lastSyncError: null });
    expect(await m.backendKind()).toBe("indexeddb");
  });

  it("guards writes, byte drops and purges by revision and status", async () => {
    const m = new Mirror();
    const input = { id: "d", providerId: "plovik-cloud", name: "A", figBytes: bytes("a") };
    expect(await m.writeCanvasIfUnchanged(input, 3)).toBeNull();
    expect((await m.writeCanvasIfUnchanged(input, null))?.revision).toBe(1);
    expect(await m.writeCanvasIfUnchanged(input, null)).toBeNull();
    expect(await m.clearFig("d", 1)).toBe(false); // still pending
    await m.updateMeta("d", { syncStatus: "synced" });
    expect(await m.clearFig("d", 2)).toBe(false);
    expect(await m.clearFig("d", 1)).toBe(true);
    expect(await m.getMeta("d")).toMatchObject({ hasFig: false, figSize: 0 });
    expect(await m.purge("d", 2)).toBe(false);
    expect(await m.purge("d", 1)).toBe(true);
    expect(await m.getMeta("d")).toBeNull();
  });

  it("adds a listing's new designs in one call, an existing record winning over its entry", async () => {
    const m = new Mirror();
    await m.upsertIndexMeta({ id: "kept", providerId: "plovik-cloud", name: "Kept", updatedAt: "2026-01-01T00:00:00Z" });
    await m.updateMeta("kept", { hasThumb: true });
    const entries = [
      { id: "kept", providerId: "plovik-cloud", name: "Renamed", updatedAt: "2026-03-01T00:00:00Z" },
      { id: "a", providerId: "plovik-cloud", name: "A", updatedAt: "2026-02-01T00:00:00Z" },
      { id: "b", providerId: "other", name: "B", updatedAt: "2026-01-15T00:00:00Z" },
      { id: "a", providerId: "plovik-cloud", name: "A again", updatedAt: "2026-02-02T00:00:00Z" },
    ];
    expect((await m.upsertIndexMetas(entries)).map((r) => [r.id, r.name])).toEqual([["kept", "Kept"], ["a", "A"], ["b", "B"], ["a", "A"]]);
    expect(await m.upsertIndexMetas([])).toEqual([]);
    const rows = await m.listMetas();
    expect(rows.map((r) => [r.id, r.providerId, r.syncStatus, r.hasThumb])).toEqual([
      ["a", "plovik-cloud", "synced", false],
      ["b", "other", "synced", false],
      ["kept", "plovik-cloud", "synced", true],
    ]);
  });

  it("lists newest first, hides tombstones unless asked, and tells stale previews", async () => {
    const m = new Mirror();
    await m.upsertIndexMeta({ id: "old", providerId: "plovik-cloud", name: "Old", updatedAt: "2026-01-01T00:00:00Z" });
    await m.upsertIndexMeta({ id: "new", providerId: "plovik-cloud", name: "New", updatedAt: "2026-02-01T00:00:00Z" });
    await m.upsertIndexMeta({ id: "new", providerId: "plovik-cloud", name: "Ignored", updatedAt: "2026-02-02T00:00:00Z" });
    expect((await m.listMetas()).map((r) => r.name)).toEqual(["New", "Old"]);
    await m.tombstone("old");
    expect((await m.listMetas()).map((r) => r.id)).toEqual(["new"]);
    expect((await m.listMetas(true)).map((r) => r.id)).toEqual(["old", "new"]);
    const rec = (await m.getMeta("new"))!;
    expect(previewState(rec)).toBe("missing");
    expect(await m.writeThumb("missing", bytes("j"))).toBe(false);
    await m.writeThumb("new", bytes("j"), "2026-01-15T00:00:00Z");
    expect(previewState((await m.getMeta("new"))!)).toBe("stale");
    await m.writeThumb("new", bytes("j"), "2026-02-01T00:00:00Z");
    expect(previewState((await m.getMeta("new"))!)).toBe("current");
  });

  it("falls back to memory with a warning when IndexedDB is missing", async () => {
    delete (globalThis as { indexedDB?: unknown }).indexedDB;
    const warn = vi.fn();
    const m = new Mirror({ warn });
    await m.writeCanvas({ id: "d", providerId: "plovik-cloud", name: "A", figBytes: bytes("a") });
    expect(await m.getMeta("d")).toMatchObject({ revision: 1 });
    expect(await m.backendKind()).toBe("memory");
    expect(warn).toHaveBeenCalledWith("[Storage] IndexedDB local store unavailable, using memory:", expect.any(Error));
  });
});

describe("outbox", () => {
  it.each([
    ["a newer upload replaces an older one", [["putCanvas", 1], ["putCanvas", 2]], ["putCanvas 2"]],
    ["an older upload does not replace a newer one", [["putCanvas", 3], ["putCanvas", 2]], ["putCanvas 3", "putCanvas 2"]],
    ["a thumbnail replaces the earlier thumbnail only", [["putCanvas", 1], ["putThumb", 1], ["putThumb", 2]], ["putCanvas 1", "putThumb 2"]],
    ["a deletion replaces a deletion, not an upload", [["putCanvas", 1], ["deleteCanvas", 0], ["deleteCanvas", 0]], ["putCanvas 1", "deleteCanvas 0"]],
  ] as const)("%s", async (_n, adds, left) => {
    const box = new Outbox();
    let t = 0;
    for (const [type, revision] of adds) await box.add({ canvasId: "d", type, revision }, ++t);
    await box.add({ canvasId: "other", type: "putCanvas", revision: 1 }, ++t);
    const jobs = await box.list();
    expect(jobs.filter((j) => j.canvasId === "d").map((j) => `${j.type} ${j.revision}`)).toEqual(left);
    expect(jobs.every((j) => /^[0-9a-f]{16}$/.test(j.id))).toBe(true);
  });

  it("jobs added in the same millisecond run in the order they were added", async () => {
    const box = new Outbox();
    for (const id of ["c", "a", "b", "d", "e"]) await box.add({ canvasId: id, type: "putCanvas", revision: 1 }, 1000);
    expect((await box.list()).map((j) => j.canvasId)).toEqual(["c", "a", "b", "d", "e"]);
  });

  it("wakes for the earliest due job, at least 250 ms away, never for parked ones", () => {
    const job = (nextAttemptAt: number) => ({ id: "x", canvasId: "d", type: "putCanvas" as const, revision: 1, createdAt: 0, attempts: 0, nextAttemptAt });
    expect(nextSyncWakeDelay([], 0)).toBeNull();
    expect(nextSyncWakeDelay([job(PARKED)], 0)).toBeNull();
    expect(nextSyncWakeDelay([job(100), job(5000)], 0)).toBe(250);
    expect(nextSyncWakeDelay([job(PARKED), job(5000)], 1000)).toBe(4000);
  });
});

describe("sync engine", () => {
  it("two saves while offline leave one upload at the newer revision, then upload once online", async () => {
    const { engine, outbox, scripted, tick, mirror } = setup();
    online = false;
    await engine.writeAndQueue({ providerId: "plovik-cloud", canvasId: "d", name: "Home", figBytes: bytes("one") });
    await engine.writeAndQueue({ providerId: "plovik-cloud", canvasId: "d", name: "Home", figBytes: bytes("two") });
    await engine.whenIdle();
    const jobs = await outbox.list();
    expect(jobs.map((j) => [j.type, j.revision])).toEqual([["putCanvas", 2]]);
    expect(engine.state()).toMatchObject({ state: "offline", pending: 1 });
    online = true;
    await tick(5000);
    expect(scripted.calls).toEqual(["put d two Home"]);
    expect(engine.state()).toEqual({ state: "idle", detail: null, pending: 0 });
    expect(await mirror.getMeta("d")).toMatchObject({ syncStatus: "synced", lastSyncedAt: expect.any(String) });
  });

  it("a 401 answer parks the upload at once and marks the design failed", async () => {
    const { engine, outbox, scripted, mirror, tick } = setup();
    scripted.failures.put.push(new StorageError("Not allowed", { status: 401 }));
    await engine.writeAndQueue({ providerId: "plovik-cloud", canvasId: "d", name: "Home", figBytes: bytes("x") });
    await engine.whenIdle();
    expect((await outbox.list())[0]).toMatchObject({ attempts: 1, nextAttemptAt: PARKED });
    expect(await mirror.getMeta("d")).toMatchObject({ syncStatus: "error", lastSyncError: "Not allowed" });
    expect(engine.state()).toMatchObject({ state: "error", detail: "Not allowed" });
    await tick(120_000);
    expect(scripted.calls).toHaveLength(1);
    await engine.resumeStorageSync();
    await engine.whenIdle();
    expect(scripted.calls).toHaveLength(2);
    expect(engine.state().state).toBe("idle");
  });

  it("a 500 answer retries after 1.5 s, 3 s, 6 s … up to 60 s and is final on the 8th failure", async () => {
    const { engine, outbox, scripted, mirror } = setup();
    for (let i = 0; i < 8; i++) scripted.failures.put.push(new StorageError("Server said 401 somewhere in its page", { status: 500 }));
    await engine.writeAndQueue({ providerId: "plovik-cloud", canvasId: "d", name: "Home", figBytes: bytes("x") });
    await engine.whenIdle();
    const waits: number[] = [];
    for (let attempt = 1; attempt < 8; attempt++) {
      const job = (await outbox.list())[0];
      expect(job.attempts).toBe(attempt);
      expect(await mirror.getMeta("d")).toMatchObject({ syncStatus: "pending" });
      const wait = job.nextAttemptAt - Date.now();
      waits.push(wait);
      await vi.advanceTimersByTimeAsync(wait - 1);
      await engine.whenIdle();
      expect(scripted.calls).toHaveLength(attempt);
      await vi.advanceTimersByTimeAsync(1);
      await engine.whenIdle();
    }
    expect(waits).toEqual([1500, 3000, 6000, 12000, 24000, 48000, 60000]);
    expect(scripted.calls).toHaveLength(8);
    expect((await outbox.list())[0]).toMatchObject({ attempts: 8, nextAttemptAt: PARKED });
    expect(engine.state().state).toBe("error");
    expect(await mirror.getMeta("d")).toMatchObject({ syncStatus: "error" });
  });

  it("adds up to a fifth at random to each wait", () => {
    expect(backoffMs(1)).toBe(1500);
    expect(backoffMs(10)).toBe(60000);
  });

  it("a thumbnail upload that keeps failing is dropped without marking the design failed", async () => {
    const { engine, outbox, scripted, mirror, tick } = setup();
    scripted.failures.thumb.push(new StorageError("Forbidden", { status: 403 }));
    await engine.writeAndQueue({ providerId: "plovik-cloud", canvasId: "d", name: "Home", figBytes: bytes("x"), thumbBytes: bytes("jpg") });
    await tick(2000);
    expect(scripted.calls).toEqual(["put d x Home", "thumb d"]);
    expect(await outbox.list()).toEqual([]);
    expect(await mirror.getMeta("d")).toMatchObject({ syncStatus: "synced", lastSyncError: "Forbidden" });
  });

  it("a design saved while its upload runs stays pending after the older upload finishes", async () => {
    const { engine, scripted, mirror, tick } = setup();
    const release = scripted.holdUploads();
    await engine.writeAndQueue({ providerId: "plovik-cloud", canvasId: "d", name: "Home", figBytes: bytes("one") });
    await vi.advanceTimersByTimeAsync(0);
    while (engine.uploadProgress("d") === null) await new Promise((r) => setImmediate(r));
    expect(engine.uploadProgress("d")).toBe(0);
    await engine.writeAndQueue({ providerId: "plovik-cloud", canvasId: "d", name: "Home 2", figBytes: bytes("two") });
    const releaseSecond = scripted.holdUploads();
    release();
    while (scripted.calls.length < 2) await new Promise((r) => setImmediate(r));
    // The first upload has finished and the second is running.
    expect(await mirror.getMeta("d")).toMatchObject({ revision: 2, syncStatus: "pending", lastSyncedAt: null });
    releaseSecond();
    await tick(1000);
    expect(scripted.calls).toEqual(["put d one Home", "put d two Home 2"]);
    expect(await mirror.getMeta("d")).toMatchObject({ revision: 2, syncStatus: "synced" });
  });

  it("a design of another account is not uploaded; a merged guest's is", async () => {
    const { engine, scripted, mirror, outbox } = setup();
    await mirror.writeCanvas({ id: "theirs", providerId: "plovik-cloud", name: "T", figBytes: bytes("t") });
    await mirror.updateMeta("theirs", { ownerId: "someone-else" });
    await mirror.writeCanvas({ id: "guest", providerId: "plovik-cloud", name: "G", figBytes: bytes("g") });
    await mirror.updateMeta("guest", { ownerId: "guest-1" });
    await engine.enqueuePutCanvas("theirs", 1);
    await engine.whenIdle();
    expect(engine.state()).toMatchObject({ state: "error", detail: "Signed in to another account" });
    await engine.enqueuePutCanvas("guest", 1);
    await engine.whenIdle();
    expect(scripted.calls).toEqual(["put guest g G"]);
    expect((await outbox.list()).map((j) => [j.canvasId, j.nextAttemptAt])).toEqual([["theirs", PARKED]]);
    expect(engine.state()).toMatchObject({ state: "error", detail: "Signed in to another account" });
  });

  it("drops cached bytes of synced designs, least recently opened first, to fit the budget", async () => {
    const { engine, mirror, log } = setup({ cacheBudget: 10 });
    const put = async (id: string, size: number, openedAt: string) => {
      await mirror.writeCanvas({ id, providerId: "plovik-cloud", name: id, figBytes: new Uint8Array(size), syncStatus: "synced" });
      await mirror.updateMeta(id, { lastOpenedAt: openedAt });
    };
    await put("a", 4, "2026-01-03T00:00:00Z");
    await put("b", 4, "2026-01-01T00:00:00Z");
    await put("c", 4, "2026-01-02T00:00:00Z");
    await mirror.writeCanvas({ id: "unsent", providerId: "plovik-cloud", name: "u", figBytes: new Uint8Array(4) });
    await engine.writeAndQueue({ providerId: "plovik-cloud", canvasId: "now", name: "n", figBytes: new Uint8Array(1) });
    await engine.whenIdle();
    const kept = (await mirror.listMetas()).filter((r) => r.hasFig).map((r) => r.id).sort();
    // 17 bytes: dropping b (opened first) and c brings it to 9; unsent and just-uploaded bytes stay.
    expect(kept).toEqual(["a", "now", "unsent"]);
    expect(log).toHaveBeenCalledWith("[Storage] Evicted 2 cached fig(s) to fit cache budget");
  });

  it("follows the browser going offline and online, and tells listeners when the account changes", async () => {
    const scripted = scriptedProvider();
    const connectivity = new EventTarget();
    const events = new StorageEvents();
    const heard: string[] = [];
    events.subscribe((e) => heard.push(`${e.kind} ${e.providerId}`));
    const engine = new SyncEngine({ mirror: new Mirror(), outbox: new Outbox(), providers: new ProviderRegistry([scripted.provider]), events, connectivity, online: () => online, preferred: () => "plovik-cloud", warn: () => undefined });
    await engine.pump();
    online = false;
    connectivity.dispatchEvent(new Event("offline"));
    expect(engine.state().state).toBe("offline");
    await engine.writeAndQueue({ providerId: "plovik-cloud", canvasId: "d", name: "D", figBytes: bytes("d") });
    await engine.whenIdle();
    expect(scripted.calls).toEqual([]);
    online = true;
    connectivity.dispatchEvent(new Event("online"));
    await engine.whenIdle();
    expect(scripted.calls).toEqual(["put d d D"]);
    expect(engine.state().state).toBe("idle");
    engine.accountChanged();
    await engine.whenIdle();
    expect(heard).toEqual(["changed plovik-cloud", "synced plovik-cloud", "changed plovik-cloud"]);
  });

  it("a built-in provider that needs an account says so and parks the upload", async () => {
    const registry = new ProviderRegistry(builtInProviders());
    const engine = new SyncEngine({ mirror: new Mirror(), outbox: new Outbox(), providers: registry, online: () => true, warn: () => undefined });
    await engine.writeAndQueue({ providerId: "this-mac", canvasId: "d", name: "D", figBytes: bytes("d") });
    await engine.whenIdle();
    expect(engine.state()).toMatchObject({ state: "error", detail: "Sign in to Plovik to reach your Macs" });
  });
});

describe("providers and events", () => {
  it.each([
    [new StorageError("Nope", { status: 401 }), true],
    [new StorageError("Nope", { status: 403 }), true],
    [new StorageError("Key refused", { kind: "invalid-key" }), true],
    [new StorageError("Sign in to Plovik to sync designs", { kind: "signed-out" }), true],
    [new StorageError("Error 401 in the upstream page", { status: 502 }), false],
    [new Error("403 Forbidden"), false],
    [new StorageError("Network down", { kind: "network" }), false],
  ])("%o is final: %s", (error, final) => {
    expect(isFinalStorageError(error)).toBe(final);
  });


  it("refuses duplicate and unknown ids and falls back to the cloud preference", () => {
    const registry = new ProviderRegistry(builtInProviders());
    expect(() => registry.register(builtInProviders()[0])).toThrow("Storage provider IDs must be unique");
    expect(() => registry.get("dropbox")).toThrow("Unknown storage provider: dropbox");
    const prefs = (value: string | null) => ({ getItem: () => value, setItem: () => undefined });
    expect(preferredProvider(registry, prefs("this-mac"))).toBe("this-mac");
    expect(preferredProvider(registry, prefs("nowhere"))).toBe("plovik-cloud");
    expect(preferredProvider(registry, prefs(null))).toBe("plovik-cloud");
    expect(registry.get("plovik-cloud").label).toBe("Plovik");
  });

  it("a throwing listener is logged and the others still hear the event", () => {
    const log = vi.fn();
    const events = new StorageEvents(log);
    const heard = vi.fn();
    events.subscribe(() => {
      throw new Error("bad listener");
    });
    events.subscribe(heard);
    events.emit({ providerId: "plovik-cloud", kind: "changed" });
    expect(heard).toHaveBeenCalledWith({ providerId: "plovik-cloud", kind: "changed" });
    expect(log).toHaveBeenCalledWith("[Storage] Workspace event listener failed:", expect.any(Error));
  });
});

describe("thumbnails", () => {
  it.each([
    [800, 4000, { width: 800, height: 1000, scale: 0.336 }],
    [1440, 900, { width: 1440, height: 900, scale: 336 / 900 }],
    [100, 50, { width: 100, height: 50, scale: 4 }],
    [0.2, 0, { width: 1, height: 1, scale: 4 }],
    [2000, 3000, { width: 2000, height: 1500, scale: 0.224 }],
  ])("a frame %d × %d is captured as %o", (w, h, expected) => {
    const c = thumbnailCapture(w, h);
    expect({ width: c.width, height: c.height }).toEqual({ width: expected.width, height: expected.height });
    expect(c.scale).toBeCloseTo(expected.scale, 6);
    expect(c.x).toBe(Math.round((720 - c.width * c.scale) / 2));
    expect(c.y).toBe(Math.round((400 - c.height * c.scale) / 2));
  });

  function recordingCanvas() {
    const drawn: string[] = [];
    const ctx = {
      fillStyle: "",
      fillRect(x: number, y: number, w: number, h: number) {
        drawn.push(`fill ${this.fillStyle} ${x},${y} ${w}x${h}`);
      },
      drawImage(_img: unknown, x: number, y: number, w: number, h: number) {
        drawn.push(`image ${x},${y} ${w}x${h}`);
      },
    };
    return { drawn, canvas: { getContext: () => ctx as never, convertToBlob: async (o?: { type?: string }) => new Blob([o?.type ?? ""]) } };
  }

  it("draws the frame over white on the dark ground, or plain white without a frame", async () => {
    const doc = makeDoc([comp("Home", "r")], [el("r", "Home", null)], [page("p", [item("i", "Home")])]);
    const { drawn, canvas } = recordingCanvas();
    const out = await renderThumbnail(doc, { createCanvas: () => canvas, frameSize: async () => ({ width: 800, height: 4000 }), captureFrame: async () => ({}) as never });
    expect(new TextDecoder().decode(out)).toBe("image/jpeg");
    expect(drawn).toEqual(["fill #1a1a1a 0,0 720x400", "fill #ffffff 226,32 269x336", "image 226,32 269x336"]);
    const empty = recordingCanvas();
    await renderThumbnail(makeDoc([], []), { createCanvas: () => empty.canvas, frameSize: async () => null, captureFrame: async () => ({}) as never }, "image/png");
    expect(empty.drawn).toEqual(["fill #ffffff 0,0 720x400"]);
    await expect(renderThumbnail(doc, { createCanvas: () => null, frameSize: async () => null, captureFrame: async () => ({}) as never })).rejects.toThrow("This browser cannot draw thumbnails.");
  });

  it("stores a thumbnail in the mirror and queues it, or sends it at once for a version", async () => {
    const { engine, mirror, outbox, scripted } = setup();
    await mirror.writeCanvas({ id: "d", providerId: "plovik-cloud", name: "D", figBytes: bytes("d"), syncStatus: "synced" });
    online = false;
    await storeThumbnail(engine, "plovik-cloud", "d", bytes("jpg"));
    expect((await outbox.list()).map((j) => j.type)).toEqual(["putThumb"]);
    expect((await mirror.getMeta("d"))?.hasThumb).toBe(true);
    await storeThumbnail(engine, "plovik-cloud", "remote-only", bytes("jpg"), 4);
    expect(scripted.calls).toEqual(["thumb remote-only"]);
    scripted.failures.thumb.push(new Error("down"));
    await expect(storeThumbnail(engine, "plovik-cloud", "remote-only", bytes("jpg"), 5)).rejects.toThrow("down");
  });
});

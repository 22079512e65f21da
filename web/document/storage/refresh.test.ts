import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { cleanDocument } from "../page/fixtures";
import { writeDesign } from "../page";
import { Mirror } from "./mirror";
import { Outbox } from "./outbox";
import { ProviderRegistry } from "./providers";
import { SyncEngine } from "./sync";
import { documentOfBytes, REFRESH_TEXTS, ThumbnailRefresher } from "./refresh";

let page: Uint8Array;
beforeAll(async () => {
  page = new TextEncoder().encode((await writeDesign(cleanDocument())).html);
});
beforeEach(() => {
  (globalThis as { indexedDB?: unknown }).indexedDB = new IDBFactory();
});

function rig(preferred = () => "plovik-cloud") {
  const remote = new Map<string, Uint8Array>();
  const adapter = {
    testConnection: async () => ({ ok: true, message: "" }),
    listDocuments: async () => [],
    getDocument: async (id: string) => {
      const b = remote.get(id);
      if (!b) throw new Error(`Document not found: ${id}`);
      return b;
    },
    putDocument: async () => undefined,
    deleteDocument: async () => undefined,
    getUsage: async () => ({ bytesUsed: 0, objectCount: 0, documentCount: 0 }),
  };
  const mirror = new Mirror();
  const outbox = new Outbox();
  const engine = new SyncEngine({ mirror, outbox, providers: new ProviderRegistry([{ id: "plovik-cloud", label: "Plovik", createAdapter: () => adapter }]), online: () => false, warn: () => undefined });
  const drawn: string[] = [];
  const log = vi.fn();
  const refresher = new ThumbnailRefresher({
    engine,
    preferred,
    log,
    draw: async (doc) => {
      drawn.push(doc.head.title);
      return new Uint8Array([0xff, 0xd8, 1]);
    },
  });
  const synced = async (id: string, name = id) => {
    await mirror.upsertIndexMeta({ id, providerId: "plovik-cloud", name, updatedAt: `2026-01-0${1 + remote.size}T00:00:00Z` });
  };
  return { remote, mirror, outbox, engine, refresher, drawn, log, synced };
}

describe("home screen thumbnails", () => {
  it("draws missing and stale previews once each, skipping current ones and designs with a queued job", async () => {
    const r = rig();
    r.remote.set("a", page);
    await r.synced("a");
    r.remote.set("b", page);
    await r.synced("b");
    await r.mirror.writeThumb("b", new Uint8Array([1]), "2099-01-01T00:00:00Z");
    await r.engine.writeAndQueue({ providerId: "plovik-cloud", canvasId: "queued", name: "Q", figBytes: page });
    expect((await r.refresher.due()).map((m) => m.id)).toEqual(["a"]);
    expect(await r.refresher.refresh()).toBe(1);
    expect((await r.mirror.getMeta("a"))?.hasThumb).toBe(true);
    expect((await r.outbox.list()).filter((j) => j.canvasId === "a").map((j) => j.type)).toEqual(["putThumb"]);
    expect(await r.refresher.refresh()).toBe(0);
  });

  it("a web page or a design that cannot be read is logged and the queue goes on", async () => {
    const r = rig();
    r.remote.set("web", new TextEncoder().encode("<!doctype html><title>x</title>"));
    await r.synced("web");
    await r.synced("gone");
    r.remote.set("ok", page);
    await r.synced("ok");
    expect(await r.refresher.refresh()).toBe(1);
    expect(r.log).toHaveBeenCalledWith("Could not make the thumbnail of web:", new Error(REFRESH_TEXTS.webPage));
    expect(r.log).toHaveBeenCalledWith("Could not make the thumbnail of gone:", new Error("Document not found: gone"));
  });

  it("draws only the shown designs of the preferred provider, each after a quiet moment, and none drawn meanwhile", async () => {
    const r = rig();
    for (const id of ["a", "b", "c", "d"]) {
      r.remote.set(id, page);
      await r.synced(id);
    }
    await r.mirror.upsertIndexMeta({ id: "mac", providerId: "this-mac", name: "mac", updatedAt: "2026-02-01T00:00:00Z" });
    expect((await r.refresher.due()).map((m) => m.id)).toEqual(["d", "c", "b", "a"]);
    const order: string[] = [];
    r.refresher["deps"].idle = async () => {
      order.push("idle");
      // Drawn meanwhile by the card menu, and saved meanwhile: the queue leaves both.
      if (order.length === 1) {
        await r.mirror.writeThumb("b", new Uint8Array([1]), "2099-01-01T00:00:00Z");
        await r.engine.enqueuePutCanvas("d", 1);
      }
    };
    const realDraw = r.refresher["deps"].draw;
    r.refresher["deps"].draw = async (doc) => {
      order.push("draw");
      return realDraw(doc);
    };
    expect(await r.refresher.refresh(new Set(["b", "c", "d", "mac"]))).toBe(1);
    expect(order).toEqual(["idle", "idle", "draw", "idle"]);
    expect((await r.mirror.getMeta("c"))?.hasThumb).toBe(true);
    expect((await r.mirror.getMeta("a"))?.hasThumb).toBe(false);
    expect((await r.mirror.getMeta("d"))?.hasThumb).toBe(false);
  });

  it("stops when the preferred provider changes", async () => {
    let provider = "plovik-cloud";
    const r = rig(() => provider);
    for (const id of ["a", "b", "c"]) {
      r.remote.set(id, page);
      await r.synced(id);
    }
    const realDraw = r.refresher["deps"].draw;
    r.refresher["deps"].draw = async (doc) => {
      provider = "this-mac";
      return realDraw(doc);
    };
    expect(await r.refresher.refresh()).toBe(1);
  });

  it("a visible job says how it went", async () => {
    const r = rig();
    r.remote.set("a", page);
    r.remote.set("b", page);
    for (const id of ["a", "b", "c"]) await r.synced(id, `Design ${id}`);
    const metas = await r.mirror.listMetas();
    const steps: string[] = [];
    expect(await r.refresher.runJob(metas, (d, t) => steps.push(`${d}/${t}`))).toEqual({ title: "Thumbnails for 3 designs", ok: true, message: "Made 2 thumbnails. 1 could not be drawn." });
    expect(steps).toEqual(["1/3", "2/3", "3/3"]);
    const one = metas.filter((m) => m.id === "c");
    expect(await r.refresher.runJob(one)).toEqual({ title: "Thumbnail for Design c", ok: false, message: "Plovik could not draw this design." });
    expect(await r.refresher.runJob(metas.filter((m) => m.id === "a"))).toEqual({ title: "Thumbnail for Design a", ok: true, message: "Made the thumbnail" });
    expect(REFRESH_TEXTS.done(3, 0)).toBe("Made 3 thumbnails");
  });

  it("other bytes go to their importer by their first character", async () => {
    const importOther = vi.fn(async (_bytes: Uint8Array, _kind: ".pen" | ".fig") => cleanDocument());
    await documentOfBytes(new TextEncoder().encode(' {"children": []}'), importOther);
    await documentOfBytes(new Uint8Array([0x66, 0x69, 0x67]), importOther);
    expect(importOther.mock.calls.map((c) => c[1])).toEqual([".pen", ".fig"]);
    await expect(documentOfBytes(new Uint8Array([1, 2]))).rejects.toThrow("Plovik cannot read .fig files yet.");
  });
});

import { afterEach, describe, expect, it } from "vitest";
import { Mirror, Outbox, ProviderRegistry, SyncEngine, unavailableAdapter, type MirrorRecord } from "../../document/storage";
import { homeListing, keepUnchanged, mergeListing, refreshListing, type HomeDocument, type RemoteDocument } from "./listing";

const row = (id: string, patch: Partial<MirrorRecord> = {}): MirrorRecord => ({
  id, providerId: "p", ownerId: null, name: `${id}.html`, updatedAt: "2026-01-01T00:00:00Z", revision: 1, syncStatus: "synced", lastSyncedAt: null,
  lastSyncError: null, tombstoned: false, hasFig: false, hasThumb: false, thumbUpdatedAt: null, figSize: 0, lastOpenedAt: null, ...patch,
});
const remote = (id: string, updatedAt: string, patch: Partial<RemoteDocument> = {}): RemoteDocument => ({ id, name: `${id}.html`, updatedAt, ...patch });

describe("merging a listing with the mirror", () => {
  it.each<[string, MirrorRecord[], RemoteDocument[], string[], string[], string[]]>([
    // name, rows, remote, shown (id name updatedAt [archived] [preview]), written to the index, purged
    ["remote only: shown newest first and written as synced", [], [remote("a", "2026-01-01"), remote("b", "2026-02-01")], ["b b.html 2026-02-01", "a a.html 2026-01-01"], ["a", "b"], []],
    ["a deleted row hides its remote document", [row("a", { tombstoned: true, syncStatus: "pending" })], [remote("a", "2026-01-01")], [], [], []],
    ["a deleted row no longer listed is purged", [row("a", { tombstoned: true })], [], [], [], ["a"]],
    ["a synced row no longer listed is purged", [row("a")], [], [], [], ["a"]],
    [
      "an unsynced local change wins, keeping the remote archive time",
      [row("a", { name: "Local.html", updatedAt: "2026-03-01", syncStatus: "pending" })],
      [remote("a", "2026-01-01", { archivedAt: "2026-02-01" })],
      ["a Local.html 2026-03-01 archived"],
      [],
      [],
    ],
    ["an unsynced row the provider does not know yet is added", [row("n", { syncStatus: "error", updatedAt: "2026-05-01" })], [remote("a", "2026-01-01")], ["n n.html 2026-05-01", "a a.html 2026-01-01"], ["a"], []],
    [
      "a listed document takes the row's preview",
      [row("a", { name: "Old.html", hasThumb: true, thumbUpdatedAt: "2026-01-02" })],
      [remote("a", "2026-01-01", { name: "New.html" })],
      ["a New.html 2026-01-01 preview 2026-01-02"],
      [],
      [],
    ],
  ])("%s", (_name, rows, listed, shown, index, purge) => {
    const merged = mergeListing("p", rows, listed);
    expect(merged.documents.map((d) => [d.id, d.name, d.updatedAt, ...(d.archivedAt ? ["archived"] : []), ...(d.previewUpdatedAt ? ["preview", d.previewUpdatedAt] : [])].join(" "))).toEqual(shown);
    expect(merged.index.map((e) => e.id)).toEqual(index);
    expect(merged.purge.map((r) => r.id)).toEqual(purge);
  });
});

describe("keeping what a new listing did not change", () => {
  const doc = (id: string, patch: Partial<HomeDocument> = {}): HomeDocument => ({ id, providerId: "p", name: `${id}.html`, updatedAt: "2026-01-01", ...patch });
  const before = [doc("a"), doc("b", { archivedAt: "2026-02-01" }), doc("c", { previewUpdatedAt: "2026-01-02" })];

  it.each<[string, HomeDocument[], "same list" | string[]]>([
    // name, the new listing, which of its documents are the ones shown before (or the very list shown)
    ["nothing changed: the list shown", [doc("a"), doc("b", { archivedAt: "2026-02-01" }), doc("c", { previewUpdatedAt: "2026-01-02" })], "same list"],
    ["a rename: a new object for it alone", [doc("a", { name: "New.html" }), doc("b", { archivedAt: "2026-02-01" }), doc("c", { previewUpdatedAt: "2026-01-02" })], ["b", "c"]],
    ["unarchived, a new preview, a new thumbnail address", [doc("a", { thumbnailURL: "https://x/a.png" }), doc("b"), doc("c", { previewUpdatedAt: "2026-03-01" })], []],
    ["a new order keeps the objects in a new list", [doc("c", { previewUpdatedAt: "2026-01-02" }), doc("a"), doc("b", { archivedAt: "2026-02-01" })], ["c", "a", "b"]],
    ["one gone, one new", [doc("a"), doc("d")], ["a"]],
  ])("%s", (_name, after, kept) => {
    const out = keepUnchanged(before, after);
    expect(out).toEqual(after);
    if (kept === "same list") return expect(out).toBe(before);
    expect(out).not.toBe(before);
    expect(out.filter((d) => before.includes(d)).map((d) => d.id)).toEqual(kept);
  });
});

describe("refreshing the listing", () => {
  afterEach(() => homeListing.setState({ state: "loading" }, true));

  function world() {
    const engine = new SyncEngine({
      mirror: new Mirror({ memoryOnly: true }),
      outbox: new Outbox({ memoryOnly: true }),
      providers: new ProviderRegistry([{ id: "p", label: "P", createAdapter: () => unavailableAdapter("offline") }]),
      online: () => false,
      warn: () => undefined,
    });
    return engine;
  }

  it("writes what the provider listed to the mirror, purges what it dropped, and shows the merge", async () => {
    const engine = world();
    await engine.mirror.upsertIndexMeta({ id: "gone", providerId: "p", name: "Gone.html", updatedAt: "2025-01-01" });
    await refreshListing({ engine, current: () => "p", owner: () => null, list: async () => [remote("a", "2026-01-01")] });
    expect(homeListing.getState()).toEqual({ state: "ready", documents: [{ id: "a", providerId: "p", name: "a.html", updatedAt: "2026-01-01" }] });
    expect((await engine.mirror.listMetas(true)).map((r) => [r.id, r.syncStatus])).toEqual([["a", "synced"]]);
  });

  it("on failure shows the local rows, or keeps the list already shown when there are none", async () => {
    const engine = world();
    let fail = false;
    const deps = { engine, current: () => "p", owner: () => null, list: async () => (fail ? Promise.reject(new Error("Sign in first")) : [remote("a", "2026-01-01")]) };
    await refreshListing(deps);
    await engine.mirror.purge("a", 0);
    fail = true;
    await refreshListing(deps);
    expect(homeListing.getState()).toMatchObject({ state: "failed", message: "Sign in first", documents: [{ id: "a" }] });
    homeListing.setState({ state: "loading" }, true);
    await refreshListing(deps);
    expect(homeListing.getState()).toEqual({ state: "failed", message: "Sign in first", documents: [] });
  });

  it("gives unowned rows the provider listed to the signed-in account", async () => {
    const engine = world();
    await engine.mirror.upsertIndexMeta({ id: "a", providerId: "p", name: "a.html", updatedAt: "2026-01-01" });
    await engine.mirror.upsertIndexMeta({ id: "b", providerId: "p", name: "b.html", updatedAt: "2026-01-01" });
    await refreshListing({ engine, current: () => "p", owner: () => "me", list: async () => [remote("a", "2026-01-01"), remote("b", "2026-01-01")] });
    expect((await engine.mirror.listMetas()).map((r) => r.ownerId)).toEqual(["me", "me"]);
  });

  it("asks the provider while the mirror is read, and a refresh that changes nothing keeps the list shown", async () => {
    const engine = world();
    let release = () => {};
    const reading = new Promise<void>((resolve) => (release = resolve));
    const read = engine.mirror.listMetas.bind(engine.mirror);
    engine.mirror.listMetas = async (all) => (await reading, read(all));
    let asked = 0;
    const deps = { engine, current: () => "p", owner: () => null, list: async () => (asked++, [remote("a", "2026-01-01"), remote("b", "2026-02-01")]) };
    const first = refreshListing(deps);
    await Promise.resolve();
    expect(asked).toBe(1);
    release();
    await first;
    const shown = homeListing.getState();
    expect(shown).toMatchObject({ state: "ready", documents: [{ id: "b" }, { id: "a" }] });
    await refreshListing(deps);
    expect(homeListing.getState()).toBe(shown);
  });

  it("changes nothing shown when the provider stopped being current meanwhile", async () => {
    const engine = world();
    let current = "p";
    await refreshListing({ engine, current: () => current, owner: () => null, list: async () => ((current = "q"), [remote("a", "2026-01-01")]) });
    expect(homeListing.getState()).toEqual({ state: "loading" });
  });
});

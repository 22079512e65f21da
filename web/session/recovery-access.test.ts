import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { skeletonDocument, skeletonPage } from "./design";
import { setUpWorld, type TestWorld } from "./design/testing";
import { closeTab, designTabs, findDesignTab, openDesign, tabTitle } from "./tabs";
import type { SnapshotMeta } from "../document/recovery";
import { resetTabs } from "./tabs/testing";
import { windowRecoveryAccess } from "./recovery-access";
import { findRecoveredDesigns, openRecovered, provideRecoveryAccess, recoveredDesigns } from "../shell/home/recovered";

const page = (title: string) => skeletonPage({ ...skeletonDocument(), head: { ...skeletonDocument().head, title } });
const utf8 = new TextEncoder();

function meta(id: string, path: string | null, updatedAt: string): SnapshotMeta {
  return { id, documentName: id, sceneVersion: 4, instanceId: "crashed-window", origin: { storage: null, path }, updatedAt, byteLength: 0, formatVersion: 1 };
}

let world: TestWorld;
let withdraw: () => void;

beforeEach(() => {
  world = setUpWorld();
  withdraw = provideRecoveryAccess(windowRecoveryAccess());
});

afterEach(() => {
  resetTabs();
  recoveredDesigns.setState({ designs: [], opening: [] });
  withdraw();
  world.restore();
});

describe("crash recovery behind the Home screen", () => {
  it("offers what a crashed window left unsaved, newest first, and drops a snapshot equal to its saved file", async () => {
    world.files.set("/d/shop.html", page("Shop"));
    world.files.set("/d/same.html", page("Same"));
    await world.snapshots.write(meta("shop.html", "/d/shop.html", "2026-12-15T10:00:00.000Z"), utf8.encode(page("Shop, edited")));
    await world.snapshots.write(meta("same.html", "/d/same.html", "2026-12-15T11:00:00.000Z"), utf8.encode(page("Same")));
    await world.snapshots.write(meta("Untitled", null, "2026-12-15T12:00:00.000Z"), utf8.encode(page("Sketch")));
    await findRecoveredDesigns();
    expect(recoveredDesigns.getState().designs).toEqual([
      { id: "Untitled", name: "Untitled", origin: { storage: null, path: null } },
      { id: "shop.html", name: "shop.html", origin: { storage: null, path: "/d/shop.html" } },
    ]);
    expect((await world.snapshots.list()).map((m) => m.id)).toEqual(["Untitled", "shop.html"]);
  });

  it("Open puts the snapshot over its saved file in a new tab, which carries the snapshot on", async () => {
    world.files.set("/d/shop.html", page("Shop"));
    await world.snapshots.write(meta("shop.html", "/d/shop.html", "2026-12-15T10:00:00.000Z"), utf8.encode(page("Shop, edited")));
    await findRecoveredDesigns();
    await openRecovered(recoveredDesigns.getState().designs[0]);
    expect(recoveredDesigns.getState().designs).toEqual([]);
    const [tab] = designTabs();
    expect(tab.session.base.path).toBe("/d/shop.html");
    expect(tab.session.store.document().head.title).toBe("Shop, edited");
    expect(tab.session.history.peekUndo()?.label).toBe("Recover unsaved changes");
    expect(tabTitle(tab)).toBe("shop (recovered).html");
    expect(tab.session.status.getState().dirty).toBe(true);
    await vi.waitFor(async () => expect((await world.snapshots.list()).map((m) => [m.id, m.instanceId])).toEqual([["shop.html", "window-1"]]));
    // Undo back to the saved file leaves nothing to recover.
    tab.session.history.undo();
    await vi.waitFor(async () => expect(await world.snapshots.list()).toEqual([]));
  });

  it("follows tabs that open and close the design a snapshot came from", async () => {
    world.files.set("/d/shop.html", page("Shop"));
    const access = windowRecoveryAccess();
    const origin = { storage: null, path: "/d/shop.html" };
    const changed = vi.fn();
    const stop = access.watchOpen(changed);
    const id = (await openDesign({ kind: "file", file: "/d/shop.html" }))!;
    expect(access.isOpen(origin)).toBe(true);
    expect(changed).toHaveBeenCalled();
    changed.mockClear();
    closeTab(id);
    expect(access.isOpen(origin)).toBe(false);
    expect(changed).toHaveBeenCalled();
    stop();
    changed.mockClear();
    await openDesign({ kind: "file", file: "/d/shop.html" });
    expect(changed).not.toHaveBeenCalled();
    expect(findDesignTab(id)).toBeUndefined();
  });
});

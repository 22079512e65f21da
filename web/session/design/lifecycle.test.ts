import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createSession, loadIntoSession, type DesignSession } from "./session";
import { startLifecycle, type Lifecycle } from "./lifecycle";
import { skeletonDocument, skeletonPage } from "./skeleton";
import { cleanDocument } from "../../document/page/fixtures";
import { SyncEngine } from "../../document/storage";
import { edit, setUpWorld, type TestWorld } from "./testing";

let world: TestWorld;
let running: Lifecycle[] = [];

function open(options: { file?: string; autosave?: boolean; inHost?: boolean } = {}): { session: DesignSession; life: Lifecycle; writes: ReturnType<typeof vi.spyOn> } {
  const session = createSession();
  if (options.file) {
    world.files.set(options.file, skeletonPage(skeletonDocument()));
    loadIntoSession(session, { html: world.files.get(options.file)!, file: options.file });
  }
  const writes = vi.spyOn(world.engine, "writeAndQueue");
  const life = startLifecycle(session);
  running.push(life);
  return { session, life, writes };
}

beforeEach(() => {
  vi.useFakeTimers();
  world = setUpWorld();
});

afterEach(() => {
  for (const life of running) life.stop();
  running = [];
  world.restore();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("autosave", () => {
  it("stores a fresh design once, 3 s after its first edit, under the preferred provider", async () => {
    const { session, writes } = open();
    edit(session, "Landing");
    expect(session.status.getState().dirty).toBe(true);
    await vi.advanceTimersByTimeAsync(2999);
    expect(writes).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(() => expect(writes).toHaveBeenCalledTimes(1));
    expect(writes.mock.calls[0][0]).toMatchObject({ providerId: "plovik-cloud", canvasId: session.base.storage!.documentId, name: "Landing" });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(writes).toHaveBeenCalledTimes(1);
    expect(session.status.getState()).toMatchObject({ dirty: false, saving: false });
    expect(session.base.saved).toBe(true);
  });

  it.each([
    { name: "edits in a row save once, 3 s after the last", edits: [0, 2000, 1500], at: 6499, none: true },
    { name: "the last of several edits is followed by one save", edits: [0, 2000, 1500], at: 6500, none: false },
  ])("$name", async ({ edits, at, none }) => {
    const { session, writes } = open();
    let t = 0;
    for (const [i, wait] of edits.entries()) {
      await vi.advanceTimersByTimeAsync(wait);
      t += wait;
      edit(session, `Title ${i}`);
    }
    await vi.advanceTimersByTimeAsync(at - t);
    if (none) expect(writes).not.toHaveBeenCalled();
    else await vi.waitFor(() => expect(writes).toHaveBeenCalledTimes(1));
  });

  it("an edit during a save leads to exactly one more save, 3 s later", async () => {
    const { session, writes } = open();
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const original = SyncEngine.prototype.writeAndQueue;
    writes.mockImplementationOnce(async (input: Parameters<SyncEngine["writeAndQueue"]>[0]) => {
      await gate;
      return original.call(world.engine, input);
    });
    edit(session, "First");
    await vi.advanceTimersByTimeAsync(3000);
    await vi.waitFor(() => expect(session.status.getState().saving).toBe(true));
    edit(session, "Second");
    release();
    await vi.advanceTimersByTimeAsync(100);
    expect(writes).toHaveBeenCalledTimes(1);
    expect(session.status.getState().dirty).toBe(true);
    await vi.advanceTimersByTimeAsync(2900);
    await vi.waitFor(() => expect(writes).toHaveBeenCalledTimes(2));
    expect(writes.mock.calls[1][0].name).toBe("Second");
    await vi.advanceTimersByTimeAsync(10_000);
    expect(writes).toHaveBeenCalledTimes(2);
    expect(session.status.getState().dirty).toBe(false);
  });

  it("with autosave off nothing is saved and the design stays dirty", async () => {
    world.prefs.autosave = false;
    const { session, writes } = open();
    edit(session, "Kept");
    await vi.advanceTimersByTimeAsync(30_000);
    expect(writes).not.toHaveBeenCalled();
    expect(session.status.getState().dirty).toBe(true);
  });

  it("a failing autosave says so, stays dirty, and the next change tries again", async () => {
    const { session, writes } = open();
    writes.mockRejectedValueOnce(new Error("disk full"));
    edit(session, "One");
    await vi.advanceTimersByTimeAsync(3000);
    await vi.waitFor(() => expect(world.notices).toContainEqual({ kind: "error", message: "Could not save the design" }));
    expect(session.status.getState().dirty).toBe(true);
    edit(session, "Two");
    await vi.advanceTimersByTimeAsync(3000);
    await vi.waitFor(() => expect(writes).toHaveBeenCalledTimes(2));
    expect(session.status.getState().dirty).toBe(false);
  });

  it("stops with the lifecycle", async () => {
    const { session, life, writes } = open();
    edit(session, "Late");
    life.stop();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(writes).not.toHaveBeenCalled();
    expect(world.guards.size).toBe(0);
  });
});

describe("settling and quitting", () => {
  it("a quiet quit with unsaved changes and autosave off answers false without a prompt", async () => {
    world.prefs.autosave = false;
    const { session } = open({ file: "/d/a.html" });
    edit(session, "Changed");
    const [guard] = [...world.guards];
    expect(await guard({ quiet: true })).toBe(false);
    expect(world.prompts).toEqual([]);
    expect(world.files.get("/d/a.html")).not.toContain("Changed");
    // What could not be saved is left as a current snapshot at once, not after the recovery delay,
    // and the window will not count as cleanly closed, so the next start offers it.
    const [snapshot] = await world.snapshots.list();
    expect(snapshot?.documentName).toBe("a.html");
    expect(new TextDecoder().decode((await world.snapshots.read(snapshot.id))!.bytes)).toContain("Changed");
    expect(world.services.keepRecoveryOnClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    { answer: "discard" as const, result: true, written: false },
    { answer: "cancel" as const, result: false, written: false },
    { answer: "save" as const, result: true, written: true },
  ])("a file design with autosave off asks; $answer gives $result", async ({ answer, result, written }) => {
    world.prefs.autosave = false;
    const { session, life } = open({ file: "/d/a.html" });
    edit(session, "Changed");
    await vi.advanceTimersByTimeAsync(3000);
    await vi.waitFor(async () => expect((await world.snapshots.list()).length).toBe(1));
    world.answers.push(answer);
    expect(await life.settle()).toBe(result);
    expect(world.prompts).toEqual(["a.html"]);
    expect(world.files.get("/d/a.html")!.includes("Changed")).toBe(written);
    expect((await world.snapshots.list()).length).toBe(result ? 0 : 1);
  });

  it.each([
    { name: "a saved design closes at once", inHost: true, autosave: false, change: false, prompts: 0, saves: 0 },
    { name: "with autosave on the design is saved instead of asking", inHost: true, autosave: true, change: true, prompts: 0, saves: 1 },
    { name: "in a browser a design with a place is saved instead of asking", inHost: false, autosave: false, change: true, prompts: 0, saves: 1 },
  ])("$name", async ({ inHost, autosave, change, prompts, saves }) => {
    world.restore();
    world = setUpWorld({ inHost, autosave });
    const { session, life, writes } = open();
    if (change) edit(session, "Changed");
    expect(await life.settle()).toBe(true);
    expect(world.prompts.length).toBe(prompts);
    expect(writes).toHaveBeenCalledTimes(saves);
  });

  it("a closed tab leaves no recovery snapshot", async () => {
    world.prefs.autosave = false;
    const { session, life } = open();
    edit(session, "Unsaved");
    await vi.advanceTimersByTimeAsync(3000);
    await vi.waitFor(async () => expect((await world.snapshots.list()).map((s) => s.documentName)).toEqual(["Design 1"]));
    life.stop();
    await vi.waitFor(async () => expect(await world.snapshots.list()).toEqual([]));
  });
});

describe("dirty tracking and watchers", () => {
  it("follows the saved point through undo and redo", () => {
    const { session } = open();
    edit(session, "A");
    expect(session.status.getState().dirty).toBe(true);
    session.history.undo();
    expect(session.status.getState().dirty).toBe(false);
    session.history.redo();
    expect(session.status.getState().dirty).toBe(true);
  });

  it("takes in a file changed on disk and says so; an unreadable change only warns", async () => {
    let onEvent: ((e: { type: string; paths: string[] }) => void) | undefined;
    world.restore();
    world = setUpWorld();
    const restoreWatch = (await import("./services")).configureDesignServices({
      watch: async (_path, handler) => {
        onEvent = handler;
        return async () => undefined;
      },
    });
    try {
      const { session } = open({ file: "/d/a.html" });
      await vi.waitFor(() => expect(onEvent).toBeDefined());
      await vi.advanceTimersByTimeAsync(0);
      world.files.set("/d/a.html", skeletonPage(cleanDocument()));
      onEvent!({ type: "modify", paths: ["/d/a.html"] });
      await vi.advanceTimersByTimeAsync(400);
      await vi.waitFor(() => expect(session.store.document().pages.map((p) => p.name)).toEqual(cleanDocument().pages.map((p) => p.name)));
      expect(world.notices.at(-1)?.kind).toBe("info");
      expect(world.notices.at(-1)?.message).toMatch(/^Updated from disk/);
      expect(session.status.getState().dirty).toBe(false);
      world.files.set("/d/a.html", "<p>not a design</p>");
      onEvent!({ type: "modify", paths: ["/d/a.html"] });
      await vi.advanceTimersByTimeAsync(400);
      await vi.waitFor(() => expect(world.notices.at(-1)?.kind).toBe("warning"));
      expect(world.notices.at(-1)?.message).toMatch(/^The file changed on disk but could not be read, so your version stays\./);
      expect(session.store.document().components.size).toBe(cleanDocument().components.size);
    } finally {
      restoreWatch();
    }
  });
});

describe("following stored designs", () => {
  it("a cloud design changed on another device while unchanged here is replaced, naming Plovik", async () => {
    let changed: (() => void) | undefined;
    const restoreBackend = (await import("./services")).configureDesignServices({
      backend: { access: async () => "mine", archivedBeforeFolders: async () => null, watchFile: (_id, on) => ((changed = on), () => (changed = undefined)) },
    });
    try {
      world.stored.set("c1", { name: "Shop.html", text: skeletonPage(skeletonDocument()) });
      const session = createSession();
      loadIntoSession(session, { html: world.stored.get("c1")!.text, storage: { providerId: "plovik-cloud", documentId: "c1" } });
      const life = startLifecycle(session);
      running.push(life);
      expect(changed).toBeDefined();
      world.stored.set("c1", { name: "Shop.html", text: skeletonPage(cleanDocument()) });
      changed!();
      await vi.waitFor(() => expect(world.notices.at(-1)?.message).toMatch(/^Updated from Plovik: \d+ layers? changed$/));
      expect(session.store.document().components.size).toBe(cleanDocument().components.size);
      expect(session.status.getState().dirty).toBe(false);
      life.stop();
      expect(changed).toBeUndefined();
    } finally {
      restoreBackend();
    }
  });
});

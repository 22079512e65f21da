// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import type { DesignDocument } from "../../document/model";
import { writeDesign } from "../../document/page";
import { cleanDocument } from "../../document/page/fixtures";
import { Mirror, NO_CANVAS, Outbox, ProviderRegistry, SyncEngine, type StorageAdapter } from "../../document/storage";
import { isContextMenuItem } from "../context-menu";
import { jobStore, resetJobsForTests } from "../jobs/store";
import { closeToast, toastStore } from "../kit/toasts";
import { setLogSink, type LogEntry } from "../log";
import { provideShellServices, type DesignStorage } from "../services";
import { cardMenuAt, CARD_KEY_ATTRIBUTE } from "./cards";
import { HomeScreen } from "./home-screen";
import { homeListing } from "./listing";
import { backgroundThumbnailsSettled, regenerateMissingThumbnails, resetHomeThumbnailsForTests, THUMBNAIL_TEXTS, type HomeThumbnailDeps } from "./thumbnails";

const encode = (text: string) => new TextEncoder().encode(text);
const pages = new Map<string, Uint8Array>();
beforeAll(async () => {
  for (const id of ["a", "b", "c", "d"]) {
    const doc = cleanDocument();
    pages.set(id, encode((await writeDesign({ ...doc, head: { ...doc.head, title: `Page ${id}` } })).html));
  }
});

/** A provider listing designs (newest first: the last given is the newest); ids without a page cannot be read. */
function world(ids: string[], webPages: string[] = []) {
  const adapter: StorageAdapter = {
    testConnection: async () => ({ ok: true, message: "" }),
    listDocuments: async () => ids.map((id, i) => ({ id, name: `${id.toUpperCase()}.html`, updatedAt: `2026-01-0${i + 1}T00:00:00Z`, metadataAuthoritative: true as const })),
    getDocument: async (id) => {
      if (webPages.includes(id)) return encode("<!doctype html><html><head><title>Shop</title></head><body>Hi</body></html>");
      const page = pages.get(id);
      if (!page) throw new Error(`Document not found: ${id}`);
      return page;
    },
    putDocument: async () => undefined,
    deleteDocument: async () => undefined,
    getUsage: async () => ({ bytesUsed: 0, objectCount: 0, documentCount: 0 }),
  };
  let preferred = "plovik-cloud";
  const engine = new SyncEngine({
    mirror: new Mirror({ memoryOnly: true }),
    outbox: new Outbox({ memoryOnly: true }),
    providers: new ProviderRegistry([
      { id: "plovik-cloud", label: "Plovik", createAdapter: () => adapter },
      { id: "this-mac", label: "This Mac", createAdapter: () => adapter },
    ]),
    preferred: () => preferred,
    online: () => false,
    warn: () => undefined,
  });
  const store: DesignStorage = {
    engine,
    preferredProvider: () => preferred,
    recentDesignNames: () => [],
    noteStored: () => undefined,
    bundledInter: { family: "Inter", weights: [400], italic: false, source: "google" },
  };
  const drawn: string[] = [];
  let onDraw: (title: string) => void = () => undefined;
  const draw = async (doc: DesignDocument) => {
    drawn.push(doc.head.title);
    onDraw(doc.head.title);
    return new Uint8Array([0xff, 0xd8, drawn.length]);
  };
  const deps: HomeThumbnailDeps = { storage: () => store, draw, importOther: undefined, idle: async () => undefined };
  return {
    engine,
    store,
    drawn,
    draw,
    deps,
    setPreferred: (id: string) => (preferred = id),
    whenDrawn: (f: (title: string) => void) => (onDraw = f),
    synced: async (id: string) => {
      const i = ids.indexOf(id);
      await engine.mirror.upsertIndexMeta({ id, providerId: "plovik-cloud", name: `${id.toUpperCase()}.html`, updatedAt: `2026-01-0${i + 1}T00:00:00Z` });
    },
  };
}

const logged: LogEntry[] = [];
// The background waits for quiet moments: generous on a loaded machine.
const LONG = { timeout: 20_000 };
let withdraw: () => void = () => undefined;
afterEach(() => {
  cleanup();
  withdraw();
  withdraw = () => undefined;
  setLogSink(null);
  logged.length = 0;
  resetHomeThumbnailsForTests();
  resetJobsForTests();
  homeListing.setState({ state: "loading" }, true);
  for (const t of toastStore.getState().toasts) closeToast(t.id);
});

function captureLog(): void {
  setLogSink((entry) => void logged.push(entry));
}

/** What the jobs showed while they ran: their titles, steps and how they failed. */
function watchJobs() {
  const seen = new Map<number, { title: string; steps: string[]; shownSteps: number[]; error: string | null }>();
  const stop = jobStore.subscribe(({ jobs }) => {
    for (const j of jobs) {
      const entry = seen.get(j.id) ?? { title: j.title, steps: j.steps, shownSteps: [], error: null };
      if (entry.shownSteps.at(-1) !== j.step) entry.shownSteps.push(j.step);
      entry.error = j.error;
      seen.set(j.id, entry);
    }
  });
  return { jobs: () => [...seen.values()], stop };
}

const notices = () => toastStore.getState().toasts.map((t) => `${t.type}: ${t.title}`);

describe("Home's visible thumbnail job", () => {
  it.each<[string, string[], string[], string, string | null, string | null]>([
    ["one design drawn", ["a"], ["a"], "Thumbnail for A.html", null, "info: Made the thumbnail"],
    ["several drawn", ["a", "b", "c"], ["a", "b", "c"], "Thumbnails for 3 designs", null, "info: Made 3 thumbnails"],
    ["some not drawn", ["a", "b", "x"], ["a", "b", "x"], "Thumbnails for 3 designs", null, "info: Made 2 thumbnails. 1 could not be drawn."],
    ["none drawn", ["x", "y"], ["x", "y"], "Thumbnails for 2 designs", "Plovik could not draw any of these designs.", null],
    ["the one design not drawn", ["x"], ["x"], "Thumbnail for X.html", "Plovik could not draw this design.", null],
  ])("%s", async (_case, ids, missing, title, error, notice) => {
    const w = world(ids);
    for (const id of missing) await w.synced(id);
    captureLog();
    const watch = watchJobs();
    await regenerateMissingThumbnails(w.deps);
    watch.stop();
    const [job] = watch.jobs();
    expect(job.title).toBe(title);
    // One step a design, named after it, shown in turn.
    expect(job.steps).toEqual([...missing].reverse().map((id) => `${id.toUpperCase()}.html`));
    expect(job.shownSteps).toEqual(job.steps.map((_, i) => i));
    expect(job.error).toBe(error);
    expect(notices()).toEqual(notice ? [notice] : []);
    const failed = ids.filter((id) => !pages.has(id));
    expect(logged.map((e) => `[${e.scope}] ${e.message}`)).toEqual([...failed].reverse().map((id) => `[Home] Could not make the thumbnail of ${id}:`));
    for (const id of ids) expect((await w.engine.mirror.getMeta(id))?.hasThumb).toBe(pages.has(id));
  });

  it("with every thumbnail current, says so and starts no job", async () => {
    const w = world(["a"]);
    await w.synced("a");
    await w.engine.mirror.writeThumb("a", new Uint8Array([1]), "2099-01-01T00:00:00Z");
    await regenerateMissingThumbnails(w.deps);
    expect(w.drawn).toEqual([]);
    expect(jobStore.getState().jobs).toEqual([]);
    expect(notices()).toEqual([`info: ${THUMBNAIL_TEXTS.upToDate}`]);
  });
});

function showHome(w: ReturnType<typeof world>, draw: ((doc: DesignDocument) => Promise<Uint8Array>) | null = w.draw) {
  withdraw = provideShellServices({ designStorage: () => w.store, ...(draw ? { drawThumbnail: draw } : {}) });
  render(<HomeScreen />);
}

const card = (name: string) => within(screen.getByRole("region", { name: "Recent designs" })).getByRole("listitem", { name });

describe("Home's card menu", () => {
  it("has the two thumbnail items in a group of their own; Regenerate Thumbnail redraws that design", async () => {
    const w = world(["a", "b"]);
    await w.synced("a");
    await w.synced("b");
    await w.engine.mirror.writeThumb("a", new Uint8Array([1]), "2099-01-01T00:00:00Z");
    await w.engine.mirror.writeThumb("b", new Uint8Array([1]), "2099-01-01T00:00:00Z");
    showHome(w);
    await waitFor(() => card("A.html"), LONG);
    const element = card("A.html");
    expect(element.getAttribute(CARD_KEY_ATTRIBUTE)).toBe("a");
    const menu = cardMenuAt(element)!;
    const labels = menu.map((e) => (isContextMenuItem(e) ? e.label : "—"));
    expect(labels.slice(0, 7)).toEqual(["Open", "—", "Rename…", "—", "Regenerate Thumbnail", "Regenerate Missing Thumbnails", "—"]);
    const item = menu.find((e) => isContextMenuItem(e) && e.label === "Regenerate Thumbnail");
    if (!item || !isContextMenuItem(item)) throw new Error("no item");
    item.run();
    await waitFor(() => expect(notices()).toContain("info: Made the thumbnail"), LONG);
    // The current thumbnail of the chosen design is drawn again; nothing else is.
    expect(w.drawn).toEqual(["Page a"]);
    expect((await w.engine.mirror.getMeta("a"))?.thumbUpdatedAt).not.toBe("2099-01-01T00:00:00Z");
    expect((await w.engine.outbox.list()).map((j) => `${j.type} ${j.canvasId}`)).toEqual(["putThumb a"]);
  });

  it("Regenerate Missing Thumbnails draws only the designs without a current one", async () => {
    const w = world(["a", "b", "c"]);
    for (const id of ["a", "b", "c"]) await w.synced(id);
    await w.engine.mirror.writeThumb("b", new Uint8Array([1]), "2099-01-01T00:00:00Z");
    // Drawn in the background already, once Home shows the list: the menu draws them again on demand.
    showHome(w);
    await waitFor(() => expect(w.drawn).toEqual(["Page c", "Page a"]), LONG);
    await w.engine.mirror.writeThumb("a", new Uint8Array([1]), "2000-01-01T00:00:00Z");
    const menu = cardMenuAt(card("B.html"))!;
    const item = menu.find((e) => isContextMenuItem(e) && e.label === "Regenerate Missing Thumbnails");
    if (!item || !isContextMenuItem(item)) throw new Error("no item");
    item.run();
    await waitFor(() => expect(notices()).toContain("info: Made the thumbnail"), LONG);
    expect(w.drawn).toEqual(["Page c", "Page a", "Page a"]);
  });
});

describe("Home's background thumbnails", () => {
  it("draws the missing and stale ones newest first, skipping current ones, designs waiting to upload and other providers'", async () => {
    const w = world(["a", "b", "c", "d"]);
    for (const id of ["a", "b", "c", "d"]) await w.synced(id);
    await w.engine.mirror.writeThumb("b", new Uint8Array([1]), "2099-01-01T00:00:00Z");
    await w.engine.mirror.writeThumb("c", new Uint8Array([1]), "2000-01-01T00:00:00Z");
    await w.engine.mirror.upsertIndexMeta({ id: "mac", providerId: "this-mac", name: "Mac.html", updatedAt: "2026-03-01T00:00:00Z" });
    const { revision } = await w.engine.writeAndQueue({ providerId: "plovik-cloud", canvasId: "queued", name: "Q.html", figBytes: pages.get("a")! });
    expect(revision).toBe(1);
    captureLog();
    showHome(w);
    await waitFor(() => expect(w.drawn).toEqual(["Page d", "Page c", "Page a"]), LONG);
    await backgroundThumbnailsSettled();
    expect(logged.filter((e) => e.level === "warn")).toEqual([]);
    // Each drawn thumbnail is kept and queued for upload.
    for (const id of ["a", "c", "d"]) expect((await w.engine.mirror.getMeta(id))?.hasThumb).toBe(true);
    expect((await w.engine.outbox.list()).filter((j) => j.type === "putThumb").map((j) => j.canvasId).sort()).toEqual(["a", "c", "d"]);
    // A new listing of the same designs does not draw what was tried already.
    const listing = homeListing.getState();
    if (listing.state !== "ready") throw new Error("Home shows no listing");
    homeListing.setState({ state: "ready", documents: [...listing.documents] }, true);
    await backgroundThumbnailsSettled();
    expect(w.drawn).toEqual(["Page d", "Page c", "Page a"]);
  });

  it("logs a design it cannot draw and goes on with the next; a web page says so", async () => {
    const w = world(["a", "gone", "shop", "d"], ["shop"]);
    for (const id of ["a", "gone", "shop", "d"]) await w.synced(id);
    captureLog();
    showHome(w);
    await waitFor(() => expect(w.drawn).toEqual(["Page d", "Page a"]), LONG);
    const failures = logged.filter((e) => e.level === "warn").map((e) => [`[${e.scope}] ${e.message}`, String(e.detail[0])]);
    expect(failures).toEqual([
      ["[Home] Could not make the thumbnail of shop:", "Error: This file is a web page, not a design."],
      ["[Home] Could not make the thumbnail of gone:", "Error: Document not found: gone"],
    ]);
  });

  it("stops when the preferred provider changes", async () => {
    const w = world(["a", "b", "c"]);
    for (const id of ["a", "b", "c"]) await w.synced(id);
    w.whenDrawn(() => w.setPreferred("this-mac"));
    showHome(w);
    await waitFor(() => expect(w.drawn).toEqual(["Page c"]), LONG);
    await backgroundThumbnailsSettled();
    expect(w.drawn).toEqual(["Page c"]);
  });

  it("without a drawing keeps the placeholders and says so once", async () => {
    const w = world(["a", "b"]);
    for (const id of ["a", "b"]) await w.synced(id);
    captureLog();
    showHome(w, null);
    await waitFor(() => card("A.html"), LONG);
    homeListing.setState({ state: "ready", documents: [] }, true);
    expect(logged.map((e) => e.message)).toEqual([THUMBNAIL_TEXTS.cannotDraw]);
    expect((await w.engine.mirror.getMeta("a"))?.hasThumb).toBe(false);
  });

  it("a window that cannot draw at all says so once and draws no more", async () => {
    const w = world(["a", "b", "c"]);
    for (const id of ["a", "b", "c"]) await w.synced(id);
    captureLog();
    let asked = 0;
    showHome(w, async () => {
      asked++;
      throw new Error(NO_CANVAS);
    });
    await waitFor(() => expect(logged.filter((e) => e.level === "warn")).toHaveLength(1), LONG);
    await backgroundThumbnailsSettled();
    expect(asked).toBe(1);
    expect(logged[0].message).toBe("Could not make the thumbnail of c:");
  });
});

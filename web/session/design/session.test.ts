import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { readDesignText } from "../../document/io";
import { createSession, designName, displayName, hasSaveTarget, loadIntoSession } from "./session";
import { saveDesign, savedAt } from "./save";
import { BUNDLED_INTER, skeletonDocument, skeletonPage } from "./skeleton";
import { configureDesignServices } from "./services";
import { edit, setUpWorld, type TestWorld } from "./testing";

let world: TestWorld;
beforeEach(() => {
  world = setUpWorld();
});
afterEach(() => world.restore());

describe("a fresh design", () => {
  it("is Design 1 with the accent, Inter from the app itself and two empty pages, bound to the preferred storage", () => {
    const session = createSession();
    const read = readDesignText(session.base.html);
    expect(read.ok).toBe(true);
    if (!read.ok) return;
    expect(read.doc.head.title).toBe("Design 1");
    expect(read.doc.theme.tokens).toEqual([
      { name: "--color-accent", value: "#007aff" },
      { name: "--font-sans", value: "Inter, sans-serif" },
    ]);
    expect(read.doc.pages.map((p) => [p.name, p.items.length])).toEqual([["Web", 0], ["Archive", 0]]);
    const faces = (BUNDLED_INTER.source as { faces: { url: string; style: string }[] }).faces;
    expect(faces.map((f) => f.style)).toEqual(["normal", "italic"]);
    for (const face of faces) expect(face.url).toMatch(/^\/(?!\/).*InterVariable(-Italic)?.*\.woff2$/);
    expect(session.base.html).not.toMatch(/https?:\/\/[^"']*inter/i);
    expect(session.base.saved).toBe(false);
    expect(session.base.storage).toMatchObject({ providerId: "plovik-cloud" });
    expect(session.base.storage!.documentId).toHaveLength(8);
    expect(createSession().base.storage!.documentId).not.toBe(session.base.storage!.documentId);
    expect(session.status.getState()).toEqual({ name: "Design 1", dirty: false, saving: false, lastSavedVersion: 0 });
  });
});

describe("names", () => {
  it.each([
    { name: "a file keeps its name and shows .html", load: { file: "/x/Landing Page.htm" }, status: undefined, design: "Landing Page", shown: "Landing Page.html" },
    { name: "a stored design shows its status name bare", load: { storage: { providerId: "plovik-cloud", documentId: "d1" } }, status: "Pricing.html", design: "Alpha", shown: "Pricing" },
    { name: "a blank name reads Untitled", load: { storage: { providerId: "this-mac", documentId: "m/f/p.html" } }, status: "  ", design: "Alpha", shown: "Untitled" },
    { name: "a file handle counts as a file", load: { file: { name: "shop.html" } }, status: undefined, design: "shop", shown: "shop.html" },
  ])("$name", ({ load, status, design, shown }) => {
    const session = createSession();
    loadIntoSession(session, { html: skeletonPage({ ...skeletonDocument(), head: { ...skeletonDocument().head, title: "Alpha" } }), ...load });
    if (status !== undefined) session.status.setState({ name: status });
    expect(designName(session)).toBe(design);
    expect(displayName(session)).toBe(shown);
    expect(hasSaveTarget(session)).toBe(true);
    expect(session.opened.getState().count).toBe(1);
  });

  it("a design without storage or file has no save target", () => {
    const session = createSession({ storage: null });
    expect(hasSaveTarget(session)).toBe(false);
    expect(displayName(session)).toBe("Design 1.html");
  });

  it.each([
    { name: "a stored design arrives from its storage", load: { storage: { providerId: "plovik-cloud", documentId: "d1" } }, origin: "cloud" },
    { name: "a design of a paired Mac counts as stored", load: { storage: { providerId: "this-mac", documentId: "m/f/p.html" } }, origin: "cloud" },
    { name: "a file arrives from disk", load: { file: "/x/a.html" }, origin: "disk" },
    { name: "a file handle arrives from disk", load: { file: { name: "a.html" } }, origin: "disk" },
  ])("loading: $name", ({ load, origin }) => {
    const session = createSession();
    const origins: Array<string | undefined> = [];
    session.store.subscribeDocument((change) => origins.push(change.origin));
    loadIntoSession(session, { html: skeletonPage({ ...skeletonDocument(), head: { ...skeletonDocument().head, title: "Alpha" } }), ...load });
    expect(origins).toEqual([origin]);
    expect(session.store.document().head.title).toBe("Alpha");
    expect(session.history.canUndo()).toBe(false);
  });

  it("loading keeps the ids of shared layers, clears the selection and starts a clean saved history", () => {
    const page = skeletonPage({ ...skeletonDocument(), head: { ...skeletonDocument().head, title: "Alpha" } });
    const session = createSession({ storage: null });
    expect(loadIntoSession(session, { html: page, file: "/x/a.html" })).toEqual({ ok: true });
    const ids = [...session.store.document().nodes.keys()].sort();
    const id = ids[0];
    edit(session, "Edited");
    session.selected.setState({ id, ids: [id] });
    expect(loadIntoSession(session, { html: page, title: "Opened", file: "/x/a.html" })).toEqual({ ok: true });
    expect(session.store.document().head.title).toBe("Opened");
    expect([...session.store.document().nodes.keys()].sort()).toEqual(ids);
    expect(session.selected.getState()).toEqual({ id: null, ids: [] });
    expect(session.history.canUndo()).toBe(false);
    expect(session.history.isSaved()).toBe(true);
    expect(session.opened.getState().count).toBe(2);
    expect(session.base).toMatchObject({ html: page, saved: true, path: "/x/a.html" });
  });

  it("a page that is not a design fails with its sentence and leaves the session alone", () => {
    const session = createSession();
    expect(loadIntoSession(session, { html: "<p>hi</p>", file: "/x/a.html" })).toEqual({ ok: false, message: "This HTML file is not a Plovik design. Importing web pages comes later." });
    expect(session.base.path).toBeUndefined();
    expect(session.opened.getState().count).toBe(0);
  });
});

describe("saveDesign", () => {
  it.each([
    { name: "Save As dismissed", setup: {}, as: true, result: false, notice: undefined, file: null },
    { name: "Save As to a picked file", setup: { pickSavePath: async () => "/out/Picked.html" }, as: true, result: true, notice: undefined, file: "/out/Picked.html" },
    { name: "a browser without a save picker downloads", setup: { pickSavePath: undefined }, as: true, result: true, notice: { kind: "info", message: "Downloaded the design" }, file: null },
    { name: "a failing write", setup: { pickSavePath: async () => "/out/x.html", writeText: async () => Promise.reject(new Error("read-only")) }, as: true, result: false, notice: { kind: "error", message: "Could not save the design" }, file: null },
  ])("$name", async ({ setup, as, result, notice, file }) => {
    const restore = configureDesignServices(setup);
    try {
      const session = createSession({ storage: null });
      edit(session, "Changed");
      const before = savedAt.getState().at;
      const saving: boolean[] = [];
      session.status.subscribe((next, prev) => void (next.saving !== prev.saving && saving.push(next.saving)));
      expect(await saveDesign(session, { as })).toBe(result);
      expect(saving).toEqual([true, false]);
      expect(world.notices.at(-1)).toEqual(notice);
      if (file) {
        expect(world.files.get(file)).toContain("<title>Changed</title>");
        expect(session.base.path).toBe(file);
        expect(session.status.getState().name).toBe("Picked");
        expect(world.services.notePath).toHaveBeenCalledWith(file);
        expect(savedAt.getState().at).not.toBe(before);
        expect(session.history.isSaved()).toBe(true);
      } else if (!result || notice?.kind === "error") {
        expect(session.history.isSaved()).toBe(false);
      }
    } finally {
      restore();
    }
  });
});

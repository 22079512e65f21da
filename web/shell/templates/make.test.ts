import { describe, expect, it } from "vitest";
import { Mirror, Outbox, ProviderRegistry, SyncEngine, unavailableAdapter } from "../../document/storage";
import { readDesign } from "../../document/page";
import type { HeadFont } from "../../document/model";
import type { DesignStorage } from "../services";
import { createAccountTemplate } from "./account";
import { newDesignFrom, type MakeDeps } from "./make";

const INTER: HeadFont = { family: "Inter", weights: [100, 900], italic: true, source: { faces: [{ url: "/inter.woff2", weight: 100, maxWeight: 900, style: "normal" }] } };

function world(recent: string[] = []) {
  const engine = new SyncEngine({
    mirror: new Mirror({ memoryOnly: true }),
    outbox: new Outbox({ memoryOnly: true }),
    providers: new ProviderRegistry([{ id: "plovik-cloud", label: "Plovik", createAdapter: () => unavailableAdapter("offline") }]),
    online: () => false,
    warn: () => undefined,
  });
  const noted: string[] = [];
  const storage: DesignStorage = {
    engine,
    preferredProvider: () => "plovik-cloud",
    recentDesignNames: () => recent,
    noteStored: (_p, id, name) => void noted.push(`${id} ${name}`),
    bundledInter: INTER,
  };
  const pictures: string[] = [];
  const deps: MakeDeps = { storage: () => storage, fetchPicture: async (address) => (pictures.push(address), new Uint8Array([0xff, 0xd8, 1])) };
  return { engine, deps, noted, pictures };
}

const page = async (engine: SyncEngine, id: string) => readDesign(new TextDecoder().decode((await engine.mirror.readFig(id))!)).doc;

describe("making a design from a template", () => {
  it("stores each one under a new id with the next free name, noted as recent, its picture as the thumbnail", async () => {
    const { engine, deps, noted, pictures } = world(["Design 1"]);
    const a = await newDesignFrom("pricing", deps);
    const b = await newDesignFrom("pricing", deps);
    expect(a.documentId).not.toBe(b.documentId);
    expect([a.name, b.name]).toEqual(["Design 2.html", "Design 3.html"]);
    expect(noted).toEqual([`${a.documentId} Design 2.html`, `${b.documentId} Design 3.html`]);
    expect(pictures).toEqual(["/templates/pricing.jpg", "/templates/pricing.jpg"]);
    const record = (await engine.mirror.getMeta(a.documentId))!;
    expect([record.providerId, record.syncStatus, record.hasThumb]).toEqual(["plovik-cloud", "pending", true]);
    // Signed out the upload waits in the outbox; the design is in the local mirror.
    expect((await engine.outbox.list()).filter((j) => j.canvasId === a.documentId).map((j) => j.type)).toEqual(["putCanvas", "putThumb"]);
    const doc = await page(engine, a.documentId);
    expect(doc.head.title).toBe("Design 2");
    expect(doc.pages.map((p) => p.name)).toEqual(["Web", "Archive"]);
    expect(doc.components.has("Pricing")).toBe(true);
  });

  it("uses the app's Inter instead of fetching it and keeps the other fonts", async () => {
    const { engine, deps } = world();
    const made = await newDesignFrom("blog-post", deps);
    const fonts = (await page(engine, made.documentId)).head.fonts;
    expect(fonts.map((f) => [f.family, typeof f.source === "object" ? "bundled" : f.source])).toEqual([["Newsreader", "google"], ["Inter", "bundled"]]);
  });

  it("makes a design without a picture when it cannot be fetched", async () => {
    const { engine, deps } = world();
    const made = await newDesignFrom("dashboard", { ...deps, fetchPicture: async () => null });
    expect((await engine.mirror.getMeta(made.documentId))!.hasThumb).toBe(false);
  });

  it.each([
    ["missing-one", 'There is no template "missing-one".'],
    ["custom:abc", "Sign in to Plovik to keep templates"],
  ])("refuses %s with a sentence and stores nothing", async (id, message) => {
    const { engine, deps } = world();
    await expect(newDesignFrom(id, deps)).rejects.toThrow(message);
    expect(await engine.mirror.listMetas()).toEqual([]);
  });

  it("refuses to keep a page that is not a design as a template before sending anything", async () => {
    let asked = 0;
    await expect(createAccountTemplate("Mine", "<html><body>hi</body></html>", () => (asked++, false))).rejects.toThrow("Only a Plovik design can be a template.");
    expect(asked).toBe(1);
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { CLEAN_SOURCE, canonical, cleanDocument } from "./fixtures";

// Pages the app writes carry the offline runtime pack that the build serves beside the app.
const PACK = 'window.__plovikVendor = { note: "</script> inside" };';

async function writerWithPack(answer: Response | Error) {
  const calls: string[] = [];
  vi.stubGlobal("fetch", async (address: string) => {
    calls.push(String(address));
    if (answer instanceof Error) throw answer;
    return answer.clone();
  });
  vi.resetModules();
  const { readDesign, writeDesign } = await import(".");
  return { readDesign, writeDesign, calls };
}

describe("the runtime of a page written without a mode", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("is the build's offline pack, inline before the loader, with no script from outside", async () => {
    const { readDesign, writeDesign, calls } = await writerWithPack(new Response(PACK, { headers: { "content-type": "text/javascript" } }));
    const doc = cleanDocument(CLEAN_SOURCE.replace("https://example.com/a.png", "https://example.com/photo.png"));
    const { html, files } = await writeDesign(doc);
    expect(files).toEqual([]);
    expect(html).toContain('<script>window.__plovikVendor = { note: "<\\/script> inside" };</script>\n  <script type="module" id="plovik-runtime"');
    expect(html).not.toMatch(/<script[^>]*\ssrc=/);
    expect(html).not.toContain("cdn.jsdelivr.net");
    // Assets stay where they are: saving never needs the network.
    expect(html).toContain("https://example.com/photo.png");
    expect(calls).toEqual(["/runtime/vendor-1.0.0.js"]);
    const back = readDesign(html);
    expect(back.diagnostics).toEqual([]);
    expect(canonical(back.doc)).toEqual(canonical(doc));
    expect((await writeDesign(back.doc)).html).toBe(html);
    // The pack is fetched once per session.
    expect(calls).toHaveLength(1);
  });

  it.each([
    ["the pack is missing", new Response("<!doctype html>", { headers: { "content-type": "text/html" } })],
    ["the request fails", new TypeError("Failed to fetch")],
  ])("loads the runtime from the network, pinned by its integrity, when %s", async (_, answer) => {
    const { writeDesign } = await writerWithPack(answer);
    const { html } = await writeDesign(cleanDocument());
    expect(html).toMatch(/<script defer src="https:\/\/cdn\.jsdelivr\.net\/[^"]+" integrity="sha384-[A-Za-z0-9+/]{64}" crossorigin="anonymous"><\/script>/);
    expect(html).not.toContain("<script>window.__plovikVendor");
  });

  it("reads an older page that loads its runtime from the network and writes it back offline", async () => {
    const { readDesign, writeDesign } = await writerWithPack(new Response(PACK, { headers: { "content-type": "text/javascript" } }));
    const doc = cleanDocument();
    const online = (await writeDesign(doc, { mode: "cdn" })).html;
    // As pages were written before their network script was pinned.
    const older = online.replace(/ integrity="[^"]+" crossorigin="anonymous"/, "");
    expect(older).toContain('<script defer src="https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4.3.3/dist/index.global.js"></script>');
    const back = readDesign(older);
    expect(back.diagnostics).toEqual([]);
    expect(canonical(back.doc)).toEqual(canonical(doc));
    const again = (await writeDesign(back.doc)).html;
    expect(again).toContain("<script>window.__plovikVendor");
    expect(again).not.toContain("cdn.jsdelivr.net");
  });

  it("uses a vendor text given by the caller without fetching", async () => {
    const { writeDesign, calls } = await writerWithPack(new TypeError("offline"));
    const { html } = await writeDesign(cleanDocument(), { vendor: PACK });
    expect(html).toContain("<script>window.__plovikVendor");
    expect(calls).toEqual([]);
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { readDesign, writeDesign } from ".";
import { CLEAN_SOURCE, canonical, cleanDocument } from "./fixtures";
import { INTEGRITY } from "../runtime/integrity";
import { twoFramesDocument } from "../../render/e2e/two-frames";

const PACK = 'window.__plovikVendor = { note: "</script> inside" };';
const TAILWIND_SCRIPT = `<script defer src="https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4.3.3/dist/index.global.js" integrity="${INTEGRITY.tailwindBrowser}" crossorigin="anonymous"></script>`;

describe("a page written without a mode", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("loads its runtime from the pinned addresses, fetches nothing and keeps its assets remote", async () => {
    const calls: string[] = [];
    vi.stubGlobal("fetch", async (address: string) => {
      calls.push(String(address));
      return new Response(PACK, { headers: { "content-type": "text/javascript" } });
    });
    const doc = cleanDocument(CLEAN_SOURCE.replace("https://example.com/a.png", "https://example.com/photo.png"));
    const { html, files } = await writeDesign(doc);
    expect(files).toEqual([]);
    expect(html).toBe((await writeDesign(doc, { mode: "cdn" })).html);
    expect(html).toContain(TAILWIND_SCRIPT);
    expect(html).not.toContain("__plovikVendor =");
    expect(html).toContain("https://example.com/photo.png");
    expect(html).toContain("https://rsms.me/inter/font-files/InterVariable.woff2");
    expect(calls).toEqual([]);
  });

  it("keeps a two-frame design small", async () => {
    const { html } = await writeDesign(twoFramesDocument());
    expect(new TextEncoder().encode(html).length).toBeLessThan(20_000);
  });

  it("reads a page that carries the offline pack inline and writes it back without it", async () => {
    const doc = cleanDocument();
    const inline = (await writeDesign(doc, { mode: "cdn" })).html
      .replace(TAILWIND_SCRIPT + "\n", "")
      .replace('  <div id="plovik-root"></div>\n  \n', `  <div id="plovik-root"></div>\n  <script>${PACK.replace("</script", "<\\/script")}</script>\n`);
    expect(inline).toContain("<script>window.__plovikVendor");
    const back = readDesign(inline);
    expect(back.diagnostics).toEqual([]);
    expect(canonical(back.doc)).toEqual(canonical(doc));
    const again = (await writeDesign(back.doc)).html;
    expect(again).not.toContain("__plovikVendor =");
    expect(again).toContain(TAILWIND_SCRIPT);
    expect(again).toBe((await writeDesign(doc)).html);
  });
});

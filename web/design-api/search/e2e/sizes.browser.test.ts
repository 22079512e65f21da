// Search by size with the layers measured for real on the hidden canvas, as the browser's design
// API measures them.

import { resolve } from "node:path";
import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("search by measured size in Chromium");

const SCREEN = `<main data-name="Column" className="flex flex-col">
  <div data-name="Block" className="h-[1500px] w-[300px]">Block</div>
  <button data-name="Wide" className="h-12 w-[420px]">Go</button>
  <button data-name="Narrow" className="h-12 w-20">No</button>
</main>`;

let browser: BrowserContext;
let close: (() => Promise<void>) | undefined;
let script = "";

type Answer = { hits: Array<{ kind: string; title: string; bounds?: { width: number; height: number } }>; hints: string[] };

describe.skipIf(!haveChromium)("search by measured size in Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "sizes-entry.ts"), "plovikSearchSizesTest");
    ({ browser, close } = await startChromium("plovik-search-sizes-profile-", { width: 900, height: 700 }));
  }, 240_000);

  afterAll(async () => {
    await close?.();
  });

  it("keeps the screen its content makes tall and the button its classes make wide, with their boxes", async () => {
    const errors: string[] = [];
    const html = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0"><script src="/app.js"></script></body></html>`;
    const page = await openTestPage(browser, html, { "/app.js": script }, errors);
    await page.waitForFunction(() => "plovikSearchSizes" in window, null, { timeout: 120_000 });
    const queries = ["screens taller than 1400", "button wider than 400", "button narrower than 100", "screens shorter than 1400"];
    const result = (await page.evaluate(
      ([screen, qs]) => (window as unknown as { plovikSearchSizes: { run(s: string, q: string[]): Promise<unknown> } }).plovikSearchSizes.run(screen, qs),
      [SCREEN, queries] as const,
    )) as { answers: Answer[]; warnings: string[] };
    const [tall, wide, narrow, short] = result.answers;
    expect(tall.hits.map((h) => `${h.kind}:${h.title}`)).toEqual(["screen:Tall"]);
    expect(tall.hits[0].bounds).toEqual(expect.objectContaining({ width: 800, height: 1500 + 48 + 48 }));
    expect(wide.hits.map((h) => h.title)).toEqual(["Wide"]);
    expect(wide.hits[0].bounds).toEqual(expect.objectContaining({ width: 420, height: 48 }));
    expect(narrow.hits.map((h) => h.title)).toEqual(["Narrow"]);
    // No screen is that short, so every kind is searched: only layers whose measured box fits.
    expect(short.hints).toContain("Nothing of kind screen matched, so every kind was searched.");
    expect(short.hits.length).toBeGreaterThan(0);
    for (const h of short.hits) expect(h.kind !== "screen" && h.bounds!.height < 1400 && h.bounds!.width < 1400, h.title).toBe(true);
    expect(short.hits.map((h) => h.title)).not.toContain("Column");
    expect(result.answers.flatMap((a) => a.hints).filter((h) => h.startsWith("Sizes are known"))).toEqual([]);
    expect(result.warnings).toEqual([]);
    expect(errors).toEqual([]);
    await page.close();
  }, 240_000);
});

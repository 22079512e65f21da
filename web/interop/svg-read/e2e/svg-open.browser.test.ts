// An SVG file opened as a design draws in Chromium: its style sheet folded in, its script gone. The
// picture is left in the build folder for a person to look at.

import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("an opened SVG file");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let page: Page;
const errors: string[] = [];

describe.skipIf(!haveChromium)("an SVG file opened as a design", () => {
  beforeAll(async () => {
    const script = await buildTestScript(resolve(__dirname, "svg-open-entry.ts"), "plovikSvgOpenTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-svg-open-profile-", { width: 1280, height: 800 }));
    page = await openTestPage(browser, `<!doctype html><html><head><meta charset="utf-8"><title>svg</title></head><body><script src="/app.js"></script></body></html>`, { "/app.js": script }, errors);
  }, 180_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("draws its shapes in their colours and runs none of its script", async () => {
    const got = (await page.evaluate(() => (window as any).plovikSvgOpen.open())) as { png: string; width: number; height: number; pixels: Record<string, number[]>; lossy: string[]; title: string };
    const out = resolve(__dirname, "../../../../build/svg-open");
    mkdirSync(out, { recursive: true });
    writeFileSync(join(out, "opened.png"), Buffer.from(got.png, "base64"));
    console.info(`The opened SVG's frame is in ${out}/opened.png`);
    expect([got.width, got.height]).toEqual([200, 100]);
    expect(got.pixels.left.slice(0, 3)).toEqual([0xe1, 0x1d, 0x48]);
    expect(got.pixels.right.slice(0, 3)).toEqual([0x25, 0x63, 0xeb]);
    expect(got.lossy).toEqual(["SVG <script> dropped"]);
    expect(got.title).toBe("svg");
  }, 120_000);
});

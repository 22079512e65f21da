// A real frame exported as SVG and drawn by Chromium, against the same frame rendered to PNG: the
// two must look alike (colours of boxes exactly, text and edges nearly). Both are left in the build
// folder for a person to look at, side by side.

import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../test-support/chromium";

warnWithoutChromium("the SVG export of a frame");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let page: Page;
const errors: string[] = [];

interface Compared {
  path: string;
  svg: string;
  png: string;
  drawn: string;
  meanDifference: number;
  farShare: number;
  points: { x: number; y: number; png: number[]; svg: number[] }[];
  left: number;
}

describe.skipIf(!haveChromium)("a frame exported as SVG", () => {
  beforeAll(async () => {
    const script = await buildTestScript(resolve(__dirname, "frame-svg-entry.ts"), "plovikFrameSvgTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-frame-svg-profile-", { width: 1280, height: 800 }));
    page = await openTestPage(browser, `<!doctype html><html><head><meta charset="utf-8"></head><body><script src="/app.js"></script></body></html>`, { "/app.js": script }, errors);
  }, 180_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("draws like the frame's PNG", async () => {
    const got = (await page.evaluate(() => (window as any).plovikFrameSvg.compare())) as Compared;
    const out = resolve(__dirname, "../../../build/frame-svg");
    mkdirSync(out, { recursive: true });
    writeFileSync(join(out, "frame.png"), Buffer.from(got.png, "base64"));
    writeFileSync(join(out, got.path), got.svg);
    writeFileSync(join(out, "svg-drawn.png"), Buffer.from(got.drawn, "base64"));
    execFileSync("convert", [join(out, "frame.png"), join(out, "svg-drawn.png"), "-background", "#888888", "-splice", "8x0", "+append", join(out, "side-by-side.png")]);
    console.info(`The frame's PNG, its SVG and both side by side are in ${out}; mean difference ${got.meanDifference.toFixed(2)}, far ${(got.farShare * 100).toFixed(2)} %`);

    expect(got.path).toBe("Pricing-Plan.svg");
    expect(got.svg).toContain("<text");
    // The inline icon is written as its own stroked path, not as a picture.
    expect(got.svg).toMatch(/<path[^>]*stroke="#16a34a"/i);
    expect(got.svg).not.toContain("<image");
    for (const p of got.points) for (let c = 0; c < 4; c++) expect(Math.abs(p.svg[c] - p.png[c]), `${p.x},${p.y}`).toBeLessThanOrEqual(6);
    expect(got.meanDifference).toBeLessThan(10);
    expect(got.farShare).toBeLessThan(0.005);
    expect(got.left).toBe(0);
    expect(errors.filter((e) => !/ERR_FAILED|net::/.test(e))).toEqual([]);
  }, 120_000);
});

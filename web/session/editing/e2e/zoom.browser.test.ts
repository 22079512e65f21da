import { resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of smart zoom");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let script = "";

// The canvas host is 900 × 600 at (20, 20) of the page.
const HTML = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0;background:#2c2c2c">
<div id="app" style="position:absolute;left:20px;top:20px;width:900px;height:600px;background:#1e1e1e"></div>
<script src="/zoom.js"></script></body></html>`;
const START = { x: 40, y: 60, scale: 1 };

async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openTestPage(browser, HTML, { "/zoom.js": script }, errors);
  await page.evaluate(async (start) => {
    const Z = (window as any).plovikSmartZoom;
    const context = Z.show(document.getElementById("app"));
    context.ui.setState({ viewport: start });
    await new Promise<void>((r) => {
      const check = () => (!context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 1 ? r() : requestAnimationFrame(check));
      check();
    });
    Z.install(context);
    Object.assign(window, { context });

  }, START);
  return { page, errors };
}

const viewport = (page: Page) => page.evaluate(() => (window as any).context.ui.getState().viewport);
const waitForViewport = (page: Page, before: unknown) =>
  page.waitForFunction((b) => JSON.stringify((window as any).context.ui.getState().viewport) !== b, JSON.stringify(before), { timeout: 10_000 });
/** The badge's box on the page (client pixels), once the new viewport is painted. */
const badgeRect = (page: Page) =>
  page.evaluate(
    () =>
      new Promise<{ x: number; y: number; width: number; height: number }>((r) =>
        requestAnimationFrame(() => requestAnimationFrame(() => {
          const { surface } = (window as any).context;
          const box = surface.hostBoxOf("hb");
          r({ x: box.x + 20, y: box.y + 20, width: box.width, height: box.height });
        })),
      ),
  );

describe.skipIf(!haveChromium)("smart zoom in headless Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "zoom-entry.tsx"), "plovikSmartZoomTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-smart-zoom-profile-", { width: 960, height: 660 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("a double click with the hand tool fits the badge with a 64 px margin at most at 400 %; again restores the view exactly", async () => {
    const { page, errors } = await open();
    await page.evaluate(() => (window as any).context.ui.setState({ tool: "hand" }));
    const before = await badgeRect(page);
    await page.mouse.dblclick(before.x + before.width / 2, before.y + before.height / 2);
    await waitForViewport(page, START);
    const zoomed = await viewport(page);
    const expected = Math.min(4, (900 - 128) / before.width, (600 - 128) / before.height);
    expect(zoomed.scale).toBeCloseTo(expected, 6);
    expect(zoomed.scale).toBeLessThanOrEqual(4);
    const after = await badgeRect(page);
    // Centred in the canvas host, drawn at the new scale.
    expect(after.x + after.width / 2).toBeCloseTo(20 + 450, 0);
    expect(after.y + after.height / 2).toBeCloseTo(20 + 300, 0);
    expect(after.width).toBeCloseTo(before.width * zoomed.scale, 0);

    await page.mouse.dblclick(100, 500);
    await waitForViewport(page, zoomed);
    expect(await viewport(page)).toEqual(START);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("with the select tool a double click is left to the canvas; with Space held on empty canvas it fits the page", async () => {
    const { page } = await open();
    const before = await badgeRect(page);
    await page.mouse.dblclick(before.x + before.width / 2, before.y + before.height / 2);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await viewport(page)).toEqual(START);
    await page.evaluate(() => (window as any).context.ui.setState({ spaceHeld: true }));
    // Empty canvas right of the frame, nothing selected: the page (the one 300 × 200 frame) at most at 100 %.
    await page.mouse.dblclick(800, 500);
    await waitForViewport(page, START);
    expect(await viewport(page)).toEqual({ x: 450 - 150, y: 300 - 100, scale: 1 });
    await page.close();
  });
});

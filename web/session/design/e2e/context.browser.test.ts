import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser tests of a design tab's context");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let script = "";


const HTML = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0">
<div id="a" style="position:absolute;left:0;top:0;width:400px;height:300px"></div>
<div id="b" style="position:absolute;left:0;top:320px;width:400px;height:300px"></div>
<script src="/context.js"></script></body></html>`;

const PREFERENCES_KEY = "plovik:preferences:v1";
const record = (pixelPreview: boolean) => JSON.stringify({ version: 1, view: { pixelPreview } });

async function openPage(errors: string[]): Promise<Page> {
  const page = await openTestPage(browser, HTML, { "/context.js": script }, errors);
  return page;
}

/** Waits until the page's canvases show their image, loaded. */
const shown = (page: Page, count: number) =>
  page.waitForFunction((count) => {
    const contexts = (window as any).contexts as Array<{ surface: { document: Document | null } }> | undefined;
    return contexts?.length === count && contexts.every((c) => (c.surface.document?.querySelector("img") as HTMLImageElement | null)?.complete);
  }, count);

/** For every tab's canvas: whether the world is marked for pixel preview, and how its image is drawn. */
const canvases = (page: Page) =>
  page.evaluate(() =>
    ((window as any).contexts as Array<{ surface: { document: Document | null } }>).map(({ surface }) => {
      const world = surface.document!.getElementById("plovik-world")!;
      const image = world.querySelector("img")!;
      return { marked: world.hasAttribute("data-pixel-preview"), rendering: getComputedStyle(image).imageRendering };
    }),
  );

describe.skipIf(!haveChromium)("a design tab's context in headless Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "context-entry.ts"), "plovikTabContextTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-tab-context-profile-", { width: 420, height: 640 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("the canvases of every tab draw images as pixels while pixel preview is on, following changes made in another window", async () => {
    const errors: string[] = [];
    const page = await openPage(errors);
    await page.evaluate(async ([key, stored]) => {
      localStorage.clear();
      localStorage.setItem(key, stored);
      const { showContext } = (window as any).plovikTabContext;
      (window as any).contexts = [await showContext(document.getElementById("a")), await showContext(document.getElementById("b"))];
    }, [PREFERENCES_KEY, record(true)]);
    await shown(page, 2);
    const on = await canvases(page);
    await page.screenshot({ path: join(tmpdir(), "plovik-tab-context-pixel-preview-on.png") });
    expect(on).toEqual([{ marked: true, rendering: "pixelated" }, { marked: true, rendering: "pixelated" }]);

    const other = await openPage(errors);
    const turn = async (pixelPreview: boolean) => {
      await other.evaluate(([key, stored]) => localStorage.setItem(key, stored), [PREFERENCES_KEY, record(pixelPreview)]);
      // The other window's change arrives as a storage event; a canvas that ignores it shows up in the comparison below.
      await page
        .waitForFunction((want) => (window as any).contexts.every((c: any) => c.surface.document.getElementById("plovik-world").hasAttribute("data-pixel-preview") === want), pixelPreview, { timeout: 15_000 })
        .catch(() => undefined);
      return canvases(page);
    };
    const off = await turn(false);
    await page.screenshot({ path: join(tmpdir(), "plovik-tab-context-pixel-preview-off.png") });
    expect(off).toEqual([{ marked: false, rendering: "auto" }, { marked: false, rendering: "auto" }]);
    expect(await turn(true)).toEqual(on);
    expect(errors).toEqual([]);
    await other.close();
    await page.close();
  }, 90_000);

  it("a canvas opened without the preference stored draws images as they are", async () => {
    const errors: string[] = [];
    const page = await openPage(errors);
    await page.evaluate(async () => {
      localStorage.clear();
      const { showContext } = (window as any).plovikTabContext;
      (window as any).contexts = [await showContext(document.getElementById("a"))];
    });
    await shown(page, 1);
    expect(await canvases(page)).toEqual([{ marked: false, rendering: "auto" }]);
    expect(errors).toEqual([]);
    await page.close();
  });
});

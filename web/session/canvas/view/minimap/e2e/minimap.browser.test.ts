import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openStyledAppPage } from "../../../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../../../test-support/chromium";

warnWithoutChromium("the browser test of the minimap");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openStyledAppPage(browser, bundle, errors);
  await page.waitForFunction(() => {
    const m = (window as any).plovikMinimap;
    return m && !m.context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length >= 2;
  }, undefined, { timeout: 20_000 });
  return { page, errors };
}

const viewport = (page: Page) => page.evaluate(() => (window as any).plovikMinimap.context.ui.getState().viewport as { x: number; y: number; scale: number });
const setViewport = (page: Page, v: { x: number; y: number; scale: number }) =>
  page.evaluate((view) => (window as any).plovikMinimap.context.ui.setState({ viewport: view }), v);
const gesture = (page: Page) => page.evaluate(() => (window as any).plovikMinimap.context.ui.getState().gesture as boolean);

describe.skipIf(!haveChromium)("the minimap in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "minimap-entry.tsx"), "plovikMinimapTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-minimap-profile-", { width: 1280, height: 800 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("shows while a frame is off screen, recentres on a press, pans on a drag and Escape puts the view back", async () => {
    const { page, errors } = await open();
    const minimap = page.getByRole("navigation", { name: "Minimap" });
    await minimap.waitFor();
    const box = (await minimap.boundingBox())!;
    expect([box.width, box.height]).toEqual([200, 140]);
    await expect.poll(() => page.locator("[data-minimap-frame]").count()).toBe(3);
    await page.screenshot({ path: join(tmpdir(), "plovik-minimap.png") });

    // Press on the far frame's box in the minimap: the view centres on that spot at once.
    const far = (await page.locator('[data-minimap-frame="i3"]').boundingBox())!;
    const before = await viewport(page);
    const px = far.x + far.width / 2;
    const py = far.y + far.height / 2;
    await page.mouse.move(px, py);
    await page.mouse.down();
    const centred = await viewport(page);
    expect(centred.scale).toBe(before.scale);
    const host = (await page.locator("[data-canvas-host]").boundingBox())!;
    // The far frame (3000..3400 × 1200..1500) is now about the middle of the host.
    const mid = { x: (host.width / 2 - centred.x) / centred.scale, y: (host.height / 2 - centred.y) / centred.scale };
    expect(Math.abs(mid.x - 3200)).toBeLessThan(60);
    expect(Math.abs(mid.y - 1350)).toBeLessThan(60);
    expect(await gesture(page)).toBe(true);

    // Dragging pans: the view moves against the pointer.
    await page.mouse.move(px - 20, py - 10, { steps: 4 });
    await expect.poll(async () => (await viewport(page)).x).toBeGreaterThan(centred.x);
    expect((await viewport(page)).y).toBeGreaterThan(centred.y);
    await page.screenshot({ path: join(tmpdir(), "plovik-minimap-drag.png") });

    // Escape restores the view from before the press and ends the drag.
    await page.keyboard.press("Escape");
    await expect.poll(() => viewport(page)).toEqual(before);
    expect(await gesture(page)).toBe(false);
    await page.mouse.up();
    expect(await viewport(page)).toEqual(before);

    // A press and release ends with the view where it was centred.
    await page.mouse.move(px, py);
    await page.mouse.down();
    await page.mouse.up();
    const kept = await viewport(page);
    expect(kept).not.toEqual(before);
    expect(await gesture(page)).toBe(false);

    // With every frame on screen the minimap goes.
    await setViewport(page, { x: 20, y: 20, scale: 0.25 });
    await expect.poll(() => minimap.count()).toBe(0);
    await setViewport(page, { x: 20, y: 20, scale: 1 });
    await expect.poll(() => minimap.count()).toBe(1);
    expect(errors).toEqual([]);
  }, 60_000);

  it("the selection path walks up from the selected text; a crumb selects its layer; the status line reads the selection", async () => {
    const { page, errors } = await open();
    await page.evaluate(() => (window as any).plovikMinimap.context.ui.setState({ selection: ["ht"] }));
    const path = page.getByRole("navigation", { name: "Selection path" });
    await expect.poll(() => path.getByRole("button").allTextContents()).toEqual(["p1", "Hero", "Hero"]);
    expect(await path.locator('[aria-current="location"]').textContent()).toBe("Hero");
    const status = page.locator('[role="status"][aria-live="polite"]');
    await expect.poll(() => status.textContent()).toBe("Selected: Hero, layer");
    await path.getByRole("button").nth(1).click();
    await expect.poll(() => page.evaluate(() => (window as any).plovikMinimap.context.ui.getState().selection)).toEqual(["i1"]);
    await expect.poll(() => status.textContent()).toBe("Selected: Hero, frame, 400 by 300");
    await path.getByRole("button").first().click();
    await expect.poll(() => path.count()).toBe(0);
    expect(errors).toEqual([]);
  }, 60_000);

  it("Hide Minimap in its page menu flips the stored preference", async () => {
    const { page } = await open();
    const minimap = page.getByRole("navigation", { name: "Minimap" });
    await minimap.click({ button: "right" });
    await page.getByRole("menuitem", { name: "Hide Minimap" }).click();
    await expect.poll(() => minimap.count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("plovik:minimap-shown"))).toBe("false");
  }, 60_000);
});

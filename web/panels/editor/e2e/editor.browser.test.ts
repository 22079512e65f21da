import { resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openStyledAppPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of the design editor frame");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openStyledAppPage(browser, bundle, errors);
  await page.waitForFunction(() => {
    const e = (window as any).plovikEditor;
    return e && !e.context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 2;
  }, undefined, { timeout: 20_000 });
  return { page, errors };
}

const ui = (page: Page) => page.evaluate(() => (window as any).plovikEditor.context.ui.getState());
const setUi = (page: Page, state: Record<string, unknown>) => page.evaluate((s) => (window as any).plovikEditor.context.ui.setState(s), state);
const box = async (page: Page, selector: string) => (await page.locator(selector).first().boundingBox())!;

describe.skipIf(!haveChromium)("the design editor frame in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "editor-entry.tsx"), "plovikEditorTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-editor-frame-profile-", { width: 1280, height: 800 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("floats the rail and the properties over the canvas, widens the aside by dragging its handle, and takes a typed zoom", { timeout: 120_000 }, async () => {
    const { page, errors } = await open();
    const rail = page.getByRole("toolbar", { name: "Tools" });
    const aside = page.getByRole("complementary", { name: "Design properties" });
    await rail.waitFor();
    expect((await aside.boundingBox())!.width).toBe(240);
    // The rail sits beside the 16rem sidebar with the 0.5rem gap; the aside 0.5rem from the right.
    expect((await rail.boundingBox())!.x).toBe(256 + 8);
    expect(1280 - ((await aside.boundingBox())!.x + 240)).toBe(8);

    const handle = page.getByRole("separator", { name: "Resize the properties panel" });
    const h = (await handle.boundingBox())!;
    const x = h.x + h.width / 2;
    const y = h.y + h.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x - 50, y, { steps: 3 });
    await page.mouse.move(x - 100, y, { steps: 3 });
    await expect.poll(() => handle.getAttribute("aria-valuenow")).toBe("340");
    await page.mouse.move(x - 300, y, { steps: 3 });
    await page.mouse.up();
    await expect.poll(async () => (await aside.boundingBox())!.width).toBe(420);
    expect(await page.evaluate(() => localStorage.getItem("plovik:properties-width"))).toBe("420");
    const h2 = (await handle.boundingBox())!;
    await page.mouse.dblclick(h2.x + h2.width / 2, h2.y + h2.height / 2);
    await expect.poll(async () => (await aside.boundingBox())!.width).toBe(240);

    await setUi(page, { viewport: { x: 100, y: 100, scale: 0.5 } });
    await rail.getByRole("button", { name: "Zoom 50%, click to type a zoom level" }).click();
    const field = page.getByRole("textbox", { name: "Zoom level" });
    expect(await field.inputValue()).toBe("50%");
    await field.press("Control+a");
    await field.pressSequentially("-20%");
    await field.press("Enter");
    await page.getByRole("tooltip", { name: "Type a zoom level, such as 150%" }).waitFor();
    await field.fill("2x");
    await expect.poll(() => page.getByText("Type a zoom level, such as 150%").count()).toBe(0);
    await field.press("Enter");
    await expect.poll(async () => (await ui(page)).viewport.scale).toBe(2);
    await rail.getByRole("button", { name: "Zoom 200%, click to type a zoom level" }).waitFor();

    // The redo tooltip names the chord as this system writes it.
    await rail.getByRole("button", { name: "Redo" }).hover();
    await page.getByText("Redo (Ctrl+Shift+Z)").waitFor();
    expect(errors).toEqual([]);
    await page.close();
  });

  it("disables the tools in preview, moves the rail with the sidebar, and opens the canvas menu on the layer under the pointer", { timeout: 120_000 }, async () => {
    const { page, errors } = await open();
    const rail = page.getByRole("toolbar", { name: "Tools" });
    await rail.getByRole("button", { name: "Preview" }).click();
    for (const name of ["Move", "Frame", "Rectangle", "Pen", "Text", "Hand"]) {
      await expect.poll(() => rail.getByRole("button", { name, exact: true }).getAttribute("aria-disabled")).toBe("true");
    }
    await rail.getByRole("button", { name: "Pen", exact: true }).hover();
    await page.getByText("Leave preview to use tools").waitFor();
    await rail.getByRole("button", { name: "Pen", exact: true }).click({ force: true });
    expect((await ui(page)).tool).toBe("select");
    await rail.getByRole("button", { name: "Preview" }).click();
    await expect.poll(async () => (await ui(page)).mode).toBe("design");

    await setUi(page, { sidebarHidden: true });
    await page.waitForFunction(() => document.querySelector('[role="toolbar"][aria-label="Tools"]')!.getBoundingClientRect().x === 8);
    await rail.getByRole("button", { name: "Components" }).click();
    const panel = page.getByRole("complementary", { name: "Components" });
    // 0.5rem gap + 2.75rem rail + 0.5rem gap.
    expect((await panel.boundingBox())!.x).toBe(8 + 44 + 8);
    await panel.getByRole("button", { name: "Close Components" }).focus();
    await page.keyboard.press("Escape");
    await panel.waitFor({ state: "detached" });
    await setUi(page, { sidebarHidden: false });

    // A right click on the second frame selects it first, then lists what is registered.
    const card = await page.evaluate(() => {
      const { surface } = (window as any).plovikEditor.context;
      const b = surface.hostBoxOf("i2");
      return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
    });
    await page.mouse.click(card.x, card.y, { button: "right" });
    const menu = page.getByRole("menu");
    await menu.waitFor();
    expect((await ui(page)).selection).toEqual(["i2"]);
    expect(await menu.getByRole("menuitem").allTextContents()).toEqual([expect.stringContaining("Copy"), expect.stringContaining("Ask Claude"), expect.stringContaining("Delete")]);
    expect(await menu.getByRole("separator").count()).toBe(2);
    expect((await menu.boundingBox())!.width).toBeGreaterThanOrEqual(13 * 16);
    if (process.env.PLOVIK_E2E_SHOTS) await page.screenshot({ path: resolve(process.env.PLOVIK_E2E_SHOTS, "editor-frame.png") });
    await menu.getByRole("menuitem", { name: /Delete/ }).click();
    await expect.poll(() => page.evaluate(() => (window as any).plovikEditor.ran)).toEqual(["selection.delete"]);
    expect(errors).toEqual([]);
    await page.close();
  });
});

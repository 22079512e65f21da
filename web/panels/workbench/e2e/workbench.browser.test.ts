import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Frame, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openStyledAppPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of the component workbench");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openStyledAppPage(browser, bundle, errors);
  await page.waitForFunction(() => {
    const e = (window as any).plovikWorkbench;
    return e && !e.context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 1;
  }, undefined, { timeout: 60_000 });
  return { page, errors };
}

/** The stage frame's document once its tiles are there. */
async function stage(page: Page, tiles: number): Promise<Frame> {
  const handle = await page.getByTitle("Component stories").elementHandle({ timeout: 60_000 });
  const frame = (await handle!.contentFrame())!;
  await frame.waitForFunction((n) => document.querySelectorAll("[data-story-tile]").length === n, tiles, { timeout: 60_000 });
  return frame;
}

const tileBackgrounds = (frame: Frame) => frame.evaluate(() => [...document.querySelectorAll("[data-story-tile] button")].map((b) => getComputedStyle(b).backgroundColor));

describe.skipIf(!haveChromium)("the component workbench in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "workbench-entry.tsx"), "plovikWorkbenchTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-workbench-profile-", { width: 1400, height: 900 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("opens from its command, renders the stories styled on its stage, and saves the controls' values as a story", { timeout: 240_000 }, async () => {
    const { page, errors } = await open();
    expect(await page.evaluate(() => (window as any).plovikWorkbench.runMenuAction("component-workbench"))).toBe(true);
    const dialog = page.getByRole("dialog", { name: "Component workbench" });
    await dialog.waitFor({ timeout: 60_000 });

    // The live tile, Default and the other tone.
    let frame = await stage(page, 3);
    await expect.poll(() => tileBackgrounds(frame), { timeout: 60_000 }).toEqual(["oklch(0.588 0.158 241.966)", "oklch(0.588 0.158 241.966)", "oklch(0.577 0.245 27.325)"]);
    expect(await frame.evaluate(() => [...document.querySelectorAll("[data-story-tile]")].map((t) => [t.getAttribute("aria-label"), t.getAttribute("aria-pressed")])))
      .toEqual([["Controls: Default", "true"], ["Default", "false"], ["tone: danger", "false"]]);

    // The controls change the live tile.
    const controls = dialog.getByRole("complementary", { name: "Controls" });
    await controls.getByRole("combobox", { name: "tone" }).selectOption("danger");
    await controls.getByRole("textbox", { name: "label" }).fill("Delete");
    await expect.poll(() => frame.evaluate(() => document.querySelector("[data-story-tile='0'] button")?.textContent), { timeout: 30_000 }).toBe("Delete");
    await expect.poll(() => tileBackgrounds(frame).then((b) => b[0]), { timeout: 30_000 }).toBe("oklch(0.577 0.245 27.325)");

    // Saving makes the Stories page, and the new story is a fourth tile, selected.
    await controls.getByRole("button", { name: "Save as story…" }).click();
    await controls.getByRole("textbox", { name: "Story name" }).fill("Destructive");
    await controls.getByRole("button", { name: "Save story" }).click();
    frame = await stage(page, 4);
    await expect.poll(() => frame.evaluate(() => document.querySelector("[data-story-tile='3']")?.getAttribute("aria-pressed")), { timeout: 30_000 }).toBe("true");
    const pages = await page.evaluate(() => (window as any).plovikWorkbench.context.session.store.document().pages.map((p: any) => [p.name, p.items.map((i: any) => [i.name ?? "", i.props])]));
    expect(pages).toEqual([["Page 1", [["", {}]]], ["Stories", [["Destructive", { tone: "danger", label: "Delete" }]]]]);

    // A tile chosen with the keyboard selects its values.
    await frame.locator("[data-story-tile='1']").focus();
    await frame.locator("[data-story-tile='1']").press("Enter");
    await expect.poll(() => controls.getByRole("textbox", { name: "label" }).inputValue(), { timeout: 30_000 }).toBe("Press me");

    await page.screenshot({ path: join(tmpdir(), "plovik-workbench.png") });
    await dialog.getByRole("button", { name: "Done" }).click();
    await dialog.waitFor({ state: "detached", timeout: 30_000 });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("draws the Components panel's picture of a component and keeps it by content", { timeout: 240_000 }, async () => {
    const { page, errors } = await open();
    await page.evaluate(() => (window as any).plovikWorkbench.runMenuAction("panel-components"));
    const row = page.locator("[data-component='Button'] [data-picture]");
    await expect.poll(() => row.getAttribute("data-picture"), { timeout: 120_000 }).toBe("drawn");
    const size = await row.locator("img").evaluate(async (img: HTMLImageElement) => {
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    });
    // The button is well inside 160 × 80, so it is drawn at scale 2: a wide picture of even size within 320 × 160.
    expect(size[0] % 2 === 0 && size[1] % 2 === 0 && size[0] > size[1] && size[0] <= 320 && size[1] <= 160 && size[0] > 100).toBe(true);
    expect(await page.evaluate(() => (window as any).plovikWorkbench.componentPictures.size())).toBe(1);
    await page.screenshot({ path: join(tmpdir(), "plovik-component-pictures.png") });
    expect(errors).toEqual([]);
    await page.close();
  });
});

import { resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openStyledAppPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of the properties panel");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openStyledAppPage(browser, bundle, errors);
  await page.waitForFunction(() => document.querySelectorAll("[data-frame-label]").length === 2, undefined, { timeout: 20_000 });
  return { page, errors };
}

const select = (page: Page, ids: string[]) => page.evaluate((selection) => (window as any).plovikEditor.context.ui.setState({ selection }), ids);
const documentNow = (page: Page) =>
  page.evaluate(() => {
    const { session } = (window as any).plovikEditor.context;
    const doc = session.store.document();
    return { item: doc.pages[0].items[0], hero: doc.nodes.get("hr").className.classes, steps: session.history.steps().done.map((s: { label: string }) => s.label) };
  });

describe.skipIf(!haveChromium)("the properties panel in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "../../editor/e2e/editor-entry.tsx"), "plovikInspectorTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-inspector-panel-profile-", { width: 1280, height: 800 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("resizes a frame from its width field and its paper sizes, then adds a class to its root from a suggestion, each one entry", async () => {
    const { page, errors } = await open();
    const aside = page.getByRole("complementary", { name: "Design properties" });
    await aside.getByText("Select a layer to see its properties.").waitFor();

    await select(page, ["i1"]);
    const width = aside.getByRole("textbox", { name: "Frame width" });
    expect(await width.inputValue()).toBe("400");
    await width.fill("+=20");
    await width.press("Enter");
    await expect.poll(async () => (await documentNow(page)).item.width).toBe(420);
    // Outside the host the paper sizes are the page's own menu.
    await aside.getByRole("button", { name: "Frame paper size" }).click();
    await page.getByRole("menuitem", { name: "A5 559 × 794" }).waitFor();
    if (process.env.PLOVIK_E2E_SHOTS) await page.screenshot({ path: resolve(process.env.PLOVIK_E2E_SHOTS, "inspector-frame.png") });
    await page.getByRole("menuitem", { name: "A5 559 × 794" }).click();
    await expect.poll(async () => (await documentNow(page)).item).toMatchObject({ width: 559, height: 794 });

    await select(page, ["hr"]);
    await aside.getByRole("img", { name: "Element <div>" }).waitFor();
    const add = aside.getByRole("textbox", { name: "Add classes" });
    await add.click();
    await add.pressSequentially("hover:rounded-x");
    await aside.getByRole("option", { name: "hover:rounded-xl" }).waitFor({ timeout: 20_000 });
    if (process.env.PLOVIK_E2E_SHOTS) await page.screenshot({ path: resolve(process.env.PLOVIK_E2E_SHOTS, "inspector-panel.png") });
    await aside.getByRole("option", { name: "hover:rounded-xl" }).click();
    await add.press("Enter");
    await expect.poll(async () => (await documentNow(page)).hero).toEqual(["h-full", "bg-white", "p-6", "hover:rounded-xl"]);
    await aside.getByRole("button", { name: "Remove hover:rounded-xl" }).waitFor();
    expect((await documentNow(page)).steps).toEqual(["Resize frame", "Resize frame", "Add classes"]);
    expect(errors).toEqual([]);
  }, 120_000);
});

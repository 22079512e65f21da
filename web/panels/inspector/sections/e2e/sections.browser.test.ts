import { join, resolve } from "node:path";
import { tmpdir } from "node:os";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openStyledAppPage } from "../../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../../test-support/chromium";

warnWithoutChromium("the browser test of the inspector's style sections");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

const classesOf = (page: Page, id: string) =>
  page.evaluate((id) => (window as any).plovikSections.context.session.store.document().nodes.get(id).className.classes as string[], id);
const rendered = (page: Page, id: string, property: string) =>
  page.evaluate(([id, property]) => {
    const el = (window as any).plovikSections.context.surface.elementFor(id) as Element | null;
    return el ? getComputedStyle(el).getPropertyValue(property) : null;
  }, [id, property]);

describe.skipIf(!haveChromium)("the style sections in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "sections-entry.tsx"), "plovikSectionsTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-sections-profile-", { width: 1280, height: 1400 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("shows the card's sections with rendered placeholders, and the alignment grid and effects change what the canvas draws", async () => {
    const errors: string[] = [];
    const page = await openStyledAppPage(browser, bundle, errors);
    await page.waitForFunction(() => document.querySelectorAll("[data-frame-label]").length === 1, undefined, { timeout: 20_000 });
    await page.evaluate(() => (window as any).plovikSections.context.ui.setState({ selection: ["card"] }));
    const aside = page.getByRole("complementary", { name: "Design properties" });
    for (const title of ["Layout", "Size", "Position", "Appearance", "Border", "Effects", "Texture"]) {
      await aside.getByRole("region", { name: title, exact: true }).waitFor({ timeout: 15_000 });
    }
    // The height is not set: its placeholder is the card's rendered height.
    const height = aside.getByRole("textbox", { name: "Height", exact: true });
    await expect.poll(async () => Number(await height.getAttribute("placeholder"))).toBeGreaterThan(0);
    expect(await aside.getByRole("textbox", { name: "Width", exact: true }).inputValue()).toBe("160");

    // Auto gap in a column: a grid button sets only the cross axis, and the canvas lays the card out by it.
    await aside.getByRole("button", { name: "Middle left" }).click();
    await expect.poll(() => classesOf(page, "card")).toContain("items-start");
    await expect.poll(() => rendered(page, "card", "align-items")).toBe("flex-start");
    expect(await classesOf(page, "card")).toContain("justify-between");

    // Hiding the layer blur takes it off the canvas and keeps it in the hidden effects.
    const blur = aside.getByRole("group", { name: "Layer blur" });
    await blur.getByRole("button", { name: "Hide effect" }).click();
    await expect.poll(() => rendered(page, "card", "filter")).toBe("none");
    await expect.poll(() =>
      page.evaluate(() => (window as any).plovikSections.context.session.store.document().nodes.get("card").attrs),
    ).toEqual([{ name: "data-hidden-effects", value: { kind: "literal", value: "blur-sm" } }]);

    await aside.screenshot({ path: join(tmpdir(), "plovik-style-sections.png") });
    expect(errors).toEqual([]);
  }, 60_000);
});

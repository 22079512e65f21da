import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openStyledAppPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of vector properties, icons and quick insert");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

/** The Badge frame (320 × 240) shown at scale 1 with its corner at host point (300, 100). */
async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openStyledAppPage(browser, bundle, errors);
  await page.waitForFunction(() => {
    const e = (window as any).plovikIcons;
    return e && !e.context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 1;
  }, undefined, { timeout: 20_000 });
  await page.evaluate(() => (window as any).plovikIcons.context.ui.setState({ viewport: { x: 300, y: 100, scale: 1 }, sidebarHidden: true }));
  return { page, errors };
}

const documentState = (page: Page) => page.evaluate(() => {
  const c = (window as any).plovikIcons.context;
  const doc = c.session.store.document();
  const attr = (id: string, name: string) => doc.nodes.get(id)?.attrs.find((a: any) => a.name === name)?.value.value;
  return {
    dashes: attr("line", "strokeDasharray"),
    frameChildren: doc.nodes.get("br").childIds.map((id: string) => [doc.nodes.get(id).tag, attr(id, "data-name")]),
    items: doc.pages[0].items.map((it: any) => [it.component, it.x, it.y, it.width, it.height]),
    steps: c.session.history.steps().done.map((s: { label: string }) => s.label),
  };
});

describe.skipIf(!haveChromium)("vector properties, the Icons panel and quick insert in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "icons-entry.tsx"), "plovikIconsTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-icons-profile-", { width: 1280, height: 800 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("edits a path's dashes in its vector sections, adds an icon from the panel and another by quick insert", async () => {
    const { page, errors } = await open();
    await page.evaluate(() => (window as any).plovikIcons.context.ui.setState({ selection: ["line"] }));
    const aside = page.getByRole("complementary", { name: "Design properties" });
    const stroke = aside.getByRole("region", { name: "Stroke" });
    await stroke.waitFor();
    expect(await aside.locator("[data-inspector] section[aria-label]").evaluateAll((regions) => regions.map((r) => r.getAttribute("aria-label")))).toEqual([
      "Position and size", "Fill", "Stroke", "Appearance",
    ]);
    expect(await aside.getByRole("textbox", { name: "Width", exact: true }).inputValue()).toBe("20");
    const dashes = stroke.getByRole("textbox", { name: "Dashes" });
    await dashes.fill("4 2");
    await dashes.press("Enter");
    await expect.poll(async () => (await documentState(page)).dashes).toBe("4 2");
    // 20 units of 4 on and 2 off: dashes at 0, 6, 12 and 18.
    await expect.poll(() => page.evaluate(() => (window as any).plovikIcons.dashRuns())).toBe(4);
    await page.screenshot({ path: join(tmpdir(), "plovik-vector-sections.png") });

    await page.evaluate(() => (window as any).plovikIcons.context.ui.setState({ selection: ["i1"] }));
    await page.getByRole("toolbar", { name: "Tools" }).getByRole("button", { name: "Icons" }).click();
    const panel = page.getByRole("complementary", { name: "Icons" });
    await panel.getByRole("searchbox", { name: "Search icons" }).fill("arrow right");
    const first = panel.getByRole("button", { name: /^Add .* icon$/ }).first();
    expect(await first.getAttribute("aria-label")).toBe("Add arrow-right icon");
    await first.click();
    await expect.poll(async () => (await documentState(page)).frameChildren).toEqual([["svg", "Logo"], ["svg", "arrow-right"]]);
    await page.waitForFunction(() => {
      const svg = document.querySelector("iframe")?.contentDocument?.querySelector('svg[data-name="arrow-right"]');
      const box = svg?.getBoundingClientRect();
      return box && box.width === 24 && box.height === 24;
    }, undefined, { timeout: 10_000 });
    await page.screenshot({ path: join(tmpdir(), "plovik-icons-panel.png") });

    // Quick insert where the pointer is, on empty canvas right of the frame.
    await page.keyboard.press("Escape");
    await page.mouse.move(800, 500);
    await page.mouse.click(800, 500);
    await page.keyboard.press("Slash");
    const dialog = page.getByRole("dialog", { name: "Quick insert" });
    await dialog.waitFor();
    await page.keyboard.type("house");
    await expect.poll(() => dialog.getByRole("option").first().textContent()).toContain("house");
    await page.screenshot({ path: join(tmpdir(), "plovik-quick-insert.png") });
    await page.keyboard.press("Enter");
    await dialog.waitFor({ state: "detached" });
    const after = await documentState(page);
    expect(after.items).toEqual([["Badge", 0, 0, 320, 240], ["Icon", 500, 400, 24, 24]]);
    expect(after.steps).toEqual(["Change dashes", "Add arrow-right icon", "Add house icon"]);
    expect(errors).toEqual([]);
  }, 90_000);
});

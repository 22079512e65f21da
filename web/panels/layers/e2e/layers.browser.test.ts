import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openStyledAppPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of the Layers panel");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openStyledAppPage(browser, bundle, errors);
  await page.waitForFunction(() => !!(window as any).plovikLayers, undefined, { timeout: 20_000 });
  return { page, errors };
}

const state = (page: Page) => page.evaluate(() => {
  const c = (window as any).plovikLayers.context;
  const doc = c.session.store.document();
  const name = (id: string) => doc.nodes.get(id)?.attrs.find((a: any) => a.name === "data-name")?.value.value ?? doc.nodes.get(id)?.tag;
  return {
    cards: doc.nodes.get("cards").childIds.map(name),
    rootChildren: doc.nodes.get("root").childIds,
    steps: c.session.history.steps().done.map((s: { label: string }) => s.label),
    selection: c.ui.getState().selection,
    component: doc.pages[0].items[0].component,
  };
});

describe.skipIf(!haveChromium)("the Layers panel in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "layers-entry.tsx"), "plovikLayersTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-layers-profile-", { width: 1280, height: 800 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("reorders by dragging, renames a layer and a frame, and locks the selection", async () => {
    const { page, errors } = await open();
    const tree = page.getByRole("tree", { name: "Layers" });
    const row = (name: string) => tree.getByRole("treeitem", { name, exact: true });
    // Only the first page is open at first; opening the frame shows its layers.
    await row("Page Canvas").waitFor();
    await row("Frame Landing").getByRole("button", { name: "Expand" }).click();
    await row("Frame Cards").getByRole("button", { name: "Expand" }).click();
    await row("Frame Card C").waitFor();

    // Card C onto the upper half of Card A: before it.
    await row("Frame Card C").dragTo(row("Frame Card A"), { targetPosition: { x: 60, y: 4 } });
    await expect.poll(async () => (await state(page)).cards).toEqual(["Card C", "Card A", "Card B"]);
    expect((await state(page)).steps).toEqual(["Reorder"]);
    expect((await state(page)).selection).toEqual(["c"]);
    // The heading onto the middle of the Cards row, a container: inside, as its last child.
    await row("Text Welcome").dragTo(row("Frame Cards"), { targetPosition: { x: 60, y: 14 } });
    await expect.poll(async () => (await state(page)).rootChildren).toEqual(["cards"]);
    expect((await state(page)).cards).toEqual(["Card C", "Card A", "Card B", "h1"]);

    // Rename by double-clicking the label; Escape first keeps the name.
    await row("Frame Card B").getByText("Card B").dblclick();
    const field = tree.getByRole("textbox", { name: "Layer name" });
    await field.fill("Nope");
    await field.press("Escape");
    await row("Frame Card B").waitFor();
    await row("Frame Card B").getByText("Card B").dblclick();
    await field.fill("Pricing card");
    await field.press("Enter");
    await row("Frame Pricing card").waitFor();
    expect((await state(page)).cards).toEqual(["Card C", "Card A", "Pricing card", "h1"]);

    // A frame's name becomes a component name, and the panel says so.
    await row("Frame Landing").getByText("Landing").dblclick();
    await field.fill("home page");
    await field.press("Enter");
    await row("Frame HomePage").waitFor();
    await page.getByText("Renamed to HomePage: a frame's name is a component name.").waitFor();
    expect((await state(page)).component).toBe("HomePage");

    // Two selected rows, one toggle: both lock, and the toggle stays shown.
    await row("Frame Card C").click();
    await row("Frame Card A").click({ modifiers: ["Shift"] });
    expect((await state(page)).selection).toEqual(["c", "a"]);
    await row("Frame Card A").hover();
    await row("Frame Card A").getByRole("button", { name: "Lock layer" }).click();
    await row("Frame Card C, locked").waitFor();
    await row("Frame Card A, locked").waitFor();
    expect((await state(page)).steps).toEqual(["Reorder", "Reorder", "Rename", "Rename", "Lock or unlock"]);

    await page.screenshot({ path: join(tmpdir(), "plovik-layers-panel.png"), clip: { x: 0, y: 0, width: 320, height: 420 } });
    expect(errors).toEqual([]);
  }, 90_000);

  it("filters and searches, keeping the ancestors of what matches", async () => {
    const { page } = await open();
    const tree = page.getByRole("tree", { name: "Layers" });
    await page.getByRole("searchbox", { name: "Search layers" }).fill("card b");
    await expect.poll(() => tree.getByRole("treeitem").evaluateAll((rows) => rows.map((r) => r.getAttribute("aria-label")))).toEqual([
      "Page Canvas", "Frame Landing", "Frame Cards", "Frame Card B",
    ]);
    await page.getByRole("searchbox", { name: "Search layers" }).fill("zzz");
    await page.getByText("No layers match.").waitFor();
    await page.getByRole("searchbox", { name: "Search layers" }).press("Escape");
    expect(await page.getByRole("searchbox", { name: "Search layers" }).inputValue()).toBe("");
    await page.getByRole("button", { name: "Filter layers" }).click();
    await page.getByRole("menuitem", { name: "Text" }).click();
    await page.getByText("Showing text only").waitFor();
    await expect.poll(() => tree.getByRole("treeitem").evaluateAll((rows) => rows.map((r) => r.getAttribute("aria-label")))).toEqual([
      "Page Canvas", "Frame Landing", "Text Welcome",
    ]);
    await page.getByRole("button", { name: "Filter layers: Text" }).waitFor();
  }, 60_000);

  it("moves through rows with the arrow keys and by typing", async () => {
    const { page } = await open();
    const tree = page.getByRole("tree", { name: "Layers" });
    const selection = () => page.evaluate(() => (window as any).plovikLayers.context.ui.getState().selection);
    await tree.getByRole("treeitem", { name: "Page Canvas", exact: true }).click();
    await tree.press("ArrowDown");
    await expect.poll(selection).toEqual(["f1"]);
    await tree.press("ArrowRight");
    await tree.getByRole("treeitem", { name: "Text Welcome", exact: true }).waitFor();
    await tree.press("ArrowDown");
    await expect.poll(selection).toEqual(["title"]);
    expect(await tree.getAttribute("aria-activedescendant")).toBe(await tree.getByRole("treeitem", { name: "Text Welcome", exact: true }).getAttribute("id"));
    await tree.press("c");
    await expect.poll(selection).toEqual(["cards"]);
    await tree.press("ArrowLeft");
    await expect.poll(selection).toEqual(["f1"]);
    await tree.press("ArrowLeft");
    await expect.poll(() => tree.getByRole("treeitem").count()).toBe(2);
    // The tree's keys stay in the tree: the canvas moved nothing.
    expect((await state(page)).rootChildren).toEqual(["title", "cards"]);
    expect(await page.evaluate(() => (window as any).plovikLayers.context.session.history.steps().done.length)).toBe(0);
  }, 60_000);
});

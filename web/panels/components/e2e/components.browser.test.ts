import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openStyledAppPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of the Components panel");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

describe.skipIf(!haveChromium)("the Components panel in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "components-entry.tsx"), "plovikComponentsTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-components-profile-", { width: 1280, height: 860 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("adds the shadcn/ui kit as one step, inserts its components into the screen, and the screen turns dark with them", { timeout: 240_000 }, async () => {
    const errors: string[] = [];
    const page = await openStyledAppPage(browser, bundle, errors);
    await page.waitForFunction(() => {
      const e = (window as any).plovikComponents;
      return e && !e.context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 1;
    }, undefined, { timeout: 60_000 });
    const state = () => page.evaluate(() => {
      const c = (window as any).plovikComponents.context;
      return { steps: c.session.history.steps().done.map((s: { label: string }) => s.label) as string[], selection: c.ui.getState().selection as string[] };
    });
    const painted = () => page.evaluate(() => (window as any).plovikComponents.painted(["button", "h3"]));

    await page.getByRole("toolbar", { name: "Tools" }).getByRole("button", { name: "Components" }).click();
    const panel = page.getByRole("complementary", { name: "Components" });
    await panel.getByText("No components yet. Select a layer and make it a component.").waitFor();
    // The screen's centre is the canvas's centre, so inserted components go into its root.
    await page.evaluate(() => {
      const c = (window as any).plovikComponents.context;
      const { width, height } = c.surface.hostSize;
      c.ui.setState({ viewport: { x: Math.round(width / 2 - 240), y: Math.round(height / 2 - 210), scale: 1 } });
    });

    await panel.getByRole("button", { name: "shadcn/ui" }).click();
    await expect.poll(() => page.evaluate(() => (window as any).plovikComponents.notices), { timeout: 120_000 }).toEqual(["Added the shadcn/ui kit: 11 components"]);
    expect((await state()).steps).toEqual(["Add shadcn/ui kit"]);
    for (const name of ["Button", "Card", "Switch", "Tabs", "Tooltip"]) await panel.locator(`[data-component="${name}"]`).waitFor();
    // Pictures of the kit's components are drawn for the list.
    await expect.poll(() => panel.locator('[data-component="Button"] [data-picture]').getAttribute("data-picture"), { timeout: 60_000 }).toBe("drawn");
    // The picture shows the button as it settles, in the kit's primary colour (its transition class does not catch it part-way).
    const pictureFill = await page.evaluate(async () => {
      const img = document.querySelector('[data-component="Button"] [data-picture] img') as HTMLImageElement;
      await img.decode();
      const canvas = document.createElement("canvas");
      canvas.width = img.naturalWidth;
      canvas.height = img.naturalHeight;
      const g = canvas.getContext("2d")!;
      g.drawImage(img, 0, 0);
      return [...g.getImageData(Math.round(canvas.width * 0.08), Math.round(canvas.height / 2), 1, 1).data];
    });
    expect(pictureFill).toEqual([23, 23, 23, 255]);

    await panel.getByRole("button", { name: "Insert Card" }).click();
    await panel.getByRole("button", { name: "Insert Button" }).click();
    const after = await state();
    expect(after.steps).toEqual(["Add shadcn/ui kit", "Insert Card", "Insert Button"]);
    const inserted = await page.evaluate(() => {
      const doc = (window as any).plovikComponents.context.session.store.document();
      return doc.nodes.get("r").childIds.map((id: string) => { const n = doc.nodes.get(id); return n.kind === "instance" ? n.of : n.tag; });
    });
    expect(inserted.sort()).toEqual(["Button", "Card", "h1"]);

    // The screen moves beside the panel for a person to look at.
    const show = () => page.evaluate(() => (window as any).plovikComponents.context.ui.setState({ viewport: { x: 615, y: 60, scale: 0.85 } }));
    await show();
    // Light: the kit's white background and its near-black primary button.
    await expect.poll(painted, { timeout: 60_000 }).toMatchObject({ root: { background: "rgb(255, 255, 255)", colour: "rgb(10, 10, 10)" }, button: { background: "rgb(23, 23, 23)", colour: "rgb(250, 250, 250)" } });
    await page.screenshot({ path: join(tmpdir(), "plovik-components-kit-light.png") });

    // The screen's data-theme is set to dark in the inspector.
    await page.evaluate(() => (window as any).plovikComponents.context.ui.setState({ selection: ["i1"] }));
    const aside = page.getByRole("complementary", { name: "Design properties" });
    await aside.getByRole("combobox", { name: "data-theme" }).selectOption("dark");
    expect((await state()).steps).toHaveLength(4);
    expect(await page.evaluate(() => (window as any).plovikComponents.context.session.store.document().pages[0].items[0].modes)).toEqual({ theme: "dark" });
    await expect.poll(painted, { timeout: 60_000 }).toMatchObject({
      root: { background: "rgb(10, 10, 10)", colour: "rgb(250, 250, 250)" },
      button: { background: "rgb(229, 229, 229)", colour: "rgb(23, 23, 23)" },
      h3: { colour: "rgb(250, 250, 250)" },
    });
    await page.evaluate(() => (window as any).plovikComponents.context.ui.setState({ selection: [] }));
    await show();
    await page.screenshot({ path: join(tmpdir(), "plovik-components-kit-dark.png") });

    // The same kit again changes nothing and says so.
    await panel.getByRole("button", { name: "shadcn/ui" }).click();
    await expect.poll(() => page.evaluate(() => (window as any).plovikComponents.notices.at(-1)), { timeout: 60_000 }).toBe("The design has the shadcn/ui kit already");
    expect((await state()).steps).toHaveLength(4);
    expect(errors).toEqual([]);
    await page.close();
  });
});

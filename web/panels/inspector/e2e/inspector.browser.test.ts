import { resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openStyledAppPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of the properties inspector");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

// One frame whose root holds a small flex box with a text: no fill, no shadow, padding 8.
async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openStyledAppPage(browser, bundle, errors);
  await page.evaluate(() => {
    const T = (window as any).plovikInspector;
    const k = (classes: string[]) => ({ classes, parts: [] });
    const doc = T.makeDoc(
      [T.comp("Card", "r")],
      [
        { ...T.el("r", "Card", null, ["box"]), className: k(["flex", "flex-col", "p-6", "bg-white", "h-full"]) },
        { ...T.el("box", "Card", "r", ["bt"]), className: k(["flex", "flex-col", "p-2", "w-40", "h-24"]) },
        T.text("bt", "Card", "box", "Hello"),
      ],
      [T.page("p1", [T.item("i1", "Card", 0, 0, { width: 360, height: 240 })])],
    );
    const ctx = T.showEditor(doc, document.getElementById("app"));
    ctx.ui.setState({ viewport: { x: 300, y: 80, scale: 1 } });
    (window as any).ctx = ctx;
  });
  await page.waitForFunction(() => {
    const ctx = (window as any).ctx;
    return !ctx.surface.covered.getState() && ctx.surface.styles.engineNow() && ctx.surface.elementFor("box");
  }, undefined, { timeout: 120_000 });
  return { page, errors };
}

// Keyless edits within half a second merge into one entry; each step here starts its own.
const seal = (page: Page) => page.evaluate(() => (window as any).ctx.session.history.seal());
const entries = (page: Page) => page.evaluate(() => (window as any).ctx.session.history.steps().done.map((s: { label: string }) => s.label));
const classes = (page: Page) => page.evaluate(() => (window as any).ctx.session.store.document().nodes.get("box").className.classes as string[]);
const rendered = (page: Page, property: string) =>
  page.evaluate((p) => {
    const el = (window as any).ctx.surface.elementFor("box") as HTMLElement;
    return el.ownerDocument.defaultView!.getComputedStyle(el).getPropertyValue(p);
  }, property);

describe.skipIf(!haveChromium)("the properties inspector in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "inspector-entry.tsx"), "plovikInspectorTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-inspector-profile-", { width: 1280, height: 900 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("takes typed values, makes a Shift scrub one entry, and adds a fill and a shadow that the canvas paints", async () => {
    const { page, errors } = await open();
    const aside = page.getByRole("complementary", { name: "Design properties" });
    await page.evaluate(() => (window as any).ctx.ui.setState({ selection: ["box"] }));
    const horizontal = aside.getByRole("textbox", { name: "Horizontal padding" });
    await horizontal.waitFor({ timeout: 30_000 });
    expect(await horizontal.inputValue()).toBe("8");

    // A length with a unit, then a relative edit, each one "Change style" that the canvas shows.
    await horizontal.fill("10mm");
    await horizontal.press("Enter");
    await expect.poll(() => rendered(page, "padding-left")).toBe("37.8px");
    expect(await rendered(page, "padding-right")).toBe("37.8px");
    expect(await rendered(page, "padding-top")).toBe("8px");
    await seal(page);
    await horizontal.fill("+=8");
    await horizontal.press("Enter");
    await expect.poll(() => rendered(page, "padding-left")).toBe("45.8px");
    expect(await entries(page)).toEqual(["Change style", "Change style"]);
    // Text that is no value is never run and changes nothing: the field shows the value again.
    await horizontal.fill("alert(1)");
    await horizontal.press("Enter");
    await horizontal.blur();
    await expect.poll(() => horizontal.inputValue()).toBe("45.8");
    expect(await entries(page)).toHaveLength(2);

    // Shift-scrubbing the vertical padding's label by 20 px: ten steps of ten, one entry.
    await seal(page);
    const label = aside.locator('[title="Vertical padding"]');
    const box = (await label.boundingBox())!;
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.mouse.move(at.x, at.y);
    await page.keyboard.down("Shift");
    await page.mouse.down();
    for (let dx = 2; dx <= 20; dx += 2) await page.mouse.move(at.x + dx, at.y);
    await page.mouse.up();
    await page.keyboard.up("Shift");
    await expect.poll(() => rendered(page, "padding-top")).toBe("108px");
    expect(await rendered(page, "padding-bottom")).toBe("108px");
    expect(await aside.getByRole("textbox", { name: "Vertical padding" }).inputValue()).toBe("108");
    expect(await entries(page)).toEqual(["Change style", "Change style", "Change style"]);
    await page.evaluate(() => (window as any).ctx.session.history.undo());
    await expect.poll(() => rendered(page, "padding-top")).toBe("8px");
    await page.evaluate(() => (window as any).ctx.session.history.redo());
    await expect.poll(() => rendered(page, "padding-top")).toBe("108px");

    // A fill: one "Change fill" whose class the canvas paints.
    expect(await rendered(page, "background-color")).toBe("rgba(0, 0, 0, 0)");
    await seal(page);
    await aside.getByRole("button", { name: "Add fill", exact: true }).click();
    await expect.poll(() => rendered(page, "background-color")).not.toBe("rgba(0, 0, 0, 0)");
    expect((await classes(page)).some((c) => c.startsWith("bg-"))).toBe(true);
    expect((await entries(page)).at(-1)).toBe("Change fill");
    await aside.getByRole("button", { name: "Fill colour" }).waitFor();

    // A drop shadow from the empty Effects section: one "Change effects" the canvas paints.
    expect(await rendered(page, "box-shadow")).toBe("none");
    await seal(page);
    await aside.getByRole("button", { name: "Add effects", exact: true }).click();
    await expect.poll(() => rendered(page, "box-shadow")).not.toBe("none");
    await aside.getByRole("button", { name: "Add effect", exact: true }).waitFor();
    expect((await entries(page)).at(-1)).toBe("Change effects");
    expect(await entries(page)).toHaveLength(5);

    await page.mouse.move(10, 10);
    const shot = resolve(process.env.PLOVIK_E2E_SHOTS ?? "/tmp", "inspector-panel.png");
    await aside.screenshot({ path: shot });
    expect(errors).toEqual([]);
  }, 240_000);
});
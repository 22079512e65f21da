import { resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of the editor's keys");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let script = "";

const HTML = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0;background:#2c2c2c">
<div id="app" style="position:absolute;left:0;top:0;width:900px;height:600px;background:#1e1e1e"></div>
<input id="field" style="position:absolute;left:10px;top:620px" value="">
<script src="/keys.js"></script></body></html>`;

async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openTestPage(browser, HTML, { "/keys.js": script }, errors);
  await page.evaluate(async () => {
    const context = (window as any).plovikEditorKeys.show(document.getElementById("app"));
    context.ui.setState({ viewport: { x: 20, y: 60, scale: 1 } });
    Object.assign(window, { context });
    await new Promise<void>((r) => {
      const check = () => (!context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 3 && context.surface.styles.engineNow() ? r() : requestAnimationFrame(check));
      check();
    });
  });
  return { page, errors };
}

const ui = (page: Page) => page.evaluate(() => {
  const s = (window as any).context.ui.getState();
  return { tool: s.tool as string, selection: s.selection as string[] };
});
/** The computed opacity of a layer as the canvas draws it, once the change is painted. */
const opacityOf = (page: Page, id: string) =>
  page.evaluate((layer) => new Promise<string>((r) => requestAnimationFrame(() => requestAnimationFrame(() => {
    const element = (window as any).context.surface.elementFor(layer) as Element;
    r(element.ownerDocument.defaultView!.getComputedStyle(element).opacity);
  }))), id);

describe.skipIf(!haveChromium)("the editor's keys in headless Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "keys-entry.tsx"), "plovikEditorKeysTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-editor-keys-profile-", { width: 900, height: 660 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("A chooses the frame tool and Shift+A does not; in a text field A types; Escape goes back to the select tool", async () => {
    const { page, errors } = await open();
    await page.keyboard.press("Shift+KeyA");
    expect((await ui(page)).tool).toBe("select");
    await page.keyboard.press("KeyA");
    expect((await ui(page)).tool).toBe("frame");
    if (process.env.PLOVIK_E2E_SHOTS) await page.screenshot({ path: resolve(process.env.PLOVIK_E2E_SHOTS, "editor-keys-frame-tool.png") });
    await page.keyboard.press("Escape");
    expect((await ui(page)).tool).toBe("select");
    await page.click("#field");
    await page.keyboard.type("af");
    expect([await page.inputValue("#field"), (await ui(page)).tool]).toEqual(["af", "select"]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("5 gives the selection 50 % and 0 gives it 100 %, each one history step", async () => {
    const { page, errors } = await open();
    await page.evaluate(() => (window as any).context.ui.setState({ selection: ["r2-box"] }));
    await page.keyboard.press("Digit5");
    expect(await opacityOf(page, "r2-box")).toBe("0.5");
    await page.keyboard.press("Digit0");
    expect(await opacityOf(page, "r2-box")).toBe("1");
    const labels = await page.evaluate(() => (window as any).context.session.history.steps().done.map((s: { label: string }) => s.label));
    expect(labels.every((l: string) => l === "Change opacity")).toBe(true);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("one N moves one frame on although the menu shortcut and the canvas key both bind it; Shift+N moves back", async () => {
    const { page, errors } = await open();
    await page.keyboard.press("KeyN");
    expect((await ui(page)).selection).toEqual(["f1"]);
    await page.keyboard.press("KeyN");
    expect((await ui(page)).selection).toEqual(["f2"]);
    if (process.env.PLOVIK_E2E_SHOTS) await page.screenshot({ path: resolve(process.env.PLOVIK_E2E_SHOTS, "editor-keys-next-frame.png") });
    await page.keyboard.press("Shift+KeyN");
    expect((await ui(page)).selection).toEqual(["f1"]);
    // ] reaches "Bring to front" only through the menu shortcut: that route is live.
    await page.keyboard.press("BracketRight");
    const order = await page.evaluate(() => (window as any).context.session.store.document().pages[0].items.map((it: { id: string }) => it.id));
    expect(order).toEqual(["f2", "f3", "f1"]);
    expect(errors).toEqual([]);
    await page.close();
  });
});

import { resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of align and distribute");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const html = `<!doctype html><html><head><meta charset="utf-8"><style>${bundle.css}</style></head>
<body style="margin:0"><div id="app" style="position:fixed;inset:0"></div><script src="/align.js"></script></body></html>`;
  const page = await openTestPage(browser, html, { "/align.js": bundle.script }, errors);
  await page.waitForFunction(() => {
    const t = (window as any).plovikAlign;
    return t && !t.context.surface.covered.getState() && t.context.surface.styles.engineNow() && t.context.surface.hostBoxOf("c");
  }, undefined, { timeout: 20_000 });
  return { page, errors };
}

/** Runs an action on a selection and gives the layers' boxes in the frame, the step labels and the last notice. */
const run = (page: Page, selection: string[], action: string, arg: string) =>
  page.evaluate(async ({ selection, action, arg }) => {
    const t = (window as any).plovikAlign;
    t.context.ui.setState({ selection });
    const done = t[action](t.context, arg);
    await new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));
    const frame = t.context.surface.hostBoxOf("f1");
    const box = (id: string) => {
      const b = t.context.surface.hostBoxOf(id);
      return [b.x - frame.x, b.y - frame.y];
    };
    const classes = (id: string) => t.context.session.store.document().nodes.get(id).className.classes;
    return { done, a: box("a"), b: box("b"), c: box("c"), r1: box("r1"), cClasses: classes("c"), steps: t.context.session.history.steps().done.map((s: any) => s.label) };
  }, { selection, action, arg });

describe.skipIf(!haveChromium)("align and distribute in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "align-entry.tsx"), "plovikAlignTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-align-profile-", { width: 900, height: 700 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("absolute layers move by their insets, keeping the side they use; layout children say why they stay", async () => {
    const { page, errors } = await open();
    const left = await run(page, ["a", "b", "c"], "alignSelection", "left");
    expect(left.done).toBe(true);
    expect([left.a[0], left.b[0], left.c[0]]).toEqual([10, 10, 10]);
    // c was placed from the right, so its right inset is what changes.
    expect(left.cClasses).toContain("right-[350px]");
    expect(left.cClasses.some((c: string) => c.startsWith("left-"))).toBe(false);

    const spread = await run(page, ["a", "b", "c"], "distributeSelection", "y");
    expect([spread.a[1], spread.b[1], spread.c[1]]).toEqual([20, 85, 150]);
    expect(spread.steps).toEqual(["Align", "Distribute"]);

    const row = await run(page, ["r1", "r2"], "alignSelection", "top");
    expect(row.done).toBe(false);
    await page.evaluate(() => (window as any).plovikAlign.toastStore.setState({ toasts: [] }));
    const row2 = await run(page, ["r1"], "alignSelection", "right");
    expect(row2.done).toBe(false);
    expect(row2.steps).toEqual(["Align", "Distribute"]);
    const notices = await page.evaluate(() => (window as any).plovikAlign.toastStore.getState().toasts.map((t: any) => t.title));
    expect(notices).toEqual(["Only frames and absolute layers move. Auto layout places the other layers."]);
    expect(errors).toEqual([]);
  }, 60_000);
});

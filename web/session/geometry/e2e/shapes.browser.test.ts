import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";
import { pathArea } from "../area.test-support";

warnWithoutChromium("the browser test of the shape operations");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let script = "";

const HTML = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0;background:#2c2c2c">
<div id="app" style="position:absolute;left:0;top:0;width:600px;height:400px;background:#1e1e1e"></div>
<script src="/shapes.js"></script></body></html>`;

/**
 * Frame Hero (200 × 120 at 0, 0, shown at scale 2): a white relative root holding a red `rounded-full` square of
 * 80 at (20, 20) and an `svg` of 80 at (60, 20) with a blue circle filling it.
 */
async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openTestPage(browser, HTML, { "/shapes.js": script }, errors);
  await page.evaluate(async () => {
    const T = (window as any).plovikShapes;
    const styled = (node: any, classes: string[], attrs: Record<string, unknown> = {}) => ({
      ...node, className: { classes, parts: [] }, attrs: Object.entries(attrs).map(([name, value]) => ({ name, value: { kind: "literal", value } })),
    });
    const nodes = [
      styled(T.el("hr", "Hero", null, ["dot", "s"]), ["h-full", "bg-white", "relative"]),
      styled(T.el("dot", "Hero", "hr"), ["absolute", "left-[20px]", "top-[20px]", "size-20", "rounded-full", "bg-red-500"]),
      styled(T.el("s", "Hero", "hr", ["c"], "svg"), ["absolute", "left-[60px]", "top-[20px]", "size-20"], { viewBox: "0 0 80 80" }),
      styled(T.el("c", "Hero", "s", [], "circle"), [], { cx: 40, cy: 40, r: 40, fill: "blue" }),
    ];
    const doc = T.makeDoc([T.comp("Hero", "hr")], nodes, [T.page("p1", [T.item("i1", "Hero", 0, 0, { width: 200, height: 120 })])]);
    const context = T.showEditor(doc, document.getElementById("app"));
    context.ui.setState({ viewport: { x: 50, y: 50, scale: 2 } });
    Object.assign(window, { context, T });
    await new Promise<void>((r) => {
      const check = () => (!context.surface.covered.getState() && context.surface.elementFor("s") && context.surface.styles.engineNow() ? r() : requestAnimationFrame(check));
      check();
    });
  });
  return { page, errors };
}

describe.skipIf(!haveChromium)("shape operations in headless Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "shapes-entry.tsx"), "plovikShapesTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-shapes-profile-", { width: 600, height: 400 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("unites a rounded-full div and a circle vector into one vector coloured with the div's background", async () => {
    const { page, errors } = await open();
    const result = await page.evaluate(async () => {
      const c = (window as any).context;
      c.ui.setState({ selection: ["s", "dot"] });
      const ran = (window as any).T.runMenuAction("selection.booleanUnion");
      // The operations load on first use: wait (bounded) for the entry.
      const start = performance.now();
      while (c.session.history.steps().done.length === 0 && performance.now() - start < 20_000) await new Promise((r) => setTimeout(r, 20));
      const doc = c.session.store.document();
      const root = doc.nodes.get("hr");
      const svg = doc.nodes.get(root.childIds[0]);
      const path = doc.nodes.get(svg.childIds[0]);
      const attr = (n: any, name: string) => n.attrs.find((a: any) => a.name === name)?.value.value;
      await new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => r())));
      const drawn = c.surface.elementFor(svg.id)?.getBoundingClientRect();
      return {
        ran, children: root.childIds.length, name: attr(svg, "data-name"), viewBox: attr(svg, "viewBox"), classes: svg.className.classes,
        d: attr(path, "d"), fill: attr(path, "fill"), steps: c.session.history.steps().done.map((s: any) => s.label),
        selection: c.ui.getState().selection, selectedIsNew: c.ui.getState().selection[0] === svg.id,
        drawn: drawn ? [drawn.x, drawn.y, drawn.width, drawn.height] : null,
      };
    });
    await page.screenshot({ path: join(tmpdir(), "plovik-shapes-union.png") });
    expect(result.ran).toBe(true);
    expect(result.children).toBe(1);
    expect(result.name).toBe("Union");
    expect(result.viewBox).toBe("0 0 120 80");
    expect(result.classes).toEqual(expect.arrayContaining(["overflow-visible", "absolute"]));
    // The div's computed background, whatever colour syntax the browser gives it.
    expect(result.fill).toMatch(/^(rgb|oklch|oklab|lab|color)\(/);
    // Two circles of radius 40 whose centres are 40 apart, less their lens: the corner radius was held to 40.
    const lens = 3200 * Math.acos(0.5) - 20 * Math.sqrt(4800);
    expect(pathArea(result.d)).toBeCloseTo(2 * Math.PI * 1600 - lens, -1);
    expect(result.steps).toEqual(["Union"]);
    expect(result.selectedIsNew).toBe(true);
    // Placed where the two were: 20 units in, at scale 2 from the viewport's (50, 50).
    expect(result.drawn).toEqual([90, 90, 240, 160]);
    expect(errors).toEqual([]);
    await page.close();
  });
});

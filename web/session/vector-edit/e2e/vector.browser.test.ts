import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser tests of vector editing");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let script = "";

const HTML = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0;background:#2c2c2c">
<div id="app" style="position:absolute;left:20px;top:20px;width:900px;height:600px;background:#1e1e1e"></div>
<script src="/vector.js"></script></body></html>`;

/**
 * Hero (300 × 200 at 0, 0) holds an absolutely placed svg at (40, 40), 100 × 100 with the view 0 0 100 100 and one
 * triangle path; Row (300 × 120 at 0, 260) is a padded flex row of two boxes. Shown at scale 1 with the viewport at
 * (40, 60) in an app at (20, 20), and Thin (40 × 200 at 400, 260) is a padded flex column too narrow for spacing handles: design point (x, y) is page point (60 + x, 80 + y).
 */
async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openTestPage(browser, HTML, { "/vector.js": script }, errors);
  await page.evaluate(async () => {
    const T = (window as any).plovikVector;
    const styled = (node: any, classes: string[], attrs: Record<string, string> = {}) => ({
      ...node, className: { classes, parts: [] }, attrs: Object.entries(attrs).map(([name, value]) => ({ name, value: { kind: "literal", value } })),
    });
    const nodes = [
      styled(T.el("hr", "Hero", null, ["sv"]), ["h-full", "bg-white", "relative"]),
      styled(T.el("sv", "Hero", "hr", ["pa"], "svg"), ["absolute", "left-[40px]", "top-[40px]", "w-[100px]", "h-[100px]", "overflow-visible"], { viewBox: "0 0 100 100" }),
      styled(T.el("pa", "Hero", "sv", [], "path"), [], { d: "M10 10 L90 10 L90 90 Z", fill: "#ff6600" }),
      styled(T.el("rw", "Row", null, ["r1", "r2"]), ["h-full", "bg-white", "flex", "flex-row", "pt-4", "pb-4", "pl-6", "pr-6", "gap-3"]),
      styled(T.el("r1", "Row", "rw"), ["w-20", "bg-red-300"]),
      styled(T.el("r2", "Row", "rw"), ["w-20", "bg-blue-300"]),
      styled(T.el("th", "Thin", null), ["h-full", "bg-white", "flex", "flex-col", "p-4"]),
    ];
    const doc = T.makeDoc([T.comp("Hero", "hr"), T.comp("Row", "rw"), T.comp("Thin", "th")], nodes, [T.page("p1", [
      T.item("i1", "Hero", 0, 0, { width: 300, height: 200 }), T.item("i2", "Row", 0, 260, { width: 300, height: 120 }),
      T.item("i3", "Thin", 400, 260, { width: 40, height: 200 }),
    ])]);
    const context = T.showEditor(doc, document.getElementById("app"));
    context.ui.setState({ viewport: { x: 40, y: 60, scale: 1 } });
    Object.assign(window, { context, T });
    await new Promise<void>((r) => {
      const check = () => (!context.surface.covered.getState() && context.surface.elementFor("pa") && context.surface.styles.engineNow() ? r() : requestAnimationFrame(check));
      check();
    });
  });
  return { page, errors };
}

const settle = (page: Page) => page.evaluate(() => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0)))));
const at = (x: number, y: number) => ({ x: 60 + x, y: 80 + y });

async function glide(page: Page, from: { x: number; y: number }, to: { x: number; y: number }, steps = 6) {
  for (let i = 1; i <= steps; i++) {
    await page.mouse.move(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
    await settle(page);
  }
}

const svgState = (page: Page) => page.evaluate(() => {
  const c = (window as any).context;
  const doc = c.session.store.document();
  const attr = (id: string, name: string) => doc.nodes.get(id)?.attrs.find((a: any) => a.name === name)?.value.value;
  const r = (c.surface.elementFor("pa") as Element).getBoundingClientRect();
  const s = (c.surface.elementFor("sv") as Element).getBoundingClientRect();
  const frame = (c.surface.document.defaultView.frameElement as HTMLElement).getBoundingClientRect();
  return {
    steps: c.session.history.steps().done.map((x: { label: string }) => x.label) as string[],
    viewBox: attr("sv", "viewBox"), d: attr("pa", "d"),
    svgBox: { left: Math.round(frame.left + s.left), top: Math.round(frame.top + s.top), width: Math.round(s.width), height: Math.round(s.height) },
    drawn: { left: Math.round(frame.left + r.left), top: Math.round(frame.top + r.top), right: Math.round(frame.left + r.right), bottom: Math.round(frame.top + r.bottom) },
    pathEdit: c.ui.getState().pathEdit, selection: c.ui.getState().selection as string[],
    anchors: [...document.querySelectorAll("[data-anchor]")].map((e) => e.getAttribute("data-anchor")),
  };
});

describe.skipIf(!haveChromium)("vector editing in headless Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "vector-entry.tsx"), "plovikVectorTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-vector-profile-", { width: 960, height: 660 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("an anchor dragged out of its svg grows the viewBox and the svg, and the drawing stays where it was", async () => {
    const { page, errors } = await open();
    const inside = at(40 + 70, 40 + 30);
    await page.mouse.dblclick(inside.x, inside.y);
    await settle(page);
    const entered = await svgState(page);

    const anchor = at(40 + 10, 40 + 10);
    await page.mouse.move(anchor.x, anchor.y);
    await page.mouse.down();
    await glide(page, anchor, { x: anchor.x - 50, y: anchor.y });
    const during = await svgState(page);
    await page.mouse.up();
    await settle(page);
    await settle(page);
    const after = await svgState(page);
    await page.screenshot({ path: join(tmpdir(), "plovik-vector-anchor-drag.png") });

    expect(entered.pathEdit).toMatchObject({ svgId: "sv", pathId: "pa", selected: [] });
    expect(entered.anchors).toEqual(["0.0", "0.1", "0.2"]);
    expect(during.steps).toEqual([]);
    expect(during.pathEdit.path[0].anchors[0]).toMatchObject({ x: -40, y: 10 });
    expect(after.steps).toEqual(["Move points"]);
    expect(after.d).toBe("M-40 10 L90 10 L90 90 Z");
    expect(after.viewBox).toBe("-40 10 130 80");
    expect(after.svgBox).toEqual({ left: at(0, 0).x, top: at(0, 50).y, width: 130, height: 80 });
    // The two anchors that did not move are drawn where they were; the moved one 50 px to the left.
    expect(after.drawn).toEqual({ left: anchor.x - 50, top: anchor.y, right: at(130, 0).x, bottom: at(0, 130).y });
    expect(after.pathEdit.selected).toEqual([{ subpath: 0, index: 0 }]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("the top padding handle drags the padding in one Padding entry; a frame under 48 px gets no handles", async () => {
    const { page, errors } = await open();
    const spacing = () => page.evaluate(() => {
      const c = (window as any).context;
      const el = c.surface.elementFor("rw") as HTMLElement;
      return {
        handles: [...document.querySelectorAll("[data-spacing-handle]")].map((e) => e.getAttribute("data-spacing-handle")),
        paddingTop: el.ownerDocument.defaultView!.getComputedStyle(el).paddingTop, inline: el.getAttribute("style"),
        drag: c.ui.getState().spacingDrag, badge: document.querySelector("[data-overlay=spacing-badge]")?.textContent ?? null,
        hatched: document.querySelectorAll("[data-overlay=spacing-padding]").length,
        steps: c.session.history.steps().done.map((x: { label: string }) => x.label) as string[],
        classes: c.session.store.document().nodes.get("rw").className.classes as string[],
      };
    });
    await page.evaluate(() => (window as any).context.ui.setState({ selection: ["i3"] }));
    await settle(page);
    const thin = await spacing();
    await page.evaluate(() => (window as any).context.ui.setState({ selection: ["i2"] }));
    await settle(page);
    const shown = await spacing();

    // The top strip is 16 px thick: its handle sits 10 px below the frame's top, at the middle of its width.
    const handle = at(150, 260 + 10);
    await page.mouse.move(handle.x, handle.y);
    await page.mouse.down();
    await page.mouse.up();
    await settle(page);
    const clicked = await spacing();
    await page.mouse.move(handle.x, handle.y);
    await page.mouse.down();
    await glide(page, handle, { x: handle.x, y: handle.y + 10 });
    const during = await spacing();
    await page.screenshot({ path: join(tmpdir(), "plovik-vector-padding-drag.png") });
    await page.mouse.up();
    await settle(page);
    const after = await spacing();

    expect(thin.handles).toEqual([]);
    expect(shown.handles).toEqual(["padding-top", "padding-right", "padding-bottom", "padding-left", "gap-0"]);
    expect(clicked.steps).toEqual([]);
    expect(during).toMatchObject({ paddingTop: "26px", drag: { target: "padding-top", value: 26 }, badge: "26", hatched: 4, steps: [] });
    expect(after).toMatchObject({ paddingTop: "26px", drag: null, steps: ["Padding"] });
    expect(after.inline ?? "").not.toContain("padding");
    expect(after.classes).not.toContain("pt-4");
    expect(errors).toEqual([]);
    await page.close();
  });

  it("an undo reads the path again; a marquee and Delete remove every anchor and with them the svg; a far press ends editing", async () => {
    const { page, errors } = await open();
    const inside = at(40 + 70, 40 + 30);
    await page.mouse.dblclick(inside.x, inside.y);
    await settle(page);
    const anchor = at(40 + 90, 40 + 90);
    await page.mouse.move(anchor.x, anchor.y);
    await page.mouse.down();
    await glide(page, anchor, { x: anchor.x, y: anchor.y + 20 });
    await page.mouse.up();
    await settle(page);
    const moved = await svgState(page);
    await page.evaluate(() => (window as any).context.session.history.undo());
    await settle(page);
    const undone = await svgState(page);

    // Far from the svg: editing ends, and the press picks the frame as any click there would.
    const far = at(260, 180);
    await page.mouse.click(far.x, far.y);
    await settle(page);
    const ended = await svgState(page);

    await page.mouse.dblclick(inside.x, inside.y);
    await settle(page);
    // From the svg's empty lower left corner across the whole drawing.
    const from = at(40 + 2, 40 + 98);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await glide(page, from, at(40 + 98, 40 + 2));
    const marquee = await page.evaluate(() => (window as any).context.ui.getState().marquee);
    await page.mouse.up();
    await settle(page);
    const marqueed = await svgState(page);
    await page.keyboard.press("Delete");
    await settle(page);
    const deleted = await page.evaluate(() => {
      const c = (window as any).context;
      return { svg: c.session.store.document().nodes.has("sv"), pathEdit: c.ui.getState().pathEdit, steps: c.session.history.steps().done.map((x: any) => x.label) };
    });

    expect(moved.d).toBe("M10 10 L90 10 L90 110 Z");
    expect(undone.pathEdit.path[0].anchors[2]).toMatchObject({ x: 90, y: 90 });
    expect(undone.pathEdit.selected).toEqual([{ subpath: 0, index: 2 }]);
    expect(ended.pathEdit).toBeNull();
    expect(ended.selection).toEqual(["i1"]);
    expect(marquee).not.toBeNull();
    expect(marqueed.pathEdit.selected).toHaveLength(3);
    expect(deleted).toEqual({ svg: false, pathEdit: null, steps: ["Delete path"] });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("a selected shape inside the svg moves by its transform in one Move and rotates with Shift in 15° steps", async () => {
    const { page, errors } = await open();
    await page.evaluate(() => (window as any).context.ui.setState({ selection: ["pa"] }));
    await settle(page);
    const inside = at(40 + 70, 40 + 30);
    await page.mouse.move(inside.x, inside.y);
    await page.mouse.down();
    await glide(page, inside, { x: inside.x + 20, y: inside.y + 3 });
    await page.keyboard.down("Shift");
    await glide(page, { x: inside.x + 20, y: inside.y + 3 }, { x: inside.x + 30, y: inside.y + 4 }, 2);
    await page.mouse.up();
    await page.keyboard.up("Shift");
    await settle(page);
    const moved = await svgState(page);
    const transform = () => page.evaluate(() => (window as any).context.session.store.document().nodes.get("pa").attrs.find((a: any) => a.name === "transform")?.value.value);
    const afterMove = await transform();

    // The rotation zone lies just outside a corner of the selected shape's box: the box's top right corner is (130, 50).
    const corner = at(40 + 90 + 30 + 6, 40 + 10 - 6);
    await page.mouse.move(corner.x, corner.y);
    await page.mouse.down();
    await page.keyboard.down("Shift");
    await glide(page, corner, at(40 + 90 + 30 + 12, 40 + 10 + 30));
    await page.mouse.up();
    await page.keyboard.up("Shift");
    await settle(page);
    const afterRotate = await transform();
    const steps = (await svgState(page)).steps;

    expect(moved.steps).toEqual(["Move"]);
    expect(afterMove).toBe("translate(30 0)");
    expect(steps).toEqual(["Move", "Rotate"]);
    const angle = Number(/^rotate\((-?[\d.]+)/.exec(String(afterRotate))?.[1]);
    expect(angle % 15).toBe(0);
    expect(angle).not.toBe(0);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("arrow keys nudge selected shapes by canvas units turned into the svg's units", async () => {
    const { page, errors } = await open();
    await page.evaluate(() => (window as any).context.ui.setState({ selection: ["pa"], viewport: { x: 40, y: 60, scale: 2 } }));
    await settle(page);
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("Shift+ArrowDown");
    await settle(page);
    const got = await page.evaluate(() => {
      const c = (window as any).context;
      return {
        transform: c.session.store.document().nodes.get("pa").attrs.find((a: any) => a.name === "transform")?.value.value,
        steps: c.session.history.steps().done.map((x: any) => x.label),
      };
    });
    // Quick edits of the same attribute merge into one step, so one or two entries, each a Move.
    expect(got.transform).toBe("translate(1 10)");
    expect([["Move"], ["Move", "Move"]]).toContainEqual(got.steps);
    expect(errors).toEqual([]);
    await page.close();
  });
});

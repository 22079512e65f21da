import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";
import { markRuns } from "../../canvas/e2e/mark-pixels";

warnWithoutChromium("the browser tests of canvas editing");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let script = "";

const HTML = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0;background:#2c2c2c">
<div id="app" style="position:absolute;left:20px;top:20px;width:900px;height:600px;background:#1e1e1e"></div>
<script src="/editing.js"></script></body></html>`;

/**
 * Hero (300 × 200 at 0, 0): a padded column of three 40 px rows a, b, c and an absolutely placed square; Card
 * (200 × 120 at 400, 0) with one text. Shown at scale 1 with the viewport at (40, 60), in an app at (20, 20):
 * design point (x, y) is page point (60 + x, 80 + y).
 */
async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openTestPage(browser, HTML, { "/editing.js": script }, errors);
  await page.evaluate(async () => {
    const T = (window as any).plovikEditing;
    const styled = (node: any, classes: string[]) => ({ ...node, className: { classes, parts: [] } });
    const nodes = [
      styled(T.el("hr", "Hero", null, ["a", "b", "c", "abs"]), ["h-full", "bg-white", "p-4", "flex", "flex-col", "gap-2", "relative"]),
      styled(T.el("a", "Hero", "hr"), ["h-10", "bg-red-300"]),
      styled(T.el("b", "Hero", "hr"), ["h-10", "bg-blue-300"]),
      styled(T.el("c", "Hero", "hr"), ["h-10", "bg-green-300"]),
      styled(T.el("abs", "Hero", "hr"), ["absolute", "left-[200px]", "top-[140px]", "w-10", "h-10", "bg-amber-400"]),
      styled(T.el("cr", "Card", null, ["cp"]), ["h-full", "bg-sky-100", "p-4"]),
      styled(T.el("cp", "Card", "cr", ["cpt"], "p"), ["whitespace-nowrap"]),
      T.text("cpt", "Card", "cp", "Card body"),
    ];
    const doc = T.makeDoc([T.comp("Hero", "hr"), T.comp("Card", "cr")], nodes,
      [T.page("p1", [T.item("i1", "Hero", 0, 0, { width: 300, height: 200 }), T.item("i2", "Card", 400, 0, { width: 200, height: 120 })])]);
    const context = T.showEditor(doc, document.getElementById("app"));
    context.ui.setState({ viewport: { x: 40, y: 60, scale: 1 } });
    Object.assign(window, { context, T });
    await new Promise<void>((r) => {
      const check = () => (!context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 2 && context.surface.styles.engineNow() ? r() : requestAnimationFrame(check));
      check();
    });
  });
  return { page, errors };
}

const settle = (page: Page) => page.evaluate(() => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0)))));
const at = (x: number, y: number) => ({ x: 60 + x, y: 80 + y });
const state = (page: Page) => page.evaluate(() => {
  const c = (window as any).context;
  const s = c.ui.getState();
  const doc = c.session.store.document();
  const kids = (id: string) => doc.nodes.get(id)?.childIds ?? [];
  return {
    selection: s.selection as string[], marquee: s.marquee, dropLine: s.dropLine, gesture: s.gesture,
    steps: c.session.history.steps().done.map((x: { label: string }) => x.label) as string[],
    items: doc.pages[0].items.map((it: any) => [it.id, it.component, it.x, it.y, it.width, it.height]),
    hero: kids("hr") as string[],
    classes: (id: string) => doc.nodes.get(id)?.className.classes,
    abs: doc.nodes.get("abs")?.className.classes as string[],
    active: (window as any).T.dragActive() as boolean,
  };
});

/** Moves the mouse in steps, letting a frame pass after each, as a hand would. */
async function glide(page: Page, from: { x: number; y: number }, to: { x: number; y: number }, steps = 6) {
  for (let i = 1; i <= steps; i++) {
    await page.mouse.move(from.x + ((to.x - from.x) * i) / steps, from.y + ((to.y - from.y) * i) / steps);
    await settle(page);
  }
}

describe.skipIf(!haveChromium)("canvas editing in headless Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "editing-entry.tsx"), "plovikEditingTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-editing-profile-", { width: 960, height: 660 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("a click picks the frame's top-level layer, a second click goes deeper; under 3 px of travel records nothing", async () => {
    const { page, errors } = await open();
    const b = at(150, 80);
    await page.mouse.click(b.x, b.y);
    const first = await state(page);
    await page.mouse.move(b.x, b.y);
    await page.mouse.down();
    await page.mouse.move(b.x + 2, b.y + 1);
    await page.mouse.up();
    const second = await state(page);
    expect(first.selection).toEqual(["b"]);
    expect(second.selection).toEqual(["b"]);
    expect(second.steps).toEqual([]);
    expect(second.active).toBe(false);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("moves a frame by its label and an item move is one Move; Escape mid-drag puts it back and records nothing", async () => {
    const { page, errors } = await open();
    const label = { x: 60 + 420, y: 68 };
    await page.mouse.move(label.x, label.y);
    await page.mouse.down();
    await glide(page, label, { x: label.x + 60, y: label.y + 100 });
    const during = await state(page);
    await page.mouse.up();
    await settle(page);
    const moved = await state(page);

    const frameLabel = { x: 60 + 480, y: 68 + 100 };
    await page.mouse.move(frameLabel.x, frameLabel.y);
    await page.mouse.down();
    await glide(page, frameLabel, { x: frameLabel.x + 80, y: frameLabel.y });
    const translated = await page.evaluate(() => ((window as any).context.surface.elementFor("i2") as HTMLElement).style.translate);
    const hitDuring = await page.evaluate(() => ((window as any).context.surface.elementFor("i2") as HTMLElement).style.pointerEvents);
    await page.keyboard.press("Escape");
    await page.mouse.up();
    await settle(page);
    const escaped = await state(page);
    const after = await page.evaluate(() => ((window as any).context.surface.elementFor("i2") as HTMLElement).style.translate);
    const hitAfter = await page.evaluate(() => ((window as any).context.surface.elementFor("i2") as HTMLElement).style.pointerEvents);

    expect(during.gesture).toBe(true);
    expect(moved.items[1]).toEqual(["i2", "Card", 460, 100, 200, 120]);
    expect(moved.steps).toEqual(["Move"]);
    expect(moved.selection).toEqual(["i2"]);
    expect(translated).toBe("80px");
    expect(after).toBe("");
    // Out of hit testing only while it moves.
    expect([hitDuring, hitAfter]).toEqual(["none", ""]);
    expect(escaped.steps).toEqual(["Move"]);
    expect(escaped.items[1]).toEqual(["i2", "Card", 460, 100, 200, 120]);
    expect(escaped.active).toBe(false);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("drags a layer in a column below its sibling with a drop line, and Option at release duplicates instead", async () => {
    const { page, errors } = await open();
    const a = at(150, 36);
    await page.mouse.click(a.x, a.y);
    await page.mouse.move(a.x, a.y);
    await page.mouse.down();
    await glide(page, a, at(150, 150));
    const during = await state(page);
    // The drop line is painted in the theme's primary colour from end to end, two pixels thick.
    const line = during.dropLine;
    const painted = line ? await Promise.all([line.y1 - 1, line.y1, line.y1 + 1].map((row) => page.evaluate(markRuns, { row, rgb: [13, 153, 255] as [number, number, number] }))) : [];
    await page.screenshot({ path: join(tmpdir(), "plovik-editing-drop-line.png") });
    await page.mouse.up();
    await settle(page);
    const moved = await state(page);

    const c = at(150, 36);
    await page.evaluate(() => (window as any).context.ui.setState({ selection: [] }));
    await page.mouse.click(c.x, c.y);
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    await glide(page, c, at(150, 150));
    await page.keyboard.down("Alt");
    await page.mouse.up();
    await page.keyboard.up("Alt");
    await settle(page);
    const duplicated = await state(page);

    expect(during.dropLine).not.toBeNull();
    // The line lies across the column at the end of the last row: at design y 16 + 3 × 40 + 2 × 8 = 152 minus the dragged row's room.
    expect(during.dropLine!.x1).toBeLessThan(during.dropLine!.x2);
    expect(during.dropLine!.y1).toBe(during.dropLine!.y2);
    const across = (runs: [number, number][]) => runs.some(([a, b]) => a <= Math.min(line!.x1, line!.x2) + 1 && b >= Math.max(line!.x1, line!.x2) - 2);
    expect(painted.map(across)).toEqual([true, true, false]);
    expect(moved.hero).toEqual(["b", "c", "a", "abs"]);
    expect(moved.steps).toEqual(["Move"]);
    expect(duplicated.steps).toEqual(["Move", "Duplicate"]);
    // b, the first row now, is copied in place of the drop: before the absolutely placed square, whose middle lies below.
    expect(duplicated.hero).toHaveLength(5);
    expect(duplicated.hero.filter((id) => id !== duplicated.selection[0])).toEqual(["b", "c", "a", "abs"]);
    expect(duplicated.hero.indexOf(duplicated.selection[0])).toBe(3);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("moves an absolutely placed layer by its insets", async () => {
    const { page, errors } = await open();
    const abs = at(220, 160);
    await page.mouse.click(abs.x, abs.y);
    await page.mouse.move(abs.x, abs.y);
    await page.mouse.down();
    await glide(page, abs, { x: abs.x - 50, y: abs.y + 10 });
    await page.mouse.up();
    await settle(page);
    const moved = await state(page);
    const box = await page.evaluate(() => {
      const el = (window as any).context.surface.elementFor("abs") as HTMLElement;
      return { left: el.offsetLeft, top: el.offsetTop, translate: el.style.translate };
    });
    expect(moved.selection).toEqual(["abs"]);
    expect(moved.steps).toEqual(["Move"]);
    // 10 px down would put its top at 150; the bottom of row c at 152 is within the snap distance.
    expect(box).toEqual({ left: 150, top: 152, translate: "" });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("a marquee from empty canvas catches both frames; from empty space inside a frame, its layers", async () => {
    const { page, errors } = await open();
    await glideDrag(page, { x: 40, y: 300 }, { x: 700, y: 120 });
    const frames = await state(page);
    await page.evaluate(() => (window as any).context.ui.setState({ selection: [] }));
    await glideDrag(page, at(5, 190), at(210, 70));
    const layers = await state(page);
    const inside = at(5, 195);
    await page.mouse.click(inside.x, inside.y);
    const frameOnly = await state(page);
    expect(frames.selection).toEqual(["i1", "i2"]);
    expect(frames.marquee).toBeNull();
    expect(layers.selection).toEqual(["b", "c", "abs"]);
    expect(frameOnly.selection).toEqual(["i1"]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("snaps a frame moved near the other frame's edge and shows the guides while dragging", async () => {
    const { page, errors } = await open();
    const label = { x: 60 + 420, y: 68 };
    await page.mouse.move(label.x, label.y);
    await page.mouse.down();
    // 300 px right and 4 px down: the top stays on Hero's top within the 6 px snap distance.
    await glide(page, label, { x: label.x + 30, y: label.y + 4 });
    const during = await page.evaluate(() => {
      const s = (window as any).context.ui.getState();
      return { guides: s.guides, viewport: s.viewport };
    });
    // The guide along Hero's top, as the canvas paints it.
    const top = during.guides.find((g: { axis: string; at: number }) => g.axis === "y" && g.at === 0);
    const painted = top ? await page.evaluate(markRuns, { row: top.at * during.viewport.scale + during.viewport.y }) : [];
    await page.screenshot({ path: join(tmpdir(), "plovik-editing-guides.png") });
    await page.mouse.up();
    await settle(page);
    const moved = await state(page);
    expect(during.guides.some((g: { axis: string; at: number }) => g.axis === "y" && g.at === 0)).toBe(true);
    const from = Math.min(top.from, top.to) * during.viewport.scale + during.viewport.x;
    const to = Math.max(top.from, top.to) * during.viewport.scale + during.viewport.x;
    // From end to end, broken only where a gap's label sits on it.
    const red = painted.filter(([a, b]: [number, number]) => b >= from - 1 && a <= to + 1);
    expect(red[0][0]).toBeLessThanOrEqual(from + 1);
    expect(red[red.length - 1][1]).toBeGreaterThanOrEqual(to - 2);
    expect(red.reduce((n: number, [a, b]: [number, number]) => n + b - a + 1, 0)).toBeGreaterThan((to - from) * 0.8);
    expect(moved.items[1]).toEqual(["i2", "Card", 430, 0, 200, 120]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("hover follows the pick and the edge cursor the handles; a double-click hands text to the text editor; a layer gone mid-drag ends it without an edit", async () => {
    const { page, errors } = await open();
    const hoverAt = async (p: { x: number; y: number }) => {
      await page.mouse.move(p.x, p.y);
      await settle(page);
      return page.evaluate(() => {
        const s = (window as any).context.ui.getState();
        return [s.hover, s.edgeCursor];
      });
    };
    const overB = await hoverAt(at(150, 80));
    await page.evaluate(() => (window as any).context.ui.setState({ selection: ["i2"] }));
    await settle(page);
    const overEdge = await hoverAt(at(400 + 200, 60));
    await page.mouse.move(5, 5);
    await settle(page);
    const left = await page.evaluate(() => (window as any).context.ui.getState().hover);

    await page.evaluate(() => {
      const w = window as any;
      w.edited = [];
      w.T.lendEditingHandlers(w.context.ui, { editText: (id: string) => w.edited.push(id) });
    });
    const text = at(400 + 40, 26);
    await page.mouse.dblclick(text.x, text.y);
    const edited = await page.evaluate(() => [(window as any).edited, (window as any).context.ui.getState().selection]);

    const c = at(150, 128);
    await page.evaluate(() => (window as any).context.ui.setState({ selection: ["c"] }));
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    await glide(page, c, at(150, 30), 3);
    await page.evaluate(() => {
      const ctx = (window as any).context;
      ctx.session.history.apply({ label: "Delete", origin: "user", ops: [{ op: "remove", id: "c" }] });
    });
    await glide(page, at(150, 30), at(150, 20), 2);
    await page.mouse.up();
    await settle(page);
    const gone = await state(page);

    expect(overB).toEqual(["b", null]);
    expect(overEdge).toEqual([null, "ew-resize"]);
    expect(left).toBeNull();
    expect(edited).toEqual([["cp"], ["cp"]]);
    expect(gone.steps).toEqual(["Delete"]);
    expect(gone.selection).toEqual([]);
    expect(gone.gesture).toBe(false);
    expect(gone.active).toBe(false);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("a right-click selects the layer under it; Space held pans; a drop of text reaches the lent drop handler at its host point", async () => {
    const { page, errors } = await open();
    const b = at(150, 80);
    await page.mouse.click(b.x, b.y, { button: "right" });
    const menu = await state(page);

    await page.keyboard.down("Space");
    const held = await page.evaluate(() => (window as any).context.ui.getState().spaceHeld);
    await glideDrag(page, at(150, 80), at(190, 100));
    await page.keyboard.up("Space");
    const panned = await page.evaluate(() => (window as any).context.ui.getState());

    const dropped = await page.evaluate(() => {
      const w = window as any;
      const got: unknown[] = [];
      w.T.lendEditingHandlers(w.context.ui, { drop: (e: DragEvent, point: { x: number; y: number }) => got.push([e.dataTransfer?.getData("text/plain"), point]) });
      const input = document.querySelector("[data-canvas-input]")!;
      const data = new DataTransfer();
      data.setData("text/plain", "Hello");
      const over = new DragEvent("dragover", { bubbles: true, cancelable: true, clientX: 220, clientY: 120, dataTransfer: data });
      input.dispatchEvent(over);
      input.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, clientX: 220, clientY: 120, dataTransfer: data }));
      return { accepted: over.defaultPrevented, got };
    });

    expect(menu.selection).toEqual(["b"]);
    expect(held).toBe(true);
    expect([panned.viewport.x, panned.viewport.y, panned.spaceHeld, panned.gesture, panned.dragCursor]).toEqual([80, 80, false, false, null]);
    // The app's input layer starts at page (20, 20).
    expect(dropped).toEqual({ accepted: true, got: [["Hello", { x: 200, y: 100 }]] });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("resizes a frame by its handle and a layer by its side handle", async () => {
    const { page, errors } = await open();
    await page.evaluate(() => (window as any).context.ui.setState({ selection: ["i2"] }));
    await settle(page);
    const e = page.locator('[data-handle="e"]');
    const box = (await e.boundingBox())!;
    const from = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await glideDrag(page, from, { x: from.x + 50, y: from.y });
    const frame = await state(page);

    await page.evaluate(() => (window as any).context.ui.setState({ selection: ["b"] }));
    await settle(page);
    const s = (await page.locator('[data-handle="s"]').boundingBox())!;
    const sFrom = { x: s.x + s.width / 2, y: s.y + s.height / 2 };
    await glideDrag(page, sFrom, { x: sFrom.x, y: sFrom.y + 20 });
    const layer = await state(page);
    const height = await page.evaluate(() => (window as any).context.surface.elementFor("b").getBoundingClientRect().height);

    expect(frame.items[1]).toEqual(["i2", "Card", 400, 0, 250, 120]);
    expect(layer.steps).toEqual(["Resize", "Resize"]);
    expect(height).toBe(60);
    expect(errors).toEqual([]);
    await page.close();
  });
});

async function glideDrag(page: Page, from: { x: number; y: number }, to: { x: number; y: number }) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await glide(page, from, to);
  await page.mouse.up();
  await settle(page);
}

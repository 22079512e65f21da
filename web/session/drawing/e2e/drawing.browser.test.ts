import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser tests of the drawing tools");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let script = "";

const HTML = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0;background:#2c2c2c">
<div id="app" style="position:absolute;left:20px;top:20px;width:1000px;height:760px;background:#1e1e1e"></div>
<script src="/drawing.js"></script></body></html>`;

/**
 * Column (300 × 200 at 0, 0): a padded flex column of three 40 px rows a, b, c. Board (300 × 200 at 400, 0): a
 * static root holding three absolute squares s1 (20, 20), s2 (80, 30) and s3 (200, 150), 40 × 40 each. Shown at
 * scale 1 with the viewport at (40, 60) in an app at (20, 20): design point (x, y) is page point (60 + x, 80 + y).
 */
async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openTestPage(browser, HTML, { "/drawing.js": script }, errors);
  await page.evaluate(async () => {
    const T = (window as any).plovikDrawing;
    const styled = (node: any, classes: string[]) => ({ ...node, className: { classes, parts: [] } });
    const nodes = [
      styled(T.el("col", "Column", null, ["a", "b", "c"]), ["h-full", "bg-white", "p-4", "flex", "flex-col", "gap-2"]),
      styled(T.el("a", "Column", "col"), ["h-10", "bg-red-300"]),
      styled(T.el("b", "Column", "col"), ["h-10", "bg-blue-300"]),
      styled(T.el("c", "Column", "col"), ["h-10", "bg-green-300"]),
      styled(T.el("board", "Board", null, ["s1", "s2", "s3"]), ["h-full", "bg-sky-100"]),
      styled(T.el("s1", "Board", "board"), ["absolute", "left-5", "top-5", "size-10", "bg-amber-400"]),
      styled(T.el("s2", "Board", "board"), ["absolute", "left-20", "top-[30px]", "size-10", "bg-amber-500"]),
      styled(T.el("s3", "Board", "board"), ["absolute", "left-50", "top-[150px]", "size-10", "bg-amber-600"]),
    ];
    const doc = T.makeDoc([T.comp("Column", "col"), T.comp("Board", "board")], nodes,
      [T.page("p1", [T.item("i1", "Column", 0, 0, { width: 300, height: 200 }), T.item("i2", "Board", 400, 0, { width: 300, height: 200 })])]);
    const context = T.showEditor(doc, document.getElementById("app"));
    context.ui.setState({ viewport: { x: 40, y: 60, scale: 1 } });
    const edited: string[] = [];
    T.lendEditingHandlers(context.ui, { editText: (id: string) => edited.push(id) });
    Object.assign(window, { context, T, edited });
    await new Promise<void>((r) => {
      const check = () => (!context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 2 && context.surface.styles.engineNow() ? r() : requestAnimationFrame(check));
      check();
    });
  });
  return { page, errors };
}

const settle = (page: Page) => page.evaluate(() => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0)))));
const at = (x: number, y: number) => ({ x: 60 + x, y: 80 + y });

/** Sets the tool as the rail does. */
const tool = (page: Page, name: string, extra: Record<string, unknown> = {}) =>
  page.evaluate(([t, more]) => (window as any).context.ui.setState({ tool: t, ...more }), [name, extra] as const);

/** Drags in design coordinates in a few steps, letting a frame pass after each. */
async function drag(page: Page, from: [number, number], to: [number, number], options: { shift?: boolean; steps?: number } = {}) {
  const a = at(...from);
  const b = at(...to);
  const steps = options.steps ?? 5;
  if (options.shift) await page.keyboard.down("Shift");
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  for (let i = 1; i <= steps; i++) {
    await page.mouse.move(a.x + ((b.x - a.x) * i) / steps, a.y + ((b.y - a.y) * i) / steps);
    await settle(page);
  }
  await page.mouse.up();
  if (options.shift) await page.keyboard.up("Shift");
  await settle(page);
}

async function click(page: Page, x: number, y: number) {
  const p = at(x, y);
  await page.mouse.click(p.x, p.y);
  await settle(page);
}

/** The frames of the page, the last entries, and a few layers' shapes. */
const state = (page: Page) => page.evaluate(() => {
  const c = (window as any).context;
  const doc = c.session.store.document();
  const s = c.ui.getState();
  const node = (id: string) => doc.nodes.get(id);
  const attr = (id: string, name: string) => node(id)?.attrs.find((a: any) => a.name === name)?.value.value;
  const rootOf = (it: any) => doc.components.get(it.component).rootId;
  return {
    tool: s.tool as string,
    selection: s.selection as string[],
    steps: c.session.history.steps().done.map((x: { label: string }) => x.label) as string[],
    items: doc.pages[0].items.map((it: any) => [it.component, it.x, it.y, it.width, it.height, node(rootOf(it))?.tag]) as unknown[][],
    kids: Object.fromEntries([...doc.nodes.values()].filter((n: any) => n.kind === "element").map((n: any) => [n.id, n.childIds])) as Record<string, string[]>,
    col: node("col").childIds as string[],
    board: node("board").childIds as string[],
    boardClasses: node("board").className.classes as string[],
    classesOf: Object.fromEntries([...doc.nodes.values()].filter((n: any) => n.kind === "element").map((n: any) => [n.id, n.className.classes])),
    parentOf: Object.fromEntries(["s1", "s2", "s3"].map((id) => [id, node(id).parentId])),
    names: Object.fromEntries([...doc.nodes.values()].filter((n: any) => n.kind === "element").map((n: any) => [n.id, attr(n.id, "data-name")])),
    edited: (window as any).edited as string[],
    draft: s.draft, draftLine: s.draftLine, pen: s.pen,
    toasts: (window as any).T.toastTitles() as string[],
    boxes: Object.fromEntries(["s1", "s2", "s3"].map((id) => [id, c.surface.hostBoxOf(id)]).concat([["frame", (() => {
      const id = node("board").childIds.find((k: string) => !["s1", "s2", "s3"].includes(k));
      return id ? c.surface.hostBoxOf(id) : null;
    })()]]).filter(([id, b]) => id !== "frame" || b !== null)),
  };
});

describe.skipIf(!haveChromium)("the drawing tools in headless Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "drawing-entry.tsx"), "plovikDrawingTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-drawing-profile-", { width: 1040, height: 800 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("draws every tool on empty canvas: a frame each, back to select after each but the pencil", async () => {
    const { page, errors } = await open();
    const PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
    await tool(page, "rectangle");
    await drag(page, [0, 260], [120, 340]);
    const drawing = await state(page);
    await tool(page, "ellipse");
    await click(page, 150, 260);
    await tool(page, "polygon");
    await drag(page, [280, 260], [360, 340]);
    await tool(page, "star");
    await drag(page, [400, 260], [480, 320], { shift: true });
    await tool(page, "frame");
    await click(page, 520, 260);
    await tool(page, "line");
    await drag(page, [0, 420], [150, 420]);
    await tool(page, "arrow");
    await drag(page, [200, 420], [300, 470]);
    await tool(page, "text");
    await click(page, 0, 500);
    await tool(page, "image", { imageSrc: PNG });
    await drag(page, [200, 500], [280, 560]);
    await tool(page, "pen");
    await click(page, 340, 420);
    await drag(page, [420, 440], [450, 480], { steps: 3 });
    await click(page, 380, 520);
    await page.keyboard.press("Enter");
    await settle(page);
    await tool(page, "pencil");
    await drag(page, [600, 580], [760, 640], { steps: 12 });
    const s = await state(page);
    await page.screenshot({ path: join(tmpdir(), "plovik-drawing-every-tool.png") });

    const rows = s.items.slice(2);
    expect(rows.map((r) => r[0])).toEqual(["Rectangle", "Ellipse", "Polygon", "Star", "Frame", "Line", "Arrow", "Text", "Image", "Vector", "Pencil"]);
    expect(rows.slice(0, 5).map((r) => r.slice(1))).toEqual([
      [0, 260, 120, 80, "div"], [150, 260, 100, 100, "div"], [280, 260, 80, 80, "svg"], [400, 260, 80, 80, "svg"], [520, 260, 400, 300, "div"],
    ]);
    expect(rows[5].slice(1)).toEqual([0, 420, 150, 1, "svg"]);
    expect(rows[7].slice(3)).toEqual([undefined, undefined, "p"]);
    expect(rows[8].slice(1)).toEqual([200, 500, 80, 60, "img"]);
    expect(s.steps).toEqual([
      "Add Rectangle", "Add Ellipse", "Add Polygon", "Add Star", "Add Frame", "Add Line", "Add Arrow", "Add Text", "Add Image", "Draw path", "Draw with pencil",
    ]);
    expect(drawing.tool).toBe("select");
    expect(s.tool).toBe("pencil");
    expect(s.edited).toHaveLength(1);
    expect([s.draft, s.draftLine, s.pen]).toEqual([null, null, null]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("a frame drawn over the board takes in exactly the absolute layers wholly inside it; the static board turns relative", async () => {
    const { page, errors } = await open();
    const before = await state(page);
    await tool(page, "frame");
    await drag(page, [410, 10], [540, 100]);
    const s = await state(page);
    const frame = s.board.find((id) => !["s1", "s2", "s3"].includes(id))!;
    expect(s.board).toEqual(["s3", frame]);
    expect(s.kids[frame]).toEqual(["s1", "s2"]);
    expect(s.parentOf).toEqual({ s1: frame, s2: frame, s3: "board" });
    expect(s.boardClasses).toContain("relative");
    expect(s.classesOf[frame]).toEqual(expect.arrayContaining(["absolute", "bg-white"]));
    // Taken in where they were: the same canvas boxes, now inset from the frame at (10, 10).
    const { frame: box, ...squares } = s.boxes;
    expect(squares).toEqual(before.boxes);
    // Host points: the canvas host sits at (20, 20) in the page.
    expect(box).toEqual({ x: 40 + 410, y: 60 + 10, width: 130, height: 90 });
    expect(s.steps).toEqual(["Add Frame"]);
    expect(s.selection).toEqual([frame]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("a rectangle clicked between two rows of the column goes in at that index without a position; Escape mid-drag leaves no trace", async () => {
    const { page, errors } = await open();
    await tool(page, "rectangle");
    const from = at(100, 200 + 100);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 40, from.y + 40);
    await settle(page);
    const during = await state(page);
    await page.keyboard.press("Escape");
    await page.mouse.up();
    await settle(page);
    const cancelled = await state(page);
    await click(page, 150, 60);
    const s = await state(page);
    const added = s.col[1];
    expect(during.draft).not.toBeNull();
    expect([cancelled.draft, cancelled.steps]).toEqual([null, []]);
    expect(s.col).toEqual(["a", added, "b", "c"]);
    expect(s.names[added]).toBe("Rectangle");
    expect(s.classesOf[added].some((c: string) => c === "absolute" || c.startsWith("left-"))).toBe(false);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("two image files dropped at once sit 16 pixels apart, a BMP among them refused; an SVG is shown through img; the failed upload says so", async () => {
    const { page, errors } = await open();
    const taken = await page.evaluate(async () => {
      // A wide PNG, a BMP and an SVG named by its extension only, dropped together.
      const canvas = document.createElement("canvas");
      canvas.width = 1600;
      canvas.height = 400;
      const png: Blob = await new Promise((r) => canvas.toBlob((b) => r(b!), "image/png"));
      const svg = new Blob(['<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="red"/></svg>'], { type: "image/svg+xml" });
      const bmp = new File([new Uint8Array(10)], "a.bmp", { type: "image/bmp" });
      const files = [new File([png], "wide.png", { type: "image/png" }), bmp, new File([svg], "logo.svg", { type: "" })];
      const dropped = new DataTransfer();
      for (const f of files) dropped.items.add(f);
      // Host point (800, 600): the canvas host sits at (20, 20) in the page.
      const at = { clientX: 820, clientY: 620, bubbles: true, cancelable: true, dataTransfer: dropped };
      const input = document.querySelector("[data-canvas-input]")!;
      input.dispatchEvent(new DragEvent("dragover", at));
      const drop = new DragEvent("drop", at);
      input.dispatchEvent(drop);
      return drop.defaultPrevented;
    });
    await page.waitForFunction(() => (window as any).context.session.store.document().pages[0].items.length === 4, undefined, { timeout: 10_000 });
    await page.waitForFunction(() => (window as any).T.toastTitles().some((t: string) => t.startsWith("Could not upload")), undefined, { timeout: 10_000 });
    const s = await state(page);
    const images = s.items.slice(2);
    expect(taken).toBe(true);
    // 1600 × 400 fits into 800 × 200; the SVG keeps 20 × 10; the second sits 16 px further on both axes.
    expect(images).toEqual([["Image", 800 - 40 - 400, 600 - 60 - 100, 800, 200, "img"], ["Image2", 816 - 40 - 10, 616 - 60 - 5, 20, 10, "img"]]);
    expect(s.toasts).toEqual(expect.arrayContaining(["Use a PNG, JPEG, WebP, GIF, AVIF or SVG image", "Could not upload the image to Plovik. A save keeps it inside the design file."]));
    expect(await page.evaluate(() => document.querySelector("iframe")?.contentDocument?.querySelectorAll("svg rect").length ?? 0)).toBe(0);
    expect(errors).toEqual([]);
    await page.close();
  });
});

import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";
import { markRuns } from "./mark-pixels";

warnWithoutChromium("the browser tests of the canvas view");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let script = "";


const HTML = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0;background:#2c2c2c">
<div id="app" style="position:absolute;left:20px;top:20px;width:900px;height:600px;background:#1e1e1e"></div>
<script src="/view.js"></script></body></html>`;

/**
 * Two frames side by side, 24 design pixels apart: Hero (300 × 200, a four-column layout grid, a Badge instance)
 * and Card (200 × 120, its root padded by 16), shown at scale 1 from (40, 60).
 */
async function open(prefs?: string): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openTestPage(browser, HTML, { "/view.js": script }, errors);
  await page.evaluate(async (stored) => {
    localStorage.clear();
    if (stored) localStorage.setItem("plovik:preferences:v1", stored);
    const T = (window as any).plovikCanvasView;
    const klass = (classes: string[]) => ({ classes, parts: [] });
    const lit = (name: string, value: string) => ({ name, value: { kind: "literal", value } });
    const nodes = [
      { ...T.el("hr", "Hero", null, ["h1", "hp", "hb"]), className: klass(["h-full", "bg-white", "p-6", "flex", "flex-col", "gap-2"]), attrs: [lit("data-layout-grid", "columns 4 20 10")] },
      { ...T.el("h1", "Hero", "hr", ["h1t"], "h1"), className: klass(["text-2xl", "font-bold"]) },
      T.text("h1t", "Hero", "h1", "Welcome"),
      T.el("hp", "Hero", "hr", ["hpt"], "p"),
      T.text("hpt", "Hero", "hp", "A design made of real DOM."),
      T.inst("hb", "Hero", "hr", "Badge"),
      { ...T.el("br", "Badge", null, ["bt"], "span"), className: klass(["px-2", "rounded-full", "bg-violet-200"]) },
      T.text("bt", "Badge", "br", "New"),
      { ...T.el("cr", "Card", null, ["cp"]), className: klass(["h-full", "bg-sky-100", "p-4"]) },
      { ...T.el("cp", "Card", "cr", ["cpt"], "p"), className: klass(["whitespace-nowrap"]) },
      T.text("cpt", "Card", "cp", "Card body"),
    ];
    const doc = T.makeDoc(
      [T.comp("Hero", "hr"), T.comp("Card", "cr"), T.comp("Badge", "br")],
      nodes,
      [T.page("p1", [T.item("i1", "Hero", 0, 0, { width: 300, height: 200 }), T.item("i2", "Card", 324, 0, { width: 200, height: 120 })])],
    );
    const context = T.showView(doc, document.getElementById("app"));
    context.ui.setState({ viewport: { x: 40, y: 60, scale: 1 } });
    Object.assign(window, { context, T });
    await new Promise<void>((r) => {
      const check = () => (!context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 2 ? r() : requestAnimationFrame(check));
      check();
    });
  }, prefs ?? null);
  return { page, errors };
}

/** Lets the overlays recompute and render. */
const settle = (page: Page) => page.evaluate(() => new Promise<void>((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 0)))));

const overlays = (page: Page) =>
  page.evaluate(() => {
    const all = (sel: string) => [...document.querySelectorAll(sel)] as HTMLElement[];
    const rect = (e: Element) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    };
    return {
      handles: all("[data-handle]").map((h) => ({ name: h.dataset.handle, cursor: h.style.cursor, ...rect(h) })),
      selection: all('[data-overlay="selection"]').map(rect),
      union: all('[data-overlay="union"]').map(rect),
      badge: all('[data-overlay="size-badge"]').map((b) => b.textContent),
      labels: all("[data-frame-label]").map((l) => ({ id: l.dataset.frameLabel, text: l.textContent, selected: l.dataset.selected === "true", ...rect(l) })),
      distance: all('[data-overlay="distance"]').map((d) => d.dataset.label),
      target: all('[data-overlay="distance-target"]').length,
      strips: all('[data-overlay$="-strip"]').map((s) => `${s.dataset.overlay} ${s.textContent}`),
      grids: all('[data-overlay="layout-grid"]').map((g) => g.children.length),
      dots: all('[data-overlay="dot-grid"]').map((d) => d.style.opacity),
      pixels: all('[data-overlay="pixel-grid"]').length,
      input: all("[data-canvas-input]").length,
    };
  });

describe.skipIf(!haveChromium)("canvas view in headless Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "view-entry.tsx"), "plovikCanvasViewTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-canvas-view-profile-", { width: 960, height: 660 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("one selected frame gets eight handles and its badge; two get the union outline and badge but no handles", async () => {
    const { page, errors } = await open();
    const region = await page.getByRole("region", { name: "Canvas" }).isVisible();
    await page.evaluate(() => (window as any).T.selectLayers((window as any).context.ui, ["i1"]));
    await settle(page);
    const one = await overlays(page);
    await page.screenshot({ path: join(tmpdir(), "plovik-canvas-view-selected.png") });
    await page.evaluate(() => (window as any).T.selectLayers((window as any).context.ui, ["i1", "i2"]));
    await settle(page);
    const two = await overlays(page);

    expect(region).toBe(true);
    // The app starts at (20, 20) and the viewport at (40, 60): the Hero frame sits at (60, 80) in the page.
    expect(one.selection).toEqual([{ x: 60, y: 80, width: 300, height: 200 }]);
    expect(one.handles.map((h) => [h.name, h.cursor, h.x + 4, h.y + 4])).toEqual([
      ["nw", "nwse-resize", 60, 80], ["n", "ns-resize", 210, 80], ["ne", "nesw-resize", 360, 80], ["e", "ew-resize", 360, 180],
      ["se", "nwse-resize", 360, 280], ["s", "ns-resize", 210, 280], ["sw", "nesw-resize", 60, 280], ["w", "ew-resize", 60, 180],
    ]);
    expect(one.badge).toEqual(["300 × 200"]);
    expect(one.union).toEqual([]);
    expect(one.labels.map((l) => [l.id, l.text, l.selected, l.x, l.y, l.width, l.height])).toEqual([
      ["i1", "Hero", true, 60, 60, 300, 16],
      ["i2", "Card", false, 384, 60, 200, 16],
    ]);
    expect(one.grids).toEqual([4]);

    expect(two.handles).toEqual([]);
    expect(two.selection).toHaveLength(2);
    expect(two.union).toEqual([{ x: 60, y: 80, width: 524, height: 200 }]);
    expect(two.badge).toEqual(["524 × 200"]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("renaming a frame on its label writes one Rename step; the same name, a taken name or Escape write none", async () => {
    const { page, errors } = await open();
    const label = page.locator('[data-frame-label="i2"]');
    const steps = () => page.evaluate(() => (window as any).context.session.history.steps().done.map((s: { label: string }) => s.label));
    const names = () => page.evaluate(() => [...(window as any).context.session.store.document().components.keys()]);
    const rename = async (typed: string | null, key: "Enter" | "Escape") => {
      await label.dblclick();
      const input = page.getByRole("textbox", { name: "Frame name" });
      await input.waitFor();
      const shown = await input.evaluate((i: HTMLInputElement) => ({ value: i.value, selected: i.value.slice(i.selectionStart!, i.selectionEnd!), height: i.getBoundingClientRect().height, width: i.getBoundingClientRect().width }));
      if (typed !== null) await page.keyboard.type(typed);
      await page.keyboard.press(key);
      await input.waitFor({ state: "detached" });
      await settle(page);
      return shown;
    };

    const first = await rename("my card 2", "Enter");
    expect(first).toEqual({ value: "Card", selected: "Card", height: 18, width: 200 });
    expect(await steps()).toEqual(["Rename"]);
    expect(await names()).toEqual(["Hero", "MyCard2", "Badge"]);
    expect(await label.textContent()).toBe("MyCard2");

    await rename(null, "Enter");
    await rename("Hero", "Enter");
    await rename("Something else", "Escape");
    expect(await steps()).toEqual(["Rename"]);
    expect(await names()).toEqual(["Hero", "MyCard2", "Badge"]);
    expect(await label.textContent()).toBe("MyCard2");
    expect(errors).toEqual([]);
    await page.close();
  });

  it("a press on a label selects its frame, with Shift toggles it, and does nothing with the hand tool or read-only", async () => {
    const { page, errors } = await open();
    const state = () => page.evaluate(() => {
      const s = (window as any).context.ui.getState();
      return { selection: s.selection, hover: s.hover, edgeCursor: s.edgeCursor };
    });
    const hero = page.locator('[data-frame-label="i1"]');
    const card = page.locator('[data-frame-label="i2"]');
    await page.evaluate(() => (window as any).context.ui.setState({ edgeCursor: "ew-resize" }));
    await card.hover();
    const hovered = await state();
    await hero.click();
    const one = await state();
    await card.click({ modifiers: ["Shift"] });
    const both = await state();
    await hero.click({ modifiers: ["Shift"] });
    const toggled = await state();
    await page.evaluate(() => (window as any).context.ui.setState({ tool: "hand" }));
    await hero.click();
    const hand = await state();
    await page.evaluate(() => (window as any).context.ui.setState({ tool: "select", readOnly: { title: "Version 1", exit: () => {} } }));
    await settle(page);
    await hero.click({ force: true });
    const readOnly = await state();

    expect(hovered).toEqual({ selection: [], hover: "i2", edgeCursor: null });
    expect(one.selection).toEqual(["i1"]);
    expect(both.selection).toEqual(["i1", "i2"]);
    expect(toggled.selection).toEqual(["i2"]);
    expect(hand.selection).toEqual(["i2"]);
    expect(readOnly.selection).toEqual(["i2"]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("in preview mode there is no input layer and clicks reach the design; in design mode the input layer takes them", async () => {
    const { page, errors } = await open();
    await page.evaluate(() => {
      const w = window as any;
      w.clicks = [];
      w.context.surface.document.addEventListener("click", (e: MouseEvent) => w.clicks.push((e.target as Element).closest("[data-pv]")?.getAttribute("data-pv")));
      w.context.ui.setState({ mode: "preview" });
    });
    await settle(page);
    const preview = await overlays(page);
    // The Hero heading: 24 px of padding into the frame at (60, 80).
    await page.mouse.click(120, 115);
    await page.evaluate(() => (window as any).context.ui.setState({ mode: "design" }));
    await settle(page);
    const design = await overlays(page);
    await page.mouse.click(120, 115);
    const clicks = await page.evaluate(() => (window as any).clicks);

    expect(preview.input).toBe(0);
    expect(design.input).toBe(1);
    expect(clicks).toEqual(["h1"]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("holding Option measures 24 to a sibling 24 design px away at scale 2, and shows the padding of the hovered layer", async () => {
    const { page, errors } = await open();
    await page.evaluate(() => {
      const { context, T } = window as any;
      context.ui.setState({ viewport: { x: 20, y: 60, scale: 2 } });
      T.selectLayers(context.ui, ["i1"]);
      context.ui.setState({ hover: "i2", altHeld: true });
    });
    await settle(page);
    const sibling = await overlays(page);
    await page.evaluate(() => (window as any).context.ui.setState({ hover: "cr" }));
    await settle(page);
    const padded = await overlays(page);
    await page.evaluate(() => (window as any).context.ui.setState({ altHeld: false }));
    await settle(page);
    const released = await overlays(page);

    expect(sibling.distance).toEqual(["24"]);
    expect(sibling.target).toBe(1);
    expect(padded.strips).toEqual(["padding-strip 16", "padding-strip 16", "padding-strip 16", "padding-strip 16"]);
    expect(released.distance).toEqual([]);
    expect(released.strips).toEqual([]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("the dot grid is half transparent at scale 7; at scale 8 with pixel preview the pixel grid replaces it", async () => {
    const { page, errors } = await open('{"version":1,"view":{"pixelPreview":true}}');
    await page.evaluate(() => (window as any).context.ui.setState({ viewport: { x: 0, y: 0, scale: 7 } }));
    await settle(page);
    const seven = await overlays(page);
    // Panning alone moves the patterns with the world.
    const position = (kind: string) => page.evaluate((kind) => (document.querySelector(`[data-overlay="${kind}"]`) as HTMLElement).style.backgroundPosition, kind);
    await page.evaluate(() => (window as any).context.ui.setState({ viewport: { x: 10, y: -4, scale: 7 } }));
    await settle(page);
    const dotsPanned = await position("dot-grid");
    await page.evaluate(() => (window as any).context.ui.setState({ viewport: { x: 0, y: 0, scale: 8 } }));
    await settle(page);
    const eight = await overlays(page);
    await page.evaluate(() => (window as any).context.ui.setState({ viewport: { x: 19, y: 3, scale: 8 } }));
    await settle(page);
    const pixelsPanned = await position("pixel-grid");

    expect(seven).toMatchObject({ dots: ["0.5"], pixels: 0 });
    expect(eight).toMatchObject({ dots: [], pixels: 1 });
    expect({ dotsPanned, pixelsPanned }).toEqual({ dotsPanned: "3px 3px", pixelsPanned: "3px 3px" });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("snap guides and gap marks follow a pan, and a draft keeps its badge in design pixels after a zoom", async () => {
    const { page, errors } = await open();
    const marks = async (viewport: { x: number; y: number; scale: number }) => {
      await page.evaluate((viewport) => (window as any).context.ui.setState({ viewport }), viewport);
      await settle(page);
      // The guide runs down from the top, the gap's line along its own row, right of the guide.
      const guideRow = await page.evaluate(markRuns, { row: 50 });
      const gapRow = await page.evaluate(markRuns, { row: 5 * viewport.scale + viewport.y });
      const badge = await page.evaluate(() => document.querySelector('[data-overlay="size-badge"]')?.textContent);
      return { guide: guideRow.map((r) => r[0]), gap: gapRow[1]?.[0], badge };
    };
    await page.evaluate(() => (window as any).context.ui.setState({
      guides: [{ axis: "x", at: 10, from: 0, to: 100 }],
      gaps: [{ axis: "x", from: 20, to: 44, at: 5, equal: false }],
      draft: { x: 0, y: 0, width: 100, height: 50 },
    }));
    const before = await marks({ x: 0, y: 0, scale: 1 });
    const panned = await marks({ x: 50, y: 0, scale: 1 });
    const zoomed = await marks({ x: 50, y: 0, scale: 2 });

    expect(before).toEqual({ guide: [10], gap: 20, badge: "100 × 50" });
    expect(panned).toEqual({ guide: [60], gap: 70, badge: "100 × 50" });
    expect(zoomed).toEqual({ guide: [70], gap: 90, badge: "50 × 25" });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("a text layer's badge names its sizing, and an instance is outlined in the component colour", async () => {
    const { page, errors } = await open();
    const look = async (id: string) => {
      await page.evaluate((id) => (window as any).T.selectLayers((window as any).context.ui, [id]), id);
      await settle(page);
      return page.evaluate(() => ({
        badge: document.querySelector('[data-overlay="size-badge"]')?.textContent,
        icon: document.querySelector('[data-overlay="size-badge"] [role="img"]')?.getAttribute("aria-label") ?? null,
        outline: getComputedStyle(document.querySelector('[data-overlay="selection"]')!).outlineColor,
      }));
    };
    const nowrap = await look("cp");
    const heading = await look("h1");
    const badge = await look("hb");
    const frame = await look("i1");

    expect(nowrap.icon).toBe("Auto width");
    expect(heading.icon).toBe("Auto height");
    expect(badge).toMatchObject({ icon: null, outline: "rgb(151, 71, 255)" });
    expect(frame).toMatchObject({ badge: "300 × 200", icon: null, outline: "rgb(13, 153, 255)" });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("geometry is published only when it changed", async () => {
    const { page, errors } = await open();
    const counts = await page.evaluate(async () => {
      const { context, T } = window as any;
      const frames = (n: number) => new Promise<void>((r) => {
        const step = (k: number) => (k === 0 ? r() : requestAnimationFrame(() => step(k - 1)));
        step(n);
      });
      const tracker = T.createOverlayTracker(context.surface, context.session, context.ui, T.viewPreferences());
      const stop = tracker.start();
      let overlays = 0;
      let labels = 0;
      tracker.overlays.subscribe(() => overlays++);
      tracker.labels.subscribe(() => labels++);
      await frames(3);
      const first = { overlays, labels };
      overlays = labels = 0;
      for (let i = 0; i < 5; i++) context.surface.rendered();
      window.dispatchEvent(new Event("resize"));
      context.ui.setState({ insertPanel: "shapes" });
      await frames(3);
      const unchanged = { overlays, labels };
      T.selectLayers(context.ui, ["i2"]);
      context.surface.rendered();
      await frames(3);
      const selected = { overlays, labels };
      overlays = labels = 0;
      context.ui.setState({ viewport: { x: 10, y: 60, scale: 1 } });
      await frames(3);
      const moved = { overlays, labels, frame: tracker.labels.getState()[1].box.x };
      stop();
      return { first, unchanged, selected, moved };
    });

    // The first reading finds the two labels and Hero's layout grid.
    expect(counts.first).toEqual({ overlays: 1, labels: 1 });
    expect(counts.unchanged).toEqual({ overlays: 0, labels: 0 });
    expect(counts.selected).toEqual({ overlays: 1, labels: 0 });
    expect(counts.moved).toEqual({ overlays: 1, labels: 1, frame: 334 });
    expect(errors).toEqual([]);
    await page.close();
  });
});

import { describe, expect, it } from "vitest";
import { item, makeDoc, page, comp, el } from "../../document/test-docs";
import type { Viewport } from "../canvas/viewport";
import { editorTab, type FakeCanvas } from "./tab.test-support";
import { switchPreview, zoomBy, zoomTo, zoomToFit, zoomToSelection } from "./view";

const doc = () => makeDoc([comp("Home", "r")], [el("r", "Home", null, ["a"]), el("a", "Home", "r")], [page("p1", [item("f1", "Home", 0, 0, { width: 400, height: 300 })])]);

function tab(viewport: Viewport, canvas: FakeCanvas = {}, selection: string[] = []) {
  const ctx = editorTab(doc(), canvas);
  ctx.ui.setState({ viewport, selection });
  return ctx;
}
const viewportOf = (ctx: ReturnType<typeof tab>) => ctx.ui.getState().viewport;

describe("view maths", () => {
  // The canvas host is 1000 × 800, so its centre is (500, 400).
  it.each<[string, Viewport, number, number]>([
    ["zoom in at 40 stops at 64", { x: 0, y: 0, scale: 40 }, 2, 64],
    ["zoom in at 1 doubles", { x: 0, y: 0, scale: 1 }, 2, 2],
    ["zoom out at 0.015 stops at 0.01", { x: 0, y: 0, scale: 0.015 }, 0.5, 0.01],
  ])("%s, keeping the world point at the canvas centre in place", (_name, start, factor, scale) => {
    const ctx = tab(start);
    const worldAtCentre = { x: (500 - start.x) / start.scale, y: (400 - start.y) / start.scale };
    zoomBy(ctx, factor);
    const v = viewportOf(ctx);
    expect(v.scale).toBeCloseTo(scale, 9);
    expect(worldAtCentre.x * v.scale + v.x).toBeCloseTo(500, 6);
    expect(worldAtCentre.y * v.scale + v.y).toBeCloseTo(400, 6);
  });

  it("zoom to 100 % scales about the canvas centre", () => {
    const ctx = tab({ x: 100, y: 0, scale: 0.5 });
    zoomTo(ctx, 1);
    // The world point (800, 800) was at the centre and stays there.
    expect(viewportOf(ctx)).toEqual({ x: 500 - 800, y: 400 - 800, scale: 1 });
  });

  it.each<[string, FakeCanvas, string[], (v: Viewport) => void]>([
    // A 20 × 10 box would fit at 43 ×: the selection stops at 400 %.
    ["zoom to selection never passes 400 %", { boxes: { a: { x: 100, y: 100, width: 20, height: 10 } } }, ["a"], (v) => expect(v.scale).toBe(4)],
    // Nothing selected measurable: the page's one 400 × 300 frame, which would fit at 2.24 ×, at 100 %.
    ["zoom to selection with nothing selected fits the page at most at 100 %", {}, [], (v) => expect(v).toEqual({ x: 300, y: 250, scale: 1 })],
    ["zoom to selection of layers without a box fits the page", {}, ["a"], (v) => expect(v.scale).toBe(1)],
    // A panel covers the left 200 px: the fitted selection is centred in the rest and shifted by its origin.
    ["fitting leaves out the covered part", { area: { x: 200, y: 0, width: 800, height: 800 }, boxes: { a: { x: 0, y: 0, width: 672, height: 100 } } }, ["a"],
      (v) => expect(v).toEqual({ x: 200 + 400 - 336, y: 400 - 50, scale: 1 })],
  ])("%s", (_name, canvas, selection, check) => {
    const ctx = tab({ x: 0, y: 0, scale: 1 }, canvas, selection);
    zoomToSelection(ctx);
    check(viewportOf(ctx));
  });

  it("zoom to fit never passes 100 % and does nothing for an empty page", () => {
    const ctx = tab({ x: 7, y: 7, scale: 3 });
    expect(zoomToFit(ctx)).toBe(true);
    expect(viewportOf(ctx).scale).toBe(1);
    const empty = editorTab(makeDoc([], [], [page("p1")]));
    empty.ui.setState({ viewport: { x: 7, y: 7, scale: 3 } });
    expect(zoomToFit(empty)).toBe(false);
    expect(empty.ui.getState().viewport).toEqual({ x: 7, y: 7, scale: 3 });
  });
});

describe("preview switch", () => {
  it("toggles the mode, clears the hover and returns to the select tool; a read-only tab stays as it is", () => {
    const ctx = tab({ x: 0, y: 0, scale: 1 });
    ctx.ui.setState({ tool: "rectangle", hover: "a" });
    switchPreview(ctx);
    expect(ctx.ui.getState()).toMatchObject({ mode: "preview", hover: null, tool: "select" });
    switchPreview(ctx);
    expect(ctx.ui.getState().mode).toBe("design");
    ctx.ui.setState({ readOnly: { title: "v1", exit: () => {} }, tool: "hand" });
    switchPreview(ctx);
    expect(ctx.ui.getState()).toMatchObject({ mode: "design", tool: "hand" });
  });
});

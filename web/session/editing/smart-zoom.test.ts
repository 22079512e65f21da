// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";
import { fitViewport, type Rect, type UiState } from "../canvas";
import { createSession, createTabContext, skeletonDocument, type TabContext } from "../design";
import { installSmartZoom, smartZoomAt, smartZoomOnDoubleClick, type SmartZoomPick } from "./smart-zoom";

const HOST = { width: 1000, height: 600 };

/** A tab whose canvas draws a frame and a button at fixed host boxes (at the starting viewport). */
function tab(): { ctx: TabContext; chain: string[] } {
  const doc = skeletonDocument();
  const [first, ...rest] = doc.pages;
  const session = createSession({ doc: { ...doc, pages: [{ ...first, items: [{ id: "frame", component: "App", props: {}, x: 0, y: 0, width: 400, height: 300 }] }, ...rest] } });
  const ctx = createTabContext(session);
  const drawn: Record<string, Rect> = { frame: { x: 100, y: 100, width: 200, height: 150 }, button: { x: 150, y: 120, width: 40, height: 10 } };
  const state = { chain: ["frame", "button"] };
  vi.spyOn(ctx.surface, "hostSize", "get").mockReturnValue(HOST);
  vi.spyOn(ctx.surface, "visibleArea").mockReturnValue({ x: 0, y: 0, ...HOST });
  vi.spyOn(ctx.surface, "clientToHost").mockImplementation((x, y) => ({ x, y }));
  vi.spyOn(ctx.surface, "chainAt").mockImplementation(() => state.chain);
  // Boxes are as drawn at the first viewport; the tests only measure there.
  vi.spyOn(ctx.surface, "hostBoxOf").mockImplementation((id) => drawn[id] ?? null);
  ctx.ui.setState({ viewport: { x: 100, y: 100, scale: 0.5 } });
  return { ctx, chain: state.chain };
}

// What a single click picks with nothing selected: the frame's top-level layer.
const pickTopLayer: SmartZoomPick = (chain) => chain[1] ?? chain[0] ?? null;
const viewport = (ctx: TabContext) => ctx.ui.getState().viewport;

describe("smart zoom", () => {
  it("fits the picked button with a 64 px margin, at most 400 %, and the same gesture restores the view exactly", () => {
    const { ctx } = tab();
    const start = viewport(ctx);
    smartZoomAt(ctx, { x: 160, y: 125 }, pickTopLayer);
    // World box of the button: (100, 40), 80 × 20; the height alone would allow 23.6.
    expect(viewport(ctx)).toEqual(fitViewport({ x: 100, y: 40, width: 80, height: 20 }, HOST, 64, 4));
    expect(viewport(ctx).scale).toBe(4);
    smartZoomAt(ctx, { x: 0, y: 0 }, pickTopLayer);
    expect(viewport(ctx)).toBe(start);
    // The memory went with the restore: the next gesture zooms in again.
    smartZoomAt(ctx, { x: 160, y: 125 }, pickTopLayer);
    expect(viewport(ctx).scale).toBe(4);
  });

  it("zooms in anew after a pan instead of restoring, and counts sub-pixel drift as no pan", () => {
    const { ctx } = tab();
    const start = viewport(ctx);
    smartZoomAt(ctx, { x: 160, y: 125 }, pickTopLayer);
    const zoomed = viewport(ctx);
    ctx.ui.setState({ viewport: { ...zoomed, x: zoomed.x + 0.4, scale: zoomed.scale + 0.00005 } });
    smartZoomAt(ctx, { x: 160, y: 125 }, pickTopLayer);
    expect(viewport(ctx)).toBe(start);
    smartZoomAt(ctx, { x: 160, y: 125 }, pickTopLayer);
    ctx.ui.setState({ viewport: { ...viewport(ctx), x: viewport(ctx).x + 30 } });
    const panned = viewport(ctx);
    smartZoomAt(ctx, { x: 160, y: 125 }, () => "frame");
    expect(viewport(ctx)).not.toBe(start);
    expect(viewport(ctx)).not.toEqual(panned);
  });

  it("fits the page on empty canvas with nothing selected, and the selection when there is one", () => {
    const { ctx } = tab();
    smartZoomAt(ctx, { x: 900, y: 500 }, () => null);
    // The page is the frame as drawn: world (0, 0), 400 × 300, at most 100 %.
    expect(viewport(ctx)).toEqual(fitViewport({ x: 0, y: 0, width: 400, height: 300 }, HOST, 64, 1));
    const other = tab().ctx;
    other.ui.setState({ selection: ["button"] });
    smartZoomAt(other, { x: 900, y: 500 }, () => null);
    expect(viewport(other)).toEqual(fitViewport({ x: 100, y: 40, width: 80, height: 20 }, HOST, 64, 4));
  });
});

describe("the double-click trigger", () => {
  const click = (over: Partial<MouseEventInit> = {}) => new MouseEvent("dblclick", { clientX: 160, clientY: 125, bubbles: true, cancelable: true, ...over });
  it.each<[string, Partial<UiState>, Partial<MouseEventInit>, boolean]>([
    ["hand tool", { tool: "hand" }, {}, true],
    ["Space held", { spaceHeld: true }, {}, true],
    ["Control", {}, { ctrlKey: true }, true],
    ["Control with Command", {}, { ctrlKey: true, metaKey: true }, false],
    ["select tool alone", {}, {}, false],
    ["preview mode", { tool: "hand", mode: "preview" }, {}, false],
    ["editing text", { tool: "hand", editingText: "t1" }, {}, false],
  ])("%s: zooms %s", (_name, state, init, zooms) => {
    const { ctx } = tab();
    ctx.ui.setState(state);
    const before = viewport(ctx);
    const e = click(init);
    expect(smartZoomOnDoubleClick(ctx, e, pickTopLayer)).toBe(zooms);
    expect(e.defaultPrevented).toBe(zooms);
    expect(viewport(ctx) !== before).toBe(zooms);
  });

  it("is taken once, by the canvas view's listener before the canvas's own handling, until removed", () => {
    const { ctx } = tab();
    ctx.ui.setState({ tool: "hand" });
    const element = document.createElement("div");
    const inner = document.createElement("div");
    element.append(inner);
    document.body.append(element);
    const canvasOwn = vi.fn();
    inner.addEventListener("dblclick", canvasOwn);
    const remove = installSmartZoom(ctx, element, pickTopLayer);
    const e = click();
    inner.dispatchEvent(e);
    expect(canvasOwn).not.toHaveBeenCalled();
    expect(viewport(ctx).scale).toBe(4);
    // The press code handing the same event on does not zoom back out.
    expect(smartZoomOnDoubleClick(ctx, e, pickTopLayer)).toBe(true);
    expect(viewport(ctx).scale).toBe(4);
    remove();
    inner.dispatchEvent(click());
    expect(canvasOwn).toHaveBeenCalledTimes(1);
    expect(viewport(ctx).scale).toBe(4);
    element.remove();
  });
});

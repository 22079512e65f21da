// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { rankSections } from "../../shell/palette";
import { toastStore } from "../../shell/kit/toasts";
import type { TabContext } from "../design/context";
import { imageSourceQuestion } from "../drawing";
import { installCanvasKeys } from "../editor/canvas-keys";
import { editorTab } from "../editor/tab.test-support";
import { dialogPosition, QuickInsertDialog } from "./dialog";
import { readIconSet } from "./icons";
import { closeQuickInsert, installQuickInsert, quickInsertPlacement, quickInsertSections } from "./quick-insert";

const SET = readIconSet({
  icons: {
    "arrow-big-right": { body: "<path d=\"M1 1\"/>" },
    "arrow-right": { body: "<path d=\"M2 2\"/>" },
    "move-right": { body: "<path d=\"M3 3\"/>" },
    "house": { body: "<path d=\"M4 4\"/>" },
  },
  aliases: { "arrow-move": { parent: "move-right" } },
});

vi.mock("./icons", async (actual) => {
  const real = await actual<typeof import("./icons")>();
  return { ...real, loadIconSet: async () => SET };
});

const stops: Array<() => void> = [];
afterEach(() => {
  cleanup();
  stops.splice(0).forEach((stop) => stop());
  closeQuickInsert();
  toastStore.setState({ toasts: [] });
  document.body.innerHTML = "";
});

/** A tab whose canvas host starts 50 px right and 40 px down the window; the visible part leaves out the left 100 px. */
function tab(): TabContext {
  const ctx = editorTab(makeDoc([comp("Home", "r")], [el("r", "Home", null)], [page("p1", [item("f1", "Home", 0, 0)])]), {
    size: { width: 1000, height: 800 },
    area: { x: 100, y: 0, width: 900, height: 800 },
  });
  Object.assign(ctx.surface, { clientToHost: (x: number, y: number) => ({ x: x - 50, y: y - 40 }) });
  stops.push(installCanvasKeys(ctx), installQuickInsert(ctx));
  return ctx;
}

const slash = (target: EventTarget = document.body) =>
  target.dispatchEvent(new KeyboardEvent("keydown", { key: "/", code: "Slash", bubbles: true, cancelable: true }));
const move = (x: number, y: number) => window.dispatchEvent(new PointerEvent("pointermove", { clientX: x, clientY: y }));

describe("opening quick insert", () => {
  it("opens at the pointer on the canvas, else at the canvas centre, and not from a text field or while text is edited", () => {
    const ctx = tab();
    move(400, 300);
    slash();
    expect(quickInsertPlacement.getState().at).toMatchObject({ ctx, host: { x: 350, y: 260 }, client: { x: 400, y: 300 } });

    closeQuickInsert();
    move(60, 300); // over the part of the host the left panel covers
    slash();
    expect(quickInsertPlacement.getState().at).toMatchObject({ host: { x: 550, y: 400 }, client: { x: 600, y: 440 } });

    closeQuickInsert();
    const field = document.body.appendChild(document.createElement("input"));
    slash(field);
    ctx.ui.setState({ editingText: "r" });
    slash();
    expect(quickInsertPlacement.getState().at).toBeNull();
  });

  it("closes when the tab's wiring goes", () => {
    const ctx = tab();
    slash();
    expect(quickInsertPlacement.getState().at?.ctx).toBe(ctx);
    stops.splice(0).forEach((stop) => stop());
    expect(quickInsertPlacement.getState().at).toBeNull();
  });
});

describe("the quick insert list", () => {
  const placement = () => ({ ctx: tab(), host: { x: 10, y: 10 }, client: { x: 10, y: 10 } });

  it("shows only Layers with all its entries for an empty query, and ranks icons with their aliases for a query", () => {
    const sections = quickInsertSections(placement(), SET);
    expect(rankSections(sections, "").map((s) => [s.title, s.entries.map((e) => e.label)])).toEqual([["Layers", ["Text", "Frame", "Image"]]]);
    const found = rankSections(sections, "arrow right");
    expect(found.map((s) => s.title)).toEqual(["Icons"]);
    expect(found[0].entries.map((e) => e.id)).toEqual(["icon:arrow-right", "icon:arrow-big-right", "icon:move-right"]);
    const arrow = found[0].entries[0];
    expect(decodeURIComponent(arrow.picture!.slice("data:image/svg+xml,".length))).toBe(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path d=\"M2 2\"/></svg>",
    );
    expect(found[0].entries[2].detail).toBe("arrow-move");
    expect(quickInsertSections(placement(), null).find((s) => s.title === "Icons")!.entries).toEqual([]);
  });

  it("lists the insertable components and the shader kinds", () => {
    const at = placement();
    at.ctx.session.history.apply({ label: "Add", origin: "user", ops: [
      { op: "component", name: "Badge", set: { name: "Badge", props: [], variantMaps: [], rootId: null } },
    ] });
    const sections = quickInsertSections(at, null);
    expect(rankSections(sections, "").map((s) => [s.title, s.entries.map((e) => e.label)])).toEqual([
      ["Layers", ["Text", "Frame", "Image"]], ["Components", ["Badge"]],
    ]);
    expect(rankSections(sections, "noise").flatMap((s) => s.entries.map((e) => e.id)).sort()).toEqual(["shader:perlin-noise", "shader:simplex-noise"]);
  });

  it("says it could not add an entry that places nothing", async () => {
    // The fake tab has no class engine, so no layer can be built.
    const text = quickInsertSections(placement(), SET)[0].entries[0];
    await text.run();
    expect(toastStore.getState().toasts.map((t) => t.title)).toEqual(["Could not add Text"]);
  });

  it("asks for an image source first and places nothing when the question is cancelled", async () => {
    const here = placement();
    const image = quickInsertSections(here, SET)[0].entries[2];
    const cancelled = image.run() as Promise<void>;
    imageSourceQuestion.getState().answer?.(null);
    await cancelled;
    expect(toastStore.getState().toasts).toEqual([]);
    const answered = image.run() as Promise<void>;
    imageSourceQuestion.getState().answer?.({ kind: "address", src: "https://example.com/a.png" });
    await answered;
    // The source reached the image tool; the fake tab has no class engine to build the layer with.
    expect(here.ctx.ui.getState()).toMatchObject({ imageSrc: "https://example.com/a.png", tool: "select" });
    expect(toastStore.getState().toasts.map((t) => t.title)).toEqual(["Could not add Image"]);
  });
});

describe("the Quick insert dialog", () => {
  it.each([
    ["near the bottom-right corner it keeps 8 px inside", { x: 924, y: 668 }, { left: 728, top: 400 }],
    ["in the open it sits at the point", { x: 100, y: 50 }, { left: 100, top: 50 }],
    ["past the top-left it stays 8 px in", { x: -20, y: 2 }, { left: 8, top: 8 }],
  ])("%s", (_name, at, position) => {
    expect(dialogPosition(at, { width: 288, height: 360 }, { width: 1024, height: 768 })).toEqual(position);
  });

  it("closes first and then runs an entry, and closes on Escape and on a press outside", async () => {
    const ctx = tab();
    render(<QuickInsertDialog ctx={ctx} />);
    act(() => quickInsertPlacement.setState({ at: { ctx, host: { x: 10, y: 10 }, client: { x: 10, y: 10 } } }));
    const box = screen.getByRole("combobox", { name: "Insert text, a frame, an image, a component or an icon" });
    fireEvent.change(box, { target: { value: "house" } });
    expect(await screen.findByRole("option", { name: "house" })).toBeTruthy();
    fireEvent.keyDown(box, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Quick insert" })).toBeNull();

    act(() => quickInsertPlacement.setState({ at: { ctx, host: { x: 10, y: 10 }, client: { x: 10, y: 10 } } }));
    fireEvent.pointerDown(document.body);
    expect(quickInsertPlacement.getState().at).toBeNull();

    act(() => quickInsertPlacement.setState({ at: { ctx, host: { x: 10, y: 10 }, client: { x: 10, y: 10 } } }));
    fireEvent.click(screen.getByRole("option", { name: "Frame" }));
    expect(quickInsertPlacement.getState().at).toBeNull();
  });
});

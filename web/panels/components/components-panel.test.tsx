// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { ElementNode, InstanceNode } from "../../document/model";
import { comp, el, inst, item, makeDoc, page, text } from "../../document/test-docs";
import { editorTab } from "../../session/editor/tab.test-support";
import { editingHandlers } from "../../session/editing/handlers";
import { installDrawing } from "../../session/drawing";
import { lendClipboardDrop } from "../../session/clipboard";
import { toastStore } from "../../shell/kit/toasts";
import { ComponentsPanel, componentDragData } from ".";

// The pictures are drawn in a real browser (the browser test); here they come from a stand-in at once.
vi.mock("./pictures", async (importOriginal) => {
  const real = await importOriginal<typeof import("./pictures")>();
  return { ...real, componentPictures: real.createPictureCache({ draw: async (_doc, name) => `blob:${name}`, idle: async () => undefined }) };
});

afterEach(() => {
  cleanup();
  toastStore.setState({ toasts: [] });
  vi.unstubAllGlobals();
});

const named = (node: ElementNode, name: string): ElementNode => ({ ...node, attrs: [{ name: "data-name", value: { kind: "literal", value: name } }] });
const design = () =>
  makeDoc(
    [comp("Home", "r"), comp("Button", "b"), comp("Chip", "c"), comp("Old", "o", { locked: { source: "", diagnostics: [] } })],
    [el("r", "Home", null, ["x", "t"]), inst("x", "Home", "r", "Button"), text("t", "Home", "r", "Hi"),
      named(el("b", "Button", null), "Buttons / Primary"), el("c", "Chip", null), el("o", "Old", null)],
    [page("p1", [item("f1", "Home", 0, 0, { width: 400, height: 300 })]), page("lib", [item("f2", "Button", 600, 0), item("f3", "Old", 600, 300)], { kind: "components", name: "Library" })],
  );

function show() {
  const base = editorTab(design(), { size: { width: 1000, height: 800 } });
  const ctx = { ...base, surface: { ...base.surface, hitElements: () => [] } } as typeof base;
  render(<ComponentsPanel ctx={ctx} />);
  return ctx;
}
const toasts = () => toastStore.getState().toasts.map((t) => t.title);

describe("the Components panel", () => {
  it("groups, searches and marks locked components", () => {
    show();
    expect(screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"))).toEqual(["Library / Buttons", "Not on a page", "Library", "Add a kit"]);
    expect(screen.getByRole("button", { name: "Old, locked" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("button", { name: "Go to Old" }).hasAttribute("disabled")).toBe(false);
    expect(screen.getByRole("button", { name: "Insert Primary" }).textContent).toContain("1 instance");
    expect(screen.getByRole("button", { name: "Insert Chip" }).textContent).toContain("0 instances");
    fireEvent.change(screen.getByRole("searchbox", { name: "Search components" }), { target: { value: "butt prim" } });
    expect(screen.getAllByRole("listitem").map((li) => li.getAttribute("data-component"))).toEqual(["Button"]);
    fireEvent.change(screen.getByRole("searchbox", { name: "Search components" }), { target: { value: "zzz" } });
    expect(screen.getByText("No components match “zzz”.")).toBeTruthy();
    expect(componentDragData("Button")).toEqual({ "application/x-plovik-component": "Button", "text/plain": "<Button />" });
    expect(screen.queryAllByRole("listitem")).toEqual([]);
  });

  it("inserts at the centre, goes to the main component and tells why a kit cannot be added", () => {
    vi.stubGlobal("requestAnimationFrame", (f: FrameRequestCallback) => (f(0), 0));
    const ctx = show();
    fireEvent.click(screen.getByRole("button", { name: "Insert Chip" }));
    const [id] = ctx.ui.getState().selection;
    expect(ctx.session.store.document().nodes.get(id)).toMatchObject({ kind: "instance", of: "Chip" });
    fireEvent.click(screen.getByRole("button", { name: "Go to Old" }));
    expect(ctx.ui.getState()).toMatchObject({ pageId: "lib", selection: ["o"] });
    fireEvent.click(screen.getByRole("button", { name: "HeroUI" }));
    expect(toasts()).toEqual(["Could not add the HeroUI kit: The design API is not available yet."]);
  });

  it("makes the selected layer a component and exposes its text as a prop", () => {
    const ctx = show();
    act(() => ctx.ui.setState({ selection: ["t"] }));
    const make = within(screen.getByRole("region", { name: "Make component" }));
    const expose = within(screen.getByRole("region", { name: "Expose as prop" }));
    expect(expose.getByRole("combobox", { name: "What to expose" }).textContent).toBe("Text");
    expect(expose.getByRole("textbox", { name: "Prop name" }).getAttribute("placeholder")).toBe("label");
    fireEvent.click(expose.getByRole("button", { name: "Expose text" }));
    const doc = ctx.session.store.document();
    expect(doc.components.get("Home")!.props.map((p) => p.name)).toEqual(["label"]);
    expect(doc.nodes.get("t")).toMatchObject({ kind: "ref", prop: "label" });
    act(() => ctx.ui.setState({ selection: ["x"] }));
    expect(make.getByRole("textbox", { name: "Component name" }).getAttribute("placeholder")).toBe("Component1");
    fireEvent.change(make.getByRole("textbox", { name: "Component name" }), { target: { value: "  Cta " } });
    fireEvent.click(make.getByRole("button", { name: "Make" }));
    expect(ctx.session.store.document().components.has("Cta")).toBe(true);
  });

  it("a component dropped on the canvas goes in where it lands", async () => {
    const ctx = show();
    const stopDrawing = installDrawing(ctx);
    const stopDrop = lendClipboardDrop(ctx);
    const data = componentDragData("Chip");
    const transfer = { types: Object.keys(data), items: [], files: [], getData: (type: string) => data[type] ?? "" } as unknown as DataTransfer;
    expect(editingHandlers(ctx.ui).acceptsDrop!(transfer)).toBe(true);
    editingHandlers(ctx.ui).drop!({ dataTransfer: transfer } as unknown as DragEvent, { x: 200, y: 100 });
    await vi.waitFor(() => expect(ctx.ui.getState().selection).toHaveLength(1));
    const [id] = ctx.ui.getState().selection;
    const node = ctx.session.store.document().nodes.get(id) as InstanceNode;
    expect(node).toMatchObject({ kind: "instance", of: "Chip", component: "Frame" });
    expect(ctx.session.history.peekUndo()?.label).toBe("Add Frame");
    stopDrop();
    stopDrawing();
  });

});

// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ElementNode, InstanceNode } from "../../document/model";
import { comp, el, inst, item, makeDoc, page, text } from "../../document/test-docs";
import { editorTab } from "../../session/editor/tab.test-support";
import { editingHandlers } from "../../session/editing/handlers";
import { installDrawing } from "../../session/drawing";
import { lendClipboardDrop } from "../../session/clipboard";
import { toastStore } from "../../shell/kit/toasts";
import { runInEditor } from "../../design-api/in-editor";
import type { TabContext } from "../../session/design/context";
import { provideShellServices } from "../../shell/services";
import { ComponentsPanel, componentDragData } from ".";
import { kitFailure } from "./kits";

// The pictures are drawn in a real browser (the browser test); here they come from a stand-in at once.
vi.mock("./pictures", async (importOriginal) => {
  const real = await importOriginal<typeof import("./pictures")>();
  return { ...real, componentPictures: real.createPictureCache({ draw: async (_doc, name) => `blob:${name}`, idle: async () => undefined }) };
});

const stops: (() => void)[] = [];
afterEach(() => {
  for (const stop of stops.splice(0)) stop();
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
  const ctx = { ...base, surface: { ...base.surface, hitElements: () => [], hitTop: () => null } } as typeof base;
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

  it("inserts at the centre and goes to the main component", () => {
    vi.stubGlobal("requestAnimationFrame", (f: FrameRequestCallback) => (f(0), 0));
    const ctx = show();
    fireEvent.click(screen.getByRole("button", { name: "Insert Chip" }));
    const [id] = ctx.ui.getState().selection;
    expect(ctx.session.store.document().nodes.get(id)).toMatchObject({ kind: "instance", of: "Chip" });
    fireEvent.click(screen.getByRole("button", { name: "Go to Old" }));
    expect(ctx.ui.getState()).toMatchObject({ pageId: "lib", selection: ["o"] });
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

describe("adding a kit", () => {
  // The design API's runtime starts with the first kit, which takes a while on a loaded machine.
  const WAIT = { timeout: 60_000 };
  const runDesignSnippet = (tab: unknown, label: string, snippet: string) => runInEditor({ session: (tab as TabContext).session, ctx: tab as TabContext }, label, snippet);
  const labels = (ctx: TabContext) => ctx.session.history.steps().done.map((s: { label: string }) => s.label);
  const kitNames = ["Avatar", "Badge", "Button", "Card", "Checkbox", "Input", "Separator", "Switch", "Tab", "Tabs", "Tooltip"];
  const blank = () => makeDoc([comp("Home", "r")], [el("r", "Home", null)], [page("p1", [item("f1", "Home", 0, 0, { width: 400, height: 300 })])]);

  function showBlank(services: Parameters<typeof provideShellServices>[0] = { runDesignSnippet }) {
    stops.push(provideShellServices(services));
    const base = editorTab(blank(), { size: { width: 1000, height: 800 } });
    const ctx = { ...base, surface: { ...base.surface, hitElements: () => [], hitTop: () => null } } as typeof base;
    render(<ComponentsPanel ctx={ctx} />);
    return ctx;
  }
  const kitButtons = () => (within(screen.getByRole("region", { name: "Add a kit" })).getAllByRole("button") as HTMLButtonElement[]).filter((b) => !b.hasAttribute("aria-expanded"));

  it("adds the kit as one history entry, lists its components and says when the design has it", async () => {
    const ctx = showBlank();
    expect(screen.getByText("Button, Card, Input, Switch and more, with the variants and the look of the library.")).toBeTruthy();
    expect(kitButtons().map((b) => b.textContent)).toEqual(["shadcn/ui", "HeroUI"]);
    fireEvent.click(screen.getByRole("button", { name: "shadcn/ui" }));
    // While it runs every kit button waits, and the busy one says so.
    expect(kitButtons().map((b) => [b.textContent, b.disabled])).toEqual([["Adding shadcn/ui…", true], ["HeroUI", true]]);
    await waitFor(() => expect(toasts()).toEqual(["Added the shadcn/ui kit: 11 components"]), WAIT);
    expect(kitButtons().map((b) => [b.textContent, b.disabled])).toEqual([["shadcn/ui", false], ["HeroUI", false]]);
    expect(labels(ctx)).toEqual(["Add shadcn/ui kit"]);
    const doc = ctx.session.store.document();
    expect(screen.getAllByRole("listitem").map((li) => li.getAttribute("data-component")).filter((n) => n !== "Home").sort()).toEqual(kitNames);
    // Its tokens come with it, light and dark, in the same entry.
    expect(doc.theme.tokens.find((t) => t.name === "--color-primary")?.value).toBe("#171717");
    expect(doc.theme.modes[0].modes[0]).toMatchObject({ value: "dark" });
    expect(doc.theme.modes[0].modes[0].overrides.find((t) => t.name === "--color-primary")?.value).toBe("#e5e5e5");

    // A kit component inserts like any other, as one more entry.
    act(() => ctx.ui.setState({ pageId: "p1" }));
    vi.stubGlobal("requestAnimationFrame", (f: FrameRequestCallback) => (f(0), 0));
    fireEvent.click(screen.getByRole("button", { name: "Insert Button" }));
    const [id] = ctx.ui.getState().selection;
    expect(ctx.session.store.document().nodes.get(id)).toMatchObject({ kind: "instance", of: "Button" });
    expect(labels(ctx)).toHaveLength(2);

    toastStore.setState({ toasts: [] });
    fireEvent.click(screen.getByRole("button", { name: "shadcn/ui" }));
    await waitFor(() => expect(toasts()).toEqual(["The design has the shadcn/ui kit already"]), WAIT);
    expect(labels(ctx)).toHaveLength(2);

    // One undo past the insert takes the whole kit away: components and tokens.
    act(() => { ctx.session.history.undo(); ctx.session.history.undo(); });
    const undone = ctx.session.store.document();
    expect([...undone.components.keys()]).toEqual(["Home"]);
    expect(undone.theme).toEqual(blank().theme);
  }, 120_000);

  it.each([
    { what: "without the design API", services: {}, readOnly: false, notice: "Could not add the HeroUI kit: The design API is not available yet." },
    { what: "in a version preview", services: { runDesignSnippet }, readOnly: true, notice: "Could not add the HeroUI kit: Leave the version preview first." },
    {
      what: "when the run fails",
      services: { runDesignSnippet: async () => { throw new Error("UseKit: the theme could not be read at line 1 of the snippet:\n1 | return UseKit(\"heroui\")"); } },
      readOnly: false,
      notice: "Could not add the HeroUI kit: UseKit: the theme could not be read",
    },
  ])("$what, the failure is told and nothing changes", async ({ services, readOnly, notice }) => {
    const ctx = showBlank(services);
    if (readOnly) act(() => ctx.ui.setState({ readOnly: { title: "Version 3", exit: () => {} } }));
    const before = ctx.session.store.document();
    fireEvent.click(screen.getByRole("button", { name: "HeroUI" }));
    await waitFor(() => expect(toasts()).toEqual([notice]), WAIT);
    expect(ctx.session.store.document()).toBe(before);
    expect(labels(ctx)).toEqual([]);
    expect(kitButtons().every((b) => !b.disabled)).toBe(true);
  });

  it.each([
    ["Unknown kit at line 1 of the snippet:\n1 | return UseKit()", "Unknown kit"],
    ["one line", "one line"],
    ["ends at line 12 of the snippet:", "ends"],
  ])("%j is told as %j", (message, told) => {
    expect(kitFailure(new Error(message))).toBe(told);
  });
});

// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { DesignDocument, ElementNode, Node } from "../../document/model";
import { comp, el, item, makeDoc, page, text } from "../../document/test-docs";
import { printTheme } from "../../document/theme";
import { editorTab } from "../../session/editor/tab.test-support";
import { classEngineFor } from "../../session/styles";
import { toastStore } from "../../shell/kit/toasts";
import type { TabContext } from "../../session/design/context";
import { PropertiesPanel } from "./properties-panel";

const opened = vi.hoisted(() => [] as string[]);
const engineHeld = vi.hoisted(() => ({ held: false }));
vi.mock("../../session/styles", async (actual) => {
  const real = await actual<typeof import("../../session/styles")>();
  // A held engine never gets ready, as while a slow theme builds.
  return { ...real, useClassEngine: (theme: string) => (engineHeld.held ? null : real.useClassEngine(theme)) };
});
vi.mock("../../shell/bridge", async (actual) => ({
  ...(await actual<typeof import("../../shell/bridge")>()),
  openExternalLink: async (url: string) => void opened.push(url),
}));

const styled = (node: Node, classes: string[], attrs: ElementNode["attrs"] = []): Node => ({ ...(node as ElementNode), className: { classes, parts: [] }, attrs });
const story = (base: string): ElementNode["attrs"] => [
  { name: "data-pv-storybook", value: { kind: "literal", value: base } },
  { name: "data-pv-story", value: { kind: "literal", value: "card--default" } },
  { name: "data-pv-title", value: { kind: "literal", value: "Card" } },
];

function cardDoc(storyBase = "https://ui.example.com"): DesignDocument {
  return makeDoc(
    [comp("Card", "r")],
    [
      styled(el("r", "Card", null, ["a", "b"]), ["flex"], story(storyBase)),
      styled(el("a", "Card", "r", ["t"]), ["flex", "text-sm"]),
      text("t", "Card", "a", "Hello"),
      styled(el("b", "Card", "r"), ["flex", "gap-2"]),
    ],
    [page("p1", [item("i1", "Card", 10, 20, { width: 300 })])],
  );
}

beforeAll(async () => {
  // The panel's engine is the shared one of the theme: build it before the first render waits on it.
  await classEngineFor(printTheme(cardDoc().theme));
}, 60_000);

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  engineHeld.held = false;
  opened.length = 0;
  toastStore.setState({ toasts: [] });
  localStorage.clear();
});

function show(doc = cardDoc(), selection: string[] = []): TabContext {
  const ctx = editorTab(doc);
  ctx.ui.setState({ selection });
  render(<PropertiesPanel ctx={ctx} />);
  return ctx;
}
const labels = (ctx: TabContext) => ctx.session.history.steps().done.map((s) => s.label);
const node = (ctx: TabContext, id: string) => ctx.session.store.document().nodes.get(id) as ElementNode;

describe("the properties panel", () => {
  it("says what to do with nothing selected, and follows the selection", async () => {
    const ctx = show();
    expect(screen.getByText("Select a layer to see its properties.")).toBeTruthy();
    act(() => ctx.ui.setState({ selection: ["b"] }));
    expect(screen.queryByText("Select a layer to see its properties.")).toBeNull();
    expect(screen.getByRole("img", { name: "Element <div>" })).toBeTruthy();
    expect(await screen.findByRole("region", { name: "Classes" })).toBeTruthy();
  });

  it("edits both of two selected layers: removing a shared class and adding only the classes each lacks", async () => {
    const ctx = show(cardDoc(), ["a", "b"]);
    expect(screen.getByRole("img", { name: "2 layers" })).toBeTruthy();
    const classes = within(await screen.findByRole("region", { name: "Classes" }));
    // only the shared class is a chip, and the lists differ
    expect(classes.queryByRole("button", { name: "Remove gap-2" })).toBeNull();
    expect(classes.getByText("Mixed")).toBeTruthy();
    const add = classes.getByRole("textbox", { name: "Add classes" });
    fireEvent.change(add, { target: { value: "p-4 p-4 flex" } });
    fireEvent.keyDown(add, { key: "Enter" });
    expect(node(ctx, "a").className.classes).toEqual(["flex", "text-sm", "p-4"]);
    expect(node(ctx, "b").className.classes).toEqual(["flex", "gap-2", "p-4"]);
    // Quick keyless edits of the same fields merge; this one is meant to be an entry of its own.
    ctx.session.history.seal();
    fireEvent.click(classes.getByRole("button", { name: "Remove flex" }));
    expect(node(ctx, "a").className.classes).toEqual(["text-sm", "p-4"]);
    expect(node(ctx, "b").className.classes).toEqual(["gap-2", "p-4"]);
    expect(labels(ctx)).toEqual(["Add classes", "Remove class"]);
  });

  it("renames a layer at its name attribute and a frame's component only by a PascalCase name", async () => {
    const ctx = show(cardDoc(), ["b"]);
    const name = screen.getByRole("textbox", { name: "Layer name" }) as HTMLInputElement;
    expect(name.placeholder).toBe("div");
    fireEvent.change(name, { target: { value: "  Footer " } });
    fireEvent.keyDown(name, { key: "Enter" });
    expect(node(ctx, "b").attrs).toEqual([{ name: "data-name", value: { kind: "literal", value: "Footer" } }]);

    act(() => ctx.ui.setState({ selection: ["i1"] }));
    const frameName = screen.getByRole("textbox", { name: "Layer name" });
    fireEvent.change(frameName, { target: { value: "profile card" } });
    fireEvent.blur(frameName);
    expect(toastStore.getState().toasts.map((t) => t.title)).toContain("Could not rename frame");
    expect(ctx.session.store.document().components.has("Card")).toBe(true);
    fireEvent.change(frameName, { target: { value: "Profile" } });
    fireEvent.keyDown(frameName, { key: "Enter" });
    expect(ctx.session.store.document().components.has("Profile")).toBe(true);
    expect(labels(ctx)).toEqual(["Rename layer", "Rename frame"]);
  });

  it("lets a cleared or zero frame width hug its content, and rounds moves", () => {
    const ctx = show(cardDoc(), ["i1"]);
    const frame = within(screen.getByRole("region", { name: "Frame" }));
    const width = frame.getByRole("textbox", { name: "Frame width" }) as HTMLInputElement;
    expect(width.value).toBe("300");
    fireEvent.change(width, { target: { value: "0" } });
    fireEvent.keyDown(width, { key: "Enter" });
    expect(ctx.session.store.document().pages[0].items[0]).not.toHaveProperty("width");
    fireEvent.change(width, { target: { value: "250" } });
    fireEvent.blur(width);
    fireEvent.change(width, { target: { value: "" } });
    fireEvent.blur(width);
    expect(ctx.session.store.document().pages[0].items[0]).not.toHaveProperty("width");
    const x = frame.getByRole("textbox", { name: "Frame x" });
    fireEvent.change(x, { target: { value: "12.6" } });
    fireEvent.keyDown(x, { key: "Enter" });
    expect(ctx.session.store.document().pages[0].items[0].x).toBe(13);
    expect(labels(ctx)).toEqual(["Resize frame", "Resize frame", "Resize frame", "Move frame"]);
  });

  it("edits a text layer's content as one entry per run of typing", () => {
    const ctx = show(cardDoc(), ["t"]);
    expect(screen.getByRole("heading", { name: "Hello" })).toBeTruthy();
    const content = screen.getByRole("textbox", { name: "Content" });
    fireEvent.change(content, { target: { value: "Hello w" } });
    fireEvent.change(content, { target: { value: "Hello world" } });
    expect(ctx.session.store.document().nodes.get("t")).toMatchObject({ value: "Hello world" });
    expect(labels(ctx)).toEqual(["Edit text"]);
  });

  it.each<[string, string | null]>([
    ["https://ui.example.com", "https://ui.example.com/?path=/story/card--default"],
    ["javascript:alert(document.cookie)", null],
  ])("opens the story of a Storybook at %j only over the web", async (base, link) => {
    show(cardDoc(base), ["r"]);
    const source = within(screen.getByRole("region", { name: "Source" }));
    const button = source.getByRole("button", { name: "Open in Storybook" }) as HTMLButtonElement;
    expect(button.disabled).toBe(link === null);
    fireEvent.click(button);
    await waitFor(() => expect(opened).toEqual(link ? [link] : []));
  });

  it("shows \"Loading the class engine…\" in place of the element sections only after 300 ms", () => {
    engineHeld.held = true;
    vi.useFakeTimers();
    show(cardDoc(), ["b"]);
    expect(screen.getByRole("img", { name: "Element <div>" })).toBeTruthy();
    act(() => vi.advanceTimersByTime(299));
    expect(screen.queryByText("Loading the class engine…")).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByText("Loading the class engine…")).toBeTruthy();
    expect(screen.queryByRole("region", { name: "Classes" })).toBeNull();
  });

  it("shows an instance's props with resets and writes a changed prop as a literal at its place", () => {
    const doc = makeDoc(
      [comp("Card", "r"), comp("Badge", "g", { props: [
        { name: "tone", type: { kind: "variant", options: ["info", "warn"] }, optional: true, default: "info" },
        { name: "label", type: { kind: "string" }, optional: true, default: "New" },
        { name: "icon", type: { kind: "node" }, optional: true },
      ] })],
      [
        el("r", "Card", null, ["n"]),
        { id: "n", parentId: "r", component: "Card", kind: "instance", of: "Badge", childIds: [], props: [{ name: "label", value: { kind: "literal", value: "Hot" } }] },
        el("g", "Badge", null),
      ],
      [page("p1", [item("i1", "Card")])],
    );
    const ctx = show(doc, ["n"]);
    expect(screen.getByRole("img", { name: "Instance" })).toBeTruthy();
    const props = within(screen.getByRole("region", { name: "Properties" }));
    expect(props.getByText("Slot, edit in the layers")).toBeTruthy();
    expect(props.queryByRole("button", { name: "Reset tone" })).toBeNull();
    fireEvent.change(props.getByRole("combobox", { name: "tone" }), { target: { value: "warn" } });
    const after = () => (ctx.session.store.document().nodes.get("n") as { props: unknown[] }).props;
    expect(after()).toEqual([
      { name: "label", value: { kind: "literal", value: "Hot" } },
      { name: "tone", value: { kind: "literal", value: "warn" } },
    ]);
    ctx.session.history.seal();
    fireEvent.click(props.getByRole("button", { name: "Reset label" }));
    expect(after()).toEqual([{ name: "tone", value: { kind: "literal", value: "warn" } }]);
    expect(labels(ctx)).toEqual(["Change prop", "Reset overrides"]);
  });

  it("previews a chosen state on the canvas while the box is checked, and clears it on leaving", async () => {
    const doc = makeDoc(
      [comp("Card", "r")],
      [el("r", "Card", null, ["k", "b"]), styled(el("k", "Card", "r", [], "button"), ["hover:bg-red-500"]), el("b", "Card", "r")],
      [page("p1", [item("i1", "Card")])],
    );
    const ctx = show(doc, ["k"]);
    const tabs = within(await screen.findByRole("tablist", { name: "State" }));
    expect(tabs.getAllByRole("tab").map((t) => t.textContent)).toEqual(["Default", "Hover", "Focus", "Active", "Disabled"]);
    expect(within(tabs.getByRole("tab", { name: /Hover/ })).getByRole("img", { name: "Set" })).toBeTruthy();
    expect(screen.getByRole("combobox", { name: "Breakpoint" })).toBeTruthy();
    fireEvent.click(tabs.getByRole("tab", { name: /Hover/ }));
    expect(ctx.ui.getState().statePreview).toEqual({ id: "k", state: "hover" });
    // while a state is chosen the breakpoint select is hidden
    expect(screen.queryByRole("combobox", { name: "Breakpoint" })).toBeNull();
    fireEvent.click(screen.getByRole("checkbox", { name: "Preview on canvas" }));
    expect(ctx.ui.getState().statePreview).toBeNull();
    fireEvent.click(screen.getByRole("checkbox", { name: "Preview on canvas" }));
    expect(ctx.ui.getState().statePreview).toEqual({ id: "k", state: "hover" });
    act(() => ctx.ui.setState({ selection: ["b"] }));
    expect(ctx.ui.getState().statePreview).toBeNull();
    expect(screen.queryByRole("tablist", { name: "State" })).toBeNull();
  });

  it("finds a property by name on the key binding, and leaves the key to text fields", async () => {
    show(cardDoc(), ["i1"]);
    const name = screen.getByRole("textbox", { name: "Layer name" });
    name.focus();
    fireEvent.keyDown(name, { key: "/", code: "Slash" });
    expect(screen.queryByRole("textbox", { name: "Find property" })).toBeNull();
    name.blur();
    // With the focus outside the panel the key is quick insert's.
    fireEvent.keyDown(window, { key: "/", code: "Slash" });
    expect(screen.queryByRole("textbox", { name: "Find property" })).toBeNull();
    fireEvent.keyDown(screen.getByRole("button", { name: "Layer actions" }), { key: "/", code: "Slash" });
    const find = screen.getByRole("textbox", { name: "Find property" });
    fireEvent.change(find, { target: { value: "zebra" } });
    expect(screen.getByText("No property is called zebra")).toBeTruthy();
    fireEvent.change(find, { target: { value: "hei" } });
    const found = screen.getAllByRole("option").map((o) => o.textContent);
    expect(found).toEqual(["Frame heightFrame"]);
    fireEvent.keyDown(find, { key: "Enter" });
    expect(screen.queryByRole("textbox", { name: "Find property" })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole("textbox", { name: "Frame height" }));
    // Escape closes the overlay and gives the focus back.
    const layerActions = screen.getByRole("button", { name: "Layer actions" });
    layerActions.focus();
    fireEvent.keyDown(layerActions, { key: "/", code: "Slash" });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Find property" }), { key: "Escape" });
    expect(screen.queryByRole("textbox", { name: "Find property" })).toBeNull();
    expect(document.activeElement).toBe(layerActions);
  });
});

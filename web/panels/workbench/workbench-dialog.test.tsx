// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { Prop } from "../../document/model";
import { comp, el, makeDoc, page } from "../../document/test-docs";
import { storiesPage } from "../../document/stories";
import { editorTab } from "../../session/editor/tab.test-support";
import { toastStore } from "../../shell/kit/toasts";
import { WorkbenchDialog } from "./workbench-dialog";
import { closeWorkbench, openWorkbench, workbench } from "./state";

afterEach(() => {
  act(() => closeWorkbench());
  workbench.setState({ component: null, story: null, filter: "", values: {} });
  cleanup();
  toastStore.setState({ toasts: [] });
});

const prop = (name: string, type: Prop["type"], extra: Partial<Prop> = {}): Prop => ({ name, type, optional: true, ...extra });
const button = comp("Button", "b", {
  props: [
    prop("size", { kind: "variant", options: ["sm", "md", "lg"] }, { default: "md" }),
    prop("disabled", { kind: "boolean" }),
    prop("count", { kind: "number" }, { comment: "@min 0 @max 10 @step 2" }),
    prop("children", { kind: "node" }),
  ],
});

function show(components = [button, comp("Avatar", "a")]) {
  const ctx = editorTab(makeDoc(components, components.map((c) => el(c.rootId!, c.name, null)), [page("p1")]));
  render(<WorkbenchDialog ctx={ctx} />);
  return ctx;
}
const toasts = () => toastStore.getState().toasts.map((t) => t.title);

describe("the component workbench", () => {
  it("opens from its state and closes with Done", () => {
    show();
    expect(screen.queryByRole("dialog")).toBeNull();
    act(() => openWorkbench());
    const dialog = screen.getByRole("dialog", { name: "Component workbench" });
    expect(within(dialog).getByText("Try each component's props, and keep the ones you like as stories.")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Done" }));
    expect(workbench.getState().open).toBe(false);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("without components offers to make one, and says to select layers first", () => {
    show([]);
    act(() => openWorkbench());
    expect(screen.getByText("This design has no components yet.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Create Component" }));
    expect(workbench.getState().open).toBe(false);
    expect(toasts()).toEqual(["Select the layers to make a component, then choose Create Component"]);
  });

  it("lists components in order, filters them, and shows the first one's stories and controls", () => {
    show();
    act(() => openWorkbench());
    const list = screen.getByRole("navigation", { name: "Components" });
    expect(within(list).getAllByRole("button", { name: /^(Avatar|Button)$/ }).map((b) => b.textContent)).toEqual(["Avatar", "Button"]);
    expect(screen.getByText("Avatar has no props to set.")).toBeTruthy();
    fireEvent.click(within(list).getByRole("button", { name: "Button" }));
    const stories = within(list).getByRole("list", { name: "Stories of Button" });
    expect(within(stories).getAllByRole("button").map((b) => b.textContent)).toEqual(["Default", "size: sm", "size: lg"]);
    const controls = screen.getByRole("complementary", { name: "Controls" });
    expect([...controls.querySelectorAll("[data-prop]")].map((r) => r.getAttribute("data-prop"))).toEqual(["size", "disabled", "count"]);
    expect(within(controls).getByRole("slider", { name: "count" }).getAttribute("step")).toBe("2");
    fireEvent.change(screen.getByRole("textbox", { name: "Filter components" }), { target: { value: "zz" } });
    expect(screen.getByText("No component matches.")).toBeTruthy();
  });

  it("sets a control, saves it as a named story on a new Stories page and selects it", () => {
    const ctx = show();
    act(() => openWorkbench("Button", { size: "md" }));
    const controls = screen.getByRole("complementary", { name: "Controls" });
    fireEvent.click(within(controls).getByRole("switch", { name: "disabled" }));
    expect(workbench.getState().values).toEqual({ size: "md", disabled: true });
    expect(within(controls).getByRole("button", { name: "Reset disabled" })).toBeTruthy();
    fireEvent.click(within(controls).getByRole("button", { name: "Save as story…" }));
    const name = within(controls).getByRole("textbox", { name: "Story name" }) as HTMLInputElement;
    expect(name.value).toBe("disabled: true");
    fireEvent.change(name, { target: { value: "  Off  " } });
    fireEvent.click(within(controls).getByRole("button", { name: "Save story" }));
    const saved = storiesPage(ctx.session.store.document())!.items;
    expect(saved).toEqual([expect.objectContaining({ component: "Button", props: { disabled: true }, name: "Off", x: 0, y: 0 })]);
    expect(ctx.session.history.steps().done.map((s: { label: string }) => s.label)).toEqual(["Save story"]);
    expect(workbench.getState().story).toBe(saved[0].id);
    const stories = screen.getByRole("list", { name: "Stories of Button" });
    const off = within(stories).getByRole("button", { name: /^Off/ });
    expect([off.textContent, off.getAttribute("aria-pressed")]).toEqual(["Off (saved)", "true"]);
    expect(within(stories).getByRole("button", { name: "Story actions for Off" })).toBeTruthy();
    // Reset goes back to the defaults, so the saved story is no longer the values shown.
    fireEvent.click(within(controls).getByRole("button", { name: "Reset controls" }));
    expect(workbench.getState()).toMatchObject({ story: null, values: { size: "md", disabled: false, count: 0 } });
  });
});

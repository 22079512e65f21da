// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { JSX } from "react";
import { createClassEngine, type ClassEngine } from "../../../document/class-engine";
import { emptyTheme, type DesignDocument, type ElementNode, type Operation } from "../../../document/model";
import { applyOps } from "../../../document/ops";
import { comp, el, makeDoc } from "../../../document/test-docs";
import { printTheme } from "../../../document/theme";
import { collapsedSections } from "../../../shell/preferences";
import { elementView, type ElementView } from "../element-view";
import { AppearanceSection, BorderSection, EffectsSection, LayoutSection, PositionSection, SizeSection, TextureSection } from "./index";
import { HIDDEN_EFFECTS_ATTR } from "./effects-rules";
import { withGrain } from "./texture-rules";

let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(printTheme(emptyTheme()));
}, 30_000);

afterEach(() => {
  cleanup();
  collapsedSections.setState([], true);
  localStorage.clear();
});

type SectionComponent = (props: { view: ElementView }) => JSX.Element | null;

/** A parent "p" with children "a" and "b", their classes given; the section over the selected ids, run for real. */
function mount(Section: SectionComponent, classes: Record<string, string[]>, selected: string[], variant = "base") {
  const styled = (node: ElementNode) => ({ ...node, className: { classes: classes[node.id] ?? [], parts: [] } });
  let doc: DesignDocument = makeDoc([comp("Home", "p")], [
    styled(el("p", "Home", null, ["a", "b"])), styled(el("a", "Home", "p")), styled(el("b", "Home", "p")),
  ]);
  const history: { label: string; mergeKey?: string }[] = [];
  const node = (id: string) => doc.nodes.get(id) as ElementNode;
  const run = (label: string, ops: readonly Operation[] | (() => readonly Operation[]), mergeKey?: string) => {
    const list = typeof ops === "function" ? ops() : ops;
    if (list.length === 0) return false;
    doc = applyOps(doc, list).doc;
    history.push({ label, mergeKey });
    draw();
    return true;
  };
  const view = () => elementView({ engine, doc: () => doc, node: node(selected[0]), elements: selected.map(node), variant, run });
  const { rerender } = render(<Section view={view()} />);
  function draw() {
    rerender(<Section view={view()} />);
  }
  return { history, node, classes: (id: string) => node(id).className.classes };
}

// Menus open asynchronously; on a loaded machine that can take longer than the default second.
const MENU_WAIT = { timeout: 10_000 };

const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));

describe("layout section", () => {
  it("a plain div shows only the add button, which writes a vertical flex with the default gap", () => {
    const m = mount(LayoutSection, {}, ["a"]);
    expect(screen.queryByRole("checkbox")).toBeNull();
    click("Add layout");
    expect(m.classes("a")).toEqual(["flex", "flex-col", "gap-4"]);
    expect(m.history).toEqual([{ label: "Change style", mergeKey: undefined }]);
    // now it has auto layout: the grid, the direction and the remove action
    expect(screen.getByRole("button", { name: "Vertical" }).getAttribute("aria-pressed")).toBe("true");
    click("Remove auto layout");
    expect(m.classes("a")).toEqual([]);
  });

  it("in a row with auto gap a grid button writes only the cross axis, on both selected elements", () => {
    const m = mount(LayoutSection, { a: ["flex", "justify-between"], b: ["flex", "justify-between", "p-1"] }, ["a", "b"]);
    expect(screen.getByTitle("Fixed gap").textContent).toBe("Auto");
    expect(screen.queryByRole("textbox", { name: "Gap" })).toBeNull();
    click("Bottom left");
    expect(engine.sort(m.classes("a"))).toEqual(engine.sort(["flex", "justify-between", "items-end"]));
    expect(engine.sort(m.classes("b"))).toEqual(engine.sort(["flex", "justify-between", "items-end", "p-1"]));
    expect(m.history).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Bottom right" }).getAttribute("aria-pressed")).toBe("true");
    // turning auto gap off brings the gap field back
    click("Auto");
    expect(m.classes("a")).toEqual(["flex", "items-end"]);
    expect(screen.getByRole("textbox", { name: "Gap" })).toBeTruthy();
  });

  it("padding: the combined fields write their sides, a cleared one removes them, the toggle splits the sides", () => {
    const m = mount(LayoutSection, { a: ["flex", "p-4"] }, ["a"]);
    const type = (name: string, text: string) => {
      const field = screen.getByRole("textbox", { name });
      fireEvent.change(field, { target: { value: text } });
      fireEvent.keyDown(field, { key: "Enter" });
    };
    expect(screen.getByRole("button", { name: "Padding for each side" }).textContent).toBe("Sides");
    type("Horizontal padding", "8");
    expect(engine.sort(m.classes("a"))).toEqual(engine.sort(["flex", "px-2", "py-4"]));
    type("Vertical padding", "");
    expect(m.classes("a")).toEqual(["flex", "px-2"]);
    click("Padding for each side");
    expect(screen.getByRole("button", { name: "Padding for each side" }).textContent).toBe("Each side");
    type("Padding left", "12");
    expect(engine.sort(m.classes("a"))).toEqual(engine.sort(["flex", "pr-2", "pl-3"]));
  });

  it("unchecking clip content at @md over a clipping base writes visible there", () => {
    const m = mount(LayoutSection, { a: ["overflow-hidden", "p-2"] }, ["a"], "@md");
    const box = screen.getByRole("checkbox", { name: "Clip content" }) as HTMLInputElement;
    expect(box.checked).toBe(true);
    fireEvent.click(box);
    expect(m.classes("a")).toEqual(["overflow-hidden", "p-2", "@md:overflow-visible"]);
    expect((screen.getByRole("checkbox", { name: "Clip content" }) as HTMLInputElement).checked).toBe(false);
  });
});

describe("size section", () => {
  it("the width mode menu of a row flex child: fill grows it, fixed ends growing, a typed width ends the fill", async () => {
    const m = mount(SizeSection, { p: ["flex"], a: ["w-40", "h-10"] }, ["a"]);
    const mode = screen.getByRole("button", { name: "Width mode" });
    expect(mode.textContent).toBe("Fixed");
    fireEvent.click(mode);
    fireEvent.click(await screen.findByRole("menuitem", { name: "Fill" }, MENU_WAIT));
    expect(m.classes("a")).toEqual(["h-10", "flex-1"]);
    expect(screen.getByRole("button", { name: "Width mode" }).textContent).toBe("Fill");
    // jsdom renders nothing, so fixed writes the unknown size, 100
    fireEvent.click(screen.getByRole("button", { name: "Width mode" }));
    fireEvent.click(await screen.findByRole("menuitem", { name: "Fixed" }, MENU_WAIT));
    expect(engine.sort(m.classes("a"))).toEqual(engine.sort(["h-10", "w-25"]));
    fireEvent.click(screen.getByRole("button", { name: "Width mode" }));
    fireEvent.click(await screen.findByRole("menuitem", { name: "Fill" }, MENU_WAIT));
    // typing a width ends the fill in the same write
    const width = screen.getByRole("textbox", { name: "Width" });
    fireEvent.change(width, { target: { value: "120" } });
    fireEvent.keyDown(width, { key: "Enter" });
    expect(engine.sort(m.classes("a"))).toEqual(engine.sort(["h-10", "w-30"]));
    expect(m.history.map((h) => h.label)).toEqual(Array(4).fill("Change style"));
  });
});

describe("position and appearance", () => {
  it("an element in the flow adds relative; a placed one shows its insets", () => {
    const m = mount(PositionSection, {}, ["a"]);
    click("Add position");
    expect(m.classes("a")).toEqual(["relative"]);
    expect(screen.getByRole("textbox", { name: "Inset top" })).toBeTruthy();
  });

  it("opacity shows percent and writes a fraction", () => {
    const m = mount(AppearanceSection, { a: ["opacity-50"] }, ["a"]);
    const field = screen.getByRole("textbox", { name: "Opacity" }) as HTMLInputElement;
    expect(field.value).toBe("50");
    fireEvent.change(field, { target: { value: "25" } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(m.classes("a")).toEqual(["opacity-25"]);
  });

  it("an opacity inherited from a smaller size shows as the percent it is, not the fraction", () => {
    mount(AppearanceSection, { a: ["opacity-50"] }, ["a"], "@md");
    const field = screen.getByRole("textbox", { name: "Opacity" }) as HTMLInputElement;
    expect(field.value).toBe("");
    expect(field.placeholder).toBe("50");
  });
});

describe("border section", () => {
  it.each<[string, string[], string, string[]]>([
    ["a width below 0 is 0", ["border", "border-dashed"], "-3", ["border-0", "border-dashed"]],
    ["a width that is not a number is removed", ["border-2", "border-black"], "auto", ["border-black"]],
    ["an odd width is written as it is", ["border"], "2.5", ["border-[2.5px]"]],
  ])("%s", (_n, classes, typed, expected) => {
    const m = mount(BorderSection, { a: classes }, ["a"]);
    const field = screen.getByRole("textbox", { name: "Border width" });
    fireEvent.change(field, { target: { value: typed } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(engine.sort(m.classes("a"))).toEqual(engine.sort(expected));
  });

  it("an element without a border adds one black pixel on every side", () => {
    const m = mount(BorderSection, {}, ["a"]);
    click("Add border");
    expect(m.classes("a")).toEqual(["border", "border-[#000000]"]);
  });
});

describe("effects section", () => {
  it("hiding a shadow moves it into the attribute and showing it brings the class back", () => {
    const m = mount(EffectsSection, { a: ["shadow-2xl", "p-2"] }, ["a"]);
    click("Hide effect");
    expect(m.classes("a")).toEqual(["p-2"]);
    expect(m.node("a").attrs).toEqual([{ name: HIDDEN_EFFECTS_ATTR, value: { kind: "literal", value: "shadow-2xl" } }]);
    expect(m.history.map((h) => h.label)).toEqual(["Change effects"]);
    click("Show effect");
    expect(m.classes("a")).toEqual(["p-2", "shadow-2xl"]);
    expect(m.node("a").attrs).toEqual([]);
  });

  it("the type menu turns a drop shadow inner with its numbers; the add menu adds one blur of a kind", async () => {
    const m = mount(EffectsSection, { a: ["shadow-2xl"] }, ["a"]);
    fireEvent.click(screen.getByRole("button", { name: "Effect type" }));
    fireEvent.click(await screen.findByRole("menuitem", { name: "Inner shadow" }, MENU_WAIT));
    expect(m.classes("a")).toEqual(["shadow-[inset_0_25px_50px_-12px_rgb(0_0_0_/_0.25)]"]);
    fireEvent.click(screen.getByRole("button", { name: "Add effect" }));
    fireEvent.click(await screen.findByRole("menuitem", { name: "Layer blur" }, MENU_WAIT));
    expect(m.classes("a")).toEqual(["shadow-[inset_0_25px_50px_-12px_rgb(0_0_0_/_0.25)]", "blur-xs"]);
    fireEvent.click(screen.getByRole("button", { name: "Add effect" }));
    // the menu opened now offers no second layer blur
    await waitFor(() => expect(screen.getAllByRole("menuitem", { name: "Layer blur" }).at(-1)!.getAttribute("aria-disabled")).toBe("true"), MENU_WAIT);
    expect(m.history.map((h) => h.label)).toEqual(["Change effects", "Change effects"]);
  });

  it("removing the only shadow at @lg over a base shadow writes shadow-none there", () => {
    const m = mount(EffectsSection, { a: ["shadow-2xl"] }, ["a"], "@lg");
    click("Remove effect");
    expect(m.classes("a")).toEqual(["shadow-2xl", "@lg:shadow-none"]);
  });

  it("elements with different effects show Mixed; none at all is an empty section that adds a drop shadow", () => {
    mount(EffectsSection, { a: ["shadow-2xl"], b: [] }, ["a", "b"]);
    expect(screen.getByText("Mixed")).toBeTruthy();
    cleanup();
    const m = mount(EffectsSection, {}, ["a", "b"]);
    click("Add effects");
    expect(m.classes("a")).toEqual(["shadow-[0_4px_4px_0_#00000040]"]);
    expect(m.classes("b")).toEqual(m.classes("a"));
  });
});

describe("texture section", () => {
  it("changes and removes the grain under its own labels", () => {
    const m = mount(TextureSection, { a: withGrain(["p-2"], { amount: 0.25, size: 0.8 }) }, ["a"]);
    const amount = screen.getByRole("textbox", { name: "Amount" }) as HTMLInputElement;
    expect(amount.value).toBe("25");
    fireEvent.change(amount, { target: { value: "60" } });
    fireEvent.keyDown(amount, { key: "Enter" });
    expect(m.classes("a")).toContain("before:opacity-[0.6]");
    click("Remove grain");
    expect(m.classes("a")).toEqual(["p-2", "relative"]);
    expect(m.history.map((h) => h.label)).toEqual(["Change grain", "Remove grain"]);
  });
});

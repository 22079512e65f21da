// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { emptyDocument, type DesignDocument, type ElementNode } from "../../../document/model";
import { printTheme } from "../../../document/theme";
import { readSource } from "../../../document/tsx";
import { editorTab } from "../../../session/editor/tab.test-support";
import { classEngineFor } from "../../../session/styles";
import type { TabContext } from "../../../session/design/context";
import { PropertiesPanel } from "../properties-panel";
import { attrOf } from "./attrs";

const SOURCE = `export function A() {
  return <div><svg data-name="Logo" viewBox="0 0 100 100" fill="none">
    <path data-name="P" d="M10 20 L30 60" stroke="#ff0000" />
    <path data-name="Q" d="M0 0 L10 10" stroke="#ff0000" strokeDasharray="1 1" />
    <text data-name="T" x="5" y="5" fontWeight="bold">Hello</text>
    <text data-name="E" x="5" y="5" />
    <defs><radialGradient id="g"><stop offset="0" stopColor="#ff0000" /><stop offset="1" stopColor="#ffffff" /></radialGradient></defs>
    <circle data-name="C" cx="5" cy="5" r="5" fill="url(#g)" />
  </svg></div>
}
`;

function designDoc(): DesignDocument {
  const r = readSource(SOURCE);
  return { ...emptyDocument(), components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
}

const idOf = (doc: DesignDocument, name: string) =>
  [...doc.nodes.values()].find((n) => n.kind === "element" && attrOf(n, "data-name") === name)!.id;

beforeAll(async () => {
  await classEngineFor(printTheme(designDoc().theme));
}, 60_000);

afterEach(() => {
  cleanup();
  localStorage.clear();
});

function show(names: string[]): { ctx: TabContext; layer: (name: string) => ElementNode } {
  const doc = designDoc();
  const ctx = editorTab(doc);
  ctx.ui.setState({ selection: names.map((n) => idOf(doc, n)) });
  render(<PropertiesPanel ctx={ctx} />);
  sealed = ctx;
  const layer = (name: string) => ctx.session.store.document().nodes.get(idOf(doc, name)) as ElementNode;
  return { ctx, layer };
}

const sectionTitles = () => screen.getAllByRole("region").map((r) => r.getAttribute("aria-label"));
const labels = (ctx: TabContext) => ctx.session.history.steps().done.map((s) => s.label);
let sealed: TabContext | null = null;
// Quick keyless edits merge into one entry; each step here is meant as an entry of its own.
const seal = () => sealed?.session.history.seal();
const type = (field: HTMLElement, value: string) => {
  fireEvent.change(field, { target: { value } });
  fireEvent.keyDown(field, { key: "Enter" });
  fireEvent.blur(field);
  seal();
};
const choose = (field: HTMLElement, value: string) => {
  fireEvent.change(field, { target: { value } });
  seal();
};

describe("vector layer sections", () => {
  it("show the vector sections for a path and a text, and Fill and Stroke ahead of the style sections of the svg", async () => {
    show(["P"]);
    expect(await screen.findByRole("region", { name: "Stroke" })).toBeTruthy();
    expect(sectionTitles()).toEqual(["Position and size", "Fill", "Stroke", "Appearance"]);
    cleanup();
    show(["T"]);
    await screen.findByRole("region", { name: "Text" });
    expect(sectionTitles()).toEqual(["Position and size", "Text", "Fill", "Stroke", "Appearance"]);
    expect((screen.getByRole("combobox", { name: "Font weight" }) as HTMLSelectElement).value).toBe("700");
    cleanup();
    show(["Logo"]);
    await screen.findByRole("region", { name: "Classes" });
    const titles = sectionTitles();
    expect(titles.slice(0, 2)).toEqual(["Fill", "Stroke"]);
    expect(titles).toContain("Classes");
  });

  it("reads the inherited fill and the own stroke, and writes the stroke rows on every selected layer", async () => {
    const { ctx, layer } = show(["P", "Q"]);
    const fill = within(await screen.findByRole("region", { name: "Fill" }));
    expect((fill.getByRole("combobox", { name: "Fill kind" }) as HTMLSelectElement).selectedOptions[0].textContent).toBe("None");
    const stroke = within(screen.getByRole("region", { name: "Stroke" }));
    const dashes = stroke.getByRole("textbox", { name: "Dashes" }) as HTMLInputElement;
    expect(dashes.placeholder).toBe("Mixed");
    type(dashes, "4,2");
    expect([attrOf(layer("P"), "strokeDasharray"), attrOf(layer("Q"), "strokeDasharray")]).toEqual(["4 2", "4 2"]);
    type(stroke.getByRole("textbox", { name: "Dashes" }), "4, x");
    expect([attrOf(layer("P"), "strokeDasharray"), attrOf(layer("Q"), "strokeDasharray")]).toEqual([undefined, undefined]);
    type(stroke.getByRole("textbox", { name: "Stroke width" }), "2.5");
    choose(stroke.getByRole("combobox", { name: "Line cap" }), "round");
    expect([attrOf(layer("P"), "strokeWidth"), attrOf(layer("Q"), "strokeLinecap")]).toEqual([2.5, "round"]);
    expect(labels(ctx)).toEqual(["Change dashes", "Change dashes", "Change stroke width", "Change line cap"]);
  });

  it("switches the stroke to none, which hides the stroke rows, and moves a single layer by its box", async () => {
    const { ctx, layer } = show(["P"]);
    const stroke = within(await screen.findByRole("region", { name: "Stroke" }));
    choose(stroke.getByRole("combobox", { name: "Stroke kind" }), "");
    expect(attrOf(layer("P"), "stroke")).toBe("none");
    expect(within(screen.getByRole("region", { name: "Stroke" })).queryByRole("group", { name: "Stroke width and dashes" })).toBeNull();
    const position = within(screen.getByRole("region", { name: "Position and size" }));
    expect((position.getByRole("textbox", { name: "Width" }) as HTMLInputElement).value).toBe("20");
    type(position.getByRole("textbox", { name: "X" }), "25");
    expect(attrOf(layer("P"), "transform")).toBe("translate(15 0)");
    type(within(screen.getByRole("region", { name: "Appearance" })).getByRole("textbox", { name: "Opacity" }), "40");
    expect(attrOf(layer("P"), "opacity")).toBe(0.4);
    expect(labels(ctx)).toEqual(["Change stroke", "Change x", "Change opacity"]);
  });

  it("writes a text's content, size and anchor, and gives an empty text a text child", async () => {
    const { ctx, layer } = show(["T"]);
    const section = within(await screen.findByRole("region", { name: "Text" }));
    fireEvent.change(section.getByRole("textbox", { name: "Text" }), { target: { value: "Hi there" } });
    seal();
    type(section.getByRole("textbox", { name: "Font size" }), "0");
    type(section.getByRole("textbox", { name: "Font size" }), "24");
    choose(section.getByRole("combobox", { name: "Text anchor" }), "middle");
    type(section.getByRole("textbox", { name: "Font family" }), "  ");
    const doc = ctx.session.store.document();
    expect(doc.nodes.get(layer("T").childIds[0])).toMatchObject({ kind: "text", value: "Hi there" });
    expect([attrOf(layer("T"), "fontSize"), attrOf(layer("T"), "textAnchor")]).toEqual([24, "middle"]);
    expect(labels(ctx)).toEqual(["Edit text", "Change font size", "Change font size", "Change text anchor"]);
    cleanup();

    const empty = show(["E"]);
    fireEvent.change(within(await screen.findByRole("region", { name: "Text" })).getByRole("textbox", { name: "Text" }), { target: { value: "New" } });
    const now = empty.ctx.session.store.document();
    expect(empty.layer("E").childIds.map((id) => now.nodes.get(id))).toMatchObject([{ kind: "text", value: "New" }]);
  });

  it("shows a gradient paint as its button with the stop count, and retypes it from the kind select", async () => {
    const { ctx } = show(["C"]);
    const fill = within(await screen.findByRole("region", { name: "Fill" }));
    expect(fill.getByRole("button", { name: "Fill gradient" }).textContent).toBe("2 stops");
    expect(fill.queryByRole("textbox", { name: "Fill" })).toBeNull();
    choose(fill.getByRole("combobox", { name: "Fill kind" }), "linear");
    const doc = ctx.session.store.document();
    expect([...doc.nodes.values()].filter((n) => n.kind === "element" && /Gradient$/.test(n.tag)).map((n) => n.kind === "element" && n.tag)).toEqual(["linearGradient"]);
    expect(labels(ctx)).toEqual(["Change fill"]);
  });
});

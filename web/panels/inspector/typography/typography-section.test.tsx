// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createClassEngine, type ClassEngine } from "../../../document/class-engine";
import { createHistory } from "../../../document/history";
import type { DesignDocument, ElementNode, Operation, Theme } from "../../../document/model";
import { createStore, type DocumentStore } from "../../../document/store";
import { comp, el, makeDoc, text } from "../../../document/test-docs";
import { printTheme } from "../../../document/theme";
import { elementView, type Run } from "../element-view";
import { setMeasureForTesting } from "./families";
import { MissingFontsNotice } from "./missing-fonts";
import { TypographySection } from "./typography-section";

const THEME: Theme = { tokens: [{ name: "--font-brand", value: "'Brand Sans', sans-serif" }], modes: [], extraCss: "" };

let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(printTheme(THEME));
}, 60_000);
// jsdom has no canvas: every family measures as the fallback, so only known families are available.
beforeEach(() => setMeasureForTesting(() => 400));
afterEach(() => {
  cleanup();
  setMeasureForTesting(null);
});

// The computed style of a rendered 32 px heading; jsdom lays nothing out.
const computed = { fontSize: "32px", lineHeight: "38.4px", letterSpacing: "normal", fontWeight: "400", fontFamily: "Inter, sans-serif", fontVariantNumeric: "normal", fontStyle: "normal", textAlign: "start", getPropertyValue: () => "" } as unknown as CSSStyleDeclaration;

function setUp(classes: string[]) {
  const node: ElementNode = { ...el("h", "Home", null, ["t"], "h1"), className: { classes, parts: [] } };
  const store: DocumentStore = createStore({ ...makeDoc([comp("Home", "h")], [node, text("t", "Home", "h", "Title")]), theme: THEME });
  const history = createHistory(store);
  // Each run's label, since the history merges quick keyless property edits into one step.
  const runs: string[] = [];
  const run: Run = (label, ops, mergeKey) => {
    const list = [...(typeof ops === "function" ? ops() : ops)] as Operation[];
    if (list.length === 0) return false;
    history.apply({ label, origin: "user", ops: list }, { key: mergeKey });
    runs.push(label);
    return true;
  };
  const node_ = () => store.document().nodes.get("h") as ElementNode;
  const view = () => elementView({ engine, doc: () => store.document(), node: node_(), elements: [node_()], variant: "base", run, computed });
  const utils = render(<TypographySection view={view()} />);
  const rerender = () => utils.rerender(<TypographySection view={view()} />);
  const labels = () => [...runs];
  return { store, history, rerender, labels, classes: () => node_().className.classes, doc: (): DesignDocument => store.document() };
}

describe("the typography section", () => {
  it("creates a text style from the layer and sets its size to the token in one entry", () => {
    const t = setUp(["leading-[120%]"]);
    fireEvent.click(screen.getByRole("button", { name: "Create style from layer" }));
    const name = screen.getByRole("textbox", { name: "Text style name" });
    fireEvent.change(name, { target: { value: "Heading 1" } });
    fireEvent.blur(name);
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(t.labels()).toEqual(["Create text style"]);
    expect(t.doc().theme.tokens).toEqual(expect.arrayContaining([
      { name: "--text-heading-1", value: "32px" },
      { name: "--text-heading-1--line-height", value: "1.2" },
    ]));
    // The engine still holds the theme without the token, so the size is written in its typed form.
    expect(t.classes()).toContain("text-(length:--text-heading-1)");
    expect(t.classes().some((c) => c.startsWith("leading-"))).toBe(false);

    // A second style of the same name gets the next key.
    t.rerender();
    fireEvent.click(screen.getByRole("button", { name: "Detach style" }));
    t.rerender();
    fireEvent.click(screen.getByRole("button", { name: "Create style from layer" }));
    const again = screen.getByRole("textbox", { name: "Text style name" });
    fireEvent.change(again, { target: { value: "Heading 1" } });
    fireEvent.blur(again);
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(t.doc().theme.tokens.map((tk) => tk.name)).toContain("--text-heading-1-2");
    expect(t.labels()).toEqual(["Create text style", "Detach text style", "Create text style"]);
  });

  it("turns ligatures off with 'liga' 0 and on again by removing the entry", () => {
    const t = setUp([]);
    fireEvent.click(screen.getByRole("button", { name: "Font features" }));
    const ligatures = screen.getByRole("checkbox", { name: /^Ligatures/ });
    expect((ligatures as HTMLInputElement).checked).toBe(true);
    fireEvent.click(ligatures);
    expect(t.labels()).toEqual(["Turn off Ligatures"]);
    expect(engine.read(t.classes()).props.fontFeatureSettings).toBe("'liga' 0");
    t.rerender();
    expect((screen.getByRole("checkbox", { name: /^Ligatures/ }) as HTMLInputElement).checked).toBe(false);
    fireEvent.click(screen.getByRole("checkbox", { name: /^Ligatures/ }));
    expect(t.labels()).toEqual(["Turn off Ligatures", "Turn on Ligatures"]);
    expect(t.classes()).toEqual([]);
  });

  it("picks a theme font as its token and shows a family that cannot be drawn as not installed", () => {
    const t = setUp(["font-[family-name:Nowhere_Grotesk]"]);
    expect(screen.getByText("Nowhere Grotesk is not installed")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Replace Nowhere Grotesk" }));
    const search = screen.getByRole("textbox", { name: "Search fonts" });
    fireEvent.change(search, { target: { value: "bra" } });
    // The design's missing family is filtered out by the query; the theme font is the first row.
    expect(screen.queryByRole("option", { name: /Nowhere/ })).toBeNull();
    fireEvent.keyDown(search, { key: "Enter" });
    expect(t.labels()).toEqual(["Change font"]);
    expect(engine.read(t.classes()).props.fontFamily).toEqual({ token: "--font-brand" });
    t.rerender();
    // The token's family is checked in its turn: it is neither the design's nor drawable here.
    expect(screen.queryByText(/Nowhere Grotesk/)).toBeNull();
    expect(screen.getByText("Brand Sans is not installed")).toBeTruthy();
  });

  it("resets a set weight and writes a chosen one under its own labels", () => {
    const t = setUp(["font-bold", "italic"]);
    fireEvent.click(screen.getByRole("button", { name: "Reset Font weight" }));
    expect(t.labels()).toEqual(["Reset weight"]);
    expect(engine.read(t.classes()).props.fontWeight).toBeUndefined();
    t.rerender();
    fireEvent.click(screen.getByRole("button", { name: "Italic" }));
    expect(t.labels()).toEqual(["Reset weight", "Change italic"]);
    expect(engine.read(t.classes()).props.fontStyle).toBe("normal");
  });
});

describe("the missing-fonts notice", () => {
  it("lists a family used only at @md and replaces it everywhere in one entry", async () => {
    const node: ElementNode = { ...el("h", "Home", null), className: { classes: ["@md:font-[family-name:Lobster]"], parts: [] } };
    const store = createStore({ ...makeDoc([comp("Home", "h")], [node]), theme: THEME });
    const runs: string[] = [];
    const run: Run = (label, ops) => {
      const list = [...(typeof ops === "function" ? ops() : ops)] as Operation[];
      if (list.length === 0) return false;
      store.apply({ label, origin: "user", ops: list });
      runs.push(label);
      return true;
    };
    const view = () => <MissingFontsNotice doc={store.document()} docNow={() => store.document()} engine={engine} run={run} />;
    const utils = render(view());
    // Lobster and the theme's Brand Sans are both used and neither can be shown.
    expect(await screen.findByText("2 fonts are missing")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Replace Lobster" }));
    fireEvent.click(screen.getByRole("option", { name: "brand" }));
    expect(runs).toEqual(["Replace font"]);
    const classes = (store.document().nodes.get("h") as ElementNode).className.classes;
    expect(engine.read(classes).byVariant["@md"]?.fontFamily).toBe('"Brand Sans", ui-sans-serif, system-ui, sans-serif');
    utils.rerender(view());
    expect(screen.getByText("1 font is missing")).toBeTruthy();
  });
});

import { describe, expect, it } from "vitest";
import type { Literal, Prop } from "../../document/model";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { controlKind, currentComponent, currentValues, filterComponents, selectedTile, stageStories, workbenchComponents } from "./controls";
import { parseStageSettings } from "./state";

const prop = (name: string, type: Prop["type"], extra: Partial<Prop> = {}): Prop => ({ name, type, optional: true, ...extra });
const str = (name: string) => prop(name, { kind: "string" });

describe("the control of a prop", () => {
  it.each<[Prop, Literal, string]>([
    [prop("size", { kind: "variant", options: ["sm"] }), "sm", "choice"],
    [prop("on", { kind: "boolean" }), false, "switch"],
    [prop("n", { kind: "number" }, { comment: "@min 0 @max 100 @step 5" }), 5, "range"],
    [prop("n", { kind: "number" }, { comment: "@min 5 @max 5" }), 5, "number"],
    [str("background"), "", "colour"],
    [str("bgTone"), "oklch(0.5 0.1 200)", "colour"],
    [str("accent"), "hello", "text"],
    [str("label"), "#ff00aa", "colour"],
    [str("label"), "rgb(0 0 0)", "colour"],
    [str("label"), "rgb(nope)", "text"],
    [str("label"), "#ab", "text"],
    [str("Description"), "short", "long-text"],
    [str("title"), "x".repeat(41), "long-text"],
    [str("title"), "two\nlines", "long-text"],
    [str("title"), "Hello", "text"],
  ])("%j with %j is %s", (p, value, kind) => {
    expect(controlKind(p, value)).toBe(kind);
  });
});

describe("the stored stage settings", () => {
  it.each<[unknown, object]>([
    [{ width: "watch" }, { width: "fill", background: "canvas", fullScreen: false }],
    [{ width: "tablet", background: "dark", fullScreen: true }, { width: "tablet", background: "dark", fullScreen: true }],
    [[1, 2], { width: "fill", background: "canvas", fullScreen: false }],
    ["fill", { width: "fill", background: "canvas", fullScreen: false }],
    [null, { width: "fill", background: "canvas", fullScreen: false }],
    [{ background: "light", fullScreen: "yes" }, { width: "fill", background: "light", fullScreen: false }],
  ])("%j reads as %j", (stored, settings) => {
    expect(parseStageSettings(stored)).toEqual(settings);
  });
});

describe("the workbench's component and stage", () => {
  const card = comp("card", "c", { props: [prop("tone", { kind: "variant", options: ["a", "b"] }), str("title")] });
  const doc = makeDoc(
    [comp("Zed", "z"), card, comp("Locked", "l", { locked: { source: "", diagnostics: [] } }), comp("Avatar", "a")],
    [el("z", "Zed", null), el("c", "card", null), el("l", "Locked", null), el("a", "Avatar", null)],
    [page("p", [item("i1", "card", 0, 0, { props: { title: "Hi" } })])],
  );
  it("lists the unlocked components in locale order and filters them ignoring case", () => {
    expect(workbenchComponents(doc)).toEqual(["Avatar", "card", "Zed"]);
    expect(filterComponents(workbenchComponents(doc), "A")).toEqual(["Avatar", "card"]);
  });
  it("falls back to the first component, and takes the state's values only for its own component", () => {
    expect(currentComponent(doc, { component: "Gone" })?.name).toBe("Avatar");
    expect(currentComponent(doc, { component: "Locked" })?.name).toBe("Avatar");
    expect(currentValues(card, { component: "card", values: { tone: "b" } })).toEqual({ tone: "b", title: "" });
    expect(currentValues(card, { component: "Zed", values: { tone: "b" } })).toEqual({ tone: "a", title: "" });
  });
  it("puts the live story first and selects the state's story, else the first", () => {
    const tiles = stageStories(doc, card, { tone: "b", title: "" });
    expect(tiles.map((t) => [t.label, t.props])).toEqual([
      ["Controls: tone: b", { tone: "b", title: "" }],
      ["Default", { tone: "a", title: "" }],
      ["tone: b", { tone: "b", title: "" }],
      ["title: Hi", { tone: "a", title: "Hi" }],
    ]);
    expect(selectedTile(tiles, "i1")).toBe(3);
    expect(selectedTile(tiles, "gone")).toBe(0);
    expect(selectedTile(tiles, null)).toBe(0);
  });
});

import { describe, expect, it } from "vitest";
import { applyOps } from "./ops";
import type { Component, DesignDocument, Prop } from "./model";
import { comp, el, item, makeDoc, page } from "./test-docs";
import {
  deleteStory, editableProps, nextStoryPlace, numberRange, propDefaults, renameStory, saveStory, storiesOf, storiesPage, updateStory, valuesLabel,
} from "./stories";

const prop = (name: string, type: Prop["type"], extra: Partial<Prop> = {}): Prop => ({ name, type, optional: true, ...extra });

const button: Component = comp("Button", "b", {
  props: [
    prop("size", { kind: "variant", options: ["sm", "md", "lg"] }, { default: "md" }),
    prop("label", { kind: "string" }, { default: "Go" }),
    prop("disabled", { kind: "boolean" }),
    prop("icon", { kind: "node" }),
    prop("className", { kind: "string" }),
  ],
});

function design(pages = [page("p1")]): DesignDocument {
  return makeDoc([button, comp("Card", "c")], [el("b", "Button", null), el("c", "Card", null)], pages);
}

const apply = (doc: DesignDocument, ops: ReturnType<typeof saveStory>) => applyOps(doc, ops).doc;

describe("story props", () => {
  it("are the declared props but className and node props, each with its default", () => {
    expect(editableProps(button).map((p) => p.name)).toEqual(["size", "label", "disabled"]);
    expect(propDefaults(button)).toEqual({ size: "md", label: "Go", disabled: false });
    expect(propDefaults(comp("X", null, { props: [prop("n", { kind: "number" }, { default: { instance: "z" } }), prop("v", { kind: "variant", options: ["a", "b"] })] })))
      .toEqual({ n: 0, v: "a" });
  });
  it.each([
    ["@min 0 @max 100 @step 5", { min: 0, max: 100, step: 5 }],
    ["@min 5 @max 5", undefined],
    ["@min -1 @max 1 @step -2", { min: -1, max: 1, step: 1 }],
    ["@max 10", undefined],
  ])("a number documented %j has the range %j", (comment, range) => {
    expect(numberRange(prop("n", { kind: "number" }, { comment }))).toEqual(range);
  });
  it("label the non-default values, else Default", () => {
    expect(valuesLabel(button, { size: "md", label: "Go" })).toBe("Default");
    expect(valuesLabel(button, { disabled: true, size: "lg" })).toBe("size: lg, disabled: true");
  });
});

describe("the stories of a component", () => {
  it("are Default and one per other variant option", () => {
    expect(storiesOf(design(), "Button").map((s) => s.label)).toEqual(["Default", "size: sm", "size: lg"]);
  });
  it("add canvas items, two unnamed ones with the same props as one story, named ones each", () => {
    const doc = design([
      page("p1", [item("a", "Button", 0, 0, { props: { disabled: true } }), item("b", "Button", 0, 0, { props: { disabled: true } }), item("c", "Button")]),
      page("st", [item("n1", "Button", 0, 0, { props: { size: "sm" }, name: "Small" }), item("n2", "Button", 0, 0, { props: { size: "sm" }, name: "Small too" })], { name: "Stories" }),
      page("cp", [item("m", "Button", 0, 0, { props: { label: "Main" } })], { kind: "components" }),
    ]);
    expect(storiesOf(doc, "Button").map((s) => [s.label, s.key, s.saved, s.onStoriesPage])).toEqual([
      ["Default", "Default", false, false],
      ["size: sm", "size: sm", false, false],
      ["size: lg", "size: lg", false, false],
      ["disabled: true", "a", true, false],
      ["Small", "n1", true, true],
      ["Small too", "n2", true, true],
    ]);
  });
});

describe("the Stories page edits", () => {
  it("save creates the page, places each next story 80 right of the rightmost, and keeps the page when the last goes", () => {
    let doc = design();
    expect(storiesPage(doc)).toBeUndefined();
    doc = apply(doc, saveStory(doc, "Button", { size: "lg" }, "  Large "));
    const stories = storiesPage(doc)!;
    expect(stories.kind).toBe("canvas");
    expect(stories.items).toEqual([expect.objectContaining({ component: "Button", props: { size: "lg" }, x: 0, y: 0, name: "Large" })]);
    doc = apply(doc, saveStory(doc, "Button", {}, " "));
    const second = storiesPage(doc)!.items[1];
    expect([second.x, second.y, "name" in second]).toEqual([400, 0, false]);
    for (const it of [...storiesPage(doc)!.items]) doc = apply(doc, deleteStory(doc, it.id));
    expect(storiesPage(doc)!.items).toEqual([]);
  });
  it("place after the widest item at the smallest y", () => {
    expect(nextStoryPlace(page("s", [item("a", "Button", 10, 50, { width: 500 }), item("b", "Button", 600, -20)]))).toEqual({ x: 1000, y: -20 });
  });
  it("rename (blank removes the name) and update the item", () => {
    let doc = design([page("st", [item("s1", "Button", 0, 0, { name: "Old" })], { name: "Stories" })]);
    doc = apply(doc, renameStory(doc, "s1", "  "));
    expect("name" in storiesPage(doc)!.items[0]).toBe(false);
    doc = apply(doc, renameStory(doc, "s1", "New"));
    doc = apply(doc, updateStory(doc, "s1", { disabled: true }));
    expect(storiesPage(doc)!.items[0]).toEqual(expect.objectContaining({ name: "New", props: { disabled: true } }));
  });
  it.each([
    ["saving a missing component", (d: DesignDocument) => saveStory(d, "Nope", {}), "There is no component Nope."],
    ["renaming an item elsewhere", (d: DesignDocument) => renameStory(d, "a", "x"), "That story is not on the Stories page."],
    ["updating a missing item", (d: DesignDocument) => updateStory(d, "zz", {}), "That story is not on the Stories page."],
    ["deleting without a Stories page", (d: DesignDocument) => deleteStory(d, "a"), "That story is not on the Stories page."],
  ])("refuse %s", (_, run, message) => {
    expect(() => run(design([page("p1", [item("a", "Button")])]))).toThrow(message);
  });
});

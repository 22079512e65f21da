import { beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, type ClassEngine } from "../../document/class-engine";
import type { DesignDocument, ElementNode, Node } from "../../document/model";
import { comp, el, inst, item, makeDoc, page, text } from "../../document/test-docs";
import { printTheme } from "../../document/theme";
import { editorTab } from "../../session/editor/tab.test-support";
import { classSuggestions, boundPartText } from "./class-suggestions";
import { withInstanceProp, classListValue, withoutLiteralProps } from "./component-props";
import { boundPlaceholder, elementView, tabRun } from "./element-view";
import { breakpointOptions, sectionRows, type ElementSectionRow } from "./element-sections";
import { findFields } from "./find-property";
import { changedItem, frameChangeLabel, renameFrameOps, type FrameChange } from "./frame-edits";
import { scrubMergeKey } from "./fields";
import { inspectorRoot, rootHeader } from "./roots";
import { openableStoryLink, storySourceOf } from "./story-source";

const styled = (node: Node, classes: string[], attrs: ElementNode["attrs"] = []): Node => ({ ...(node as ElementNode), className: { classes, parts: [] }, attrs });

/**
 * Page p1 shows Card (root r: a heading h with text t, a box b, a text-less box e, an svg s with a path v)
 * and Badge, which Card uses as instance n.
 */
function sample(): DesignDocument {
  return makeDoc(
    [comp("Card", "r"), comp("Badge", "g", { props: [{ name: "tone", type: { kind: "variant", options: ["info", "warn"] }, optional: true, default: "info" }] })],
    [
      el("r", "Card", null, ["h", "b", "e", "s", "n"]),
      styled(el("h", "Card", "r", ["t"], "h1"), ["text-sm"], [{ name: "data-name", value: { kind: "literal", value: "Title" } }]),
      text("t", "Card", "h", "Hello there, this is a title that runs well past forty characters"),
      el("b", "Card", "r", ["u"]),
      text("u", "Card", "b", ""),
      el("e", "Card", "r"),
      el("s", "Card", "r", ["v"], "svg"),
      el("v", "Card", "s", [], "path"),
      inst("n", "Card", "r", "Badge"),
      el("g", "Badge", null),
    ],
    [page("p1", [item("i1", "Card"), item("i2", "Badge")])],
  );
}

describe("the inspector's root", () => {
  const doc = sample();
  it.each<[string, string[], boolean, string | null, string | null]>([
    ["a text layer and an element holding text make a text group", ["h", "u"], true, "Text", "2 text layers"],
    ["a text group needs the class engine", ["h", "u"], false, "Text", "Empty text"],
    ["an element without text cancels the group", ["t", "e"], true, "2 layers", ""],
    ["nothing selected", [], true, null, null],
    ["a comment-free unknown id", ["zz"], true, null, null],
    ["two frames show the primary one", ["i1", "i2"], true, "Frame", "Badge"],
    ["an instance", ["n"], true, "Instance", "Badge"],
    ["a text layer, cut to 40 characters", ["t"], true, "Text", "Hello there, this is a title that runs w"],
    ["an element by its tag and name", ["h"], true, "Element <h1>", "Title"],
    ["an element inside vector graphics", ["v"], true, "Vector <path>", ""],
    ["several elements", ["h", "e"], true, "2 layers", ""],
  ])("%s", (_, ids, ready, kind, title) => {
    const root = inspectorRoot(doc, ids, ids.at(-1) ?? null, ready);
    const header = rootHeader(root, ids.length);
    expect(header ? [header.kind, header.title] : [null, null]).toEqual([kind, title]);
  });

  it("names frames and single elements editable, and puts the inspected element first in the selection", () => {
    const root = inspectorRoot(doc, ["e", "h"], "h", true);
    expect(root.kind === "element" && root.elements.map((e) => e.id)).toEqual(["h", "e"]);
    expect(rootHeader(root, 2)?.renamable).toBe(false);
    expect(rootHeader(inspectorRoot(doc, ["h"], "h", true), 1)).toMatchObject({ renamable: true, placeholder: "h1" });
    expect(rootHeader(inspectorRoot(doc, ["i1"], "i1", true), 1)?.renamable).toBe(true);
    const textRoot = inspectorRoot(doc, ["e", "t"], "t", true);
    expect(textRoot.kind === "text" && textRoot.elements.map((e) => e.id)).toEqual(["h", "e"]);
  });
});

describe("element views", () => {
  let engine: ClassEngine;
  beforeAll(async () => {
    engine = await createClassEngine(printTheme({ tokens: [], modes: [], extraCss: "" }));
  }, 60_000);

  const twoBoxes = () =>
    makeDoc(
      [comp("Card", "r")],
      [
        styled(el("r", "Card", null, ["x", "y"]), ["flex", "@md:flex-col"]),
        styled(el("x", "Card", "r"), ["p-1", "@sm:p-2", "@sm:opacity-50", "@md:pt-3", "@lg:p-8", "hover:p-6"]),
        styled(el("y", "Card", "r"), ["p-1", "opacity-50"]),
      ],
      [page("p1", [item("i1", "Card")])],
    );
  const viewOf = (doc: DesignDocument, ids: string[], variant: string, run = (() => true) as Parameters<typeof elementView>[0]["run"]) => {
    const nodes = ids.map((id) => doc.nodes.get(id) as ElementNode);
    return elementView({ engine, doc: () => doc, node: nodes[0], elements: nodes, variant, run });
  };

  it("inherits base and every smaller breakpoint at a breakpoint, the larger winning part by part, and only base at a state", () => {
    const doc = twoBoxes();
    expect(viewOf(doc, ["x"], "@lg")).toMatchObject({
      value: { padding: { top: 32, right: 32, bottom: 32, left: 32 } },
      inherited: { padding: { top: 12, right: 8, bottom: 8, left: 8 }, opacity: 0.5 },
      parentLayout: { display: "flex", flexDirection: "column" },
    });
    expect(viewOf(doc, ["x"], "hover")).toMatchObject({ inherited: { padding: { top: 4, right: 4, bottom: 4, left: 4 } }, parentLayout: { display: "flex" } });
    expect(viewOf(doc, ["x"], "hover").parentLayout).not.toHaveProperty("flexDirection");
    expect(viewOf(doc, ["x"], "base").inherited).toEqual({});
  });

  it("marks the keys whose effective values differ among the selected elements", () => {
    const doc = twoBoxes();
    expect([...viewOf(doc, ["x", "y"], "base").mixed]).toEqual(["opacity"]);
    // at @sm both are at 50 % opacity, but x has other padding
    expect([...viewOf(doc, ["x", "y"], "@sm").mixed]).toEqual(["padding"]);
    expect(viewOf(doc, ["x"], "base").mixed.size).toBe(0);
  });

  it("writes every selected element at the view's variant in one entry, and a scrub's steps merge into one", () => {
    const tab = editorTab(twoBoxes());
    const run = tabRun(tab);
    const doc = () => tab.session.store.document();
    const view = elementView({ engine, doc, node: doc().nodes.get("x") as ElementNode, elements: ["x", "y"].map((id) => doc().nodes.get(id) as ElementNode), variant: "@md", run });
    view.write({ opacity: 0.25 });
    const classesOf = (id: string) => (doc().nodes.get(id) as ElementNode).className.classes;
    expect(classesOf("x")).toContain("@md:opacity-25");
    expect(classesOf("y")).toContain("@md:opacity-25");
    const key = scrubMergeKey(1000, "Padding");
    for (const p of [10, 20, 30]) view.write({ padding: p }, key);
    expect(classesOf("y")).toContain("@md:p-[30px]");
    expect(tab.session.history.steps().done.map((s) => s.label)).toEqual(["Change style", "Change style"]);
    // a write that changes nothing makes no entry
    view.write({ opacity: 0.25 });
    expect(tab.session.history.steps().done).toHaveLength(2);
  });

  it("fills a bound field's placeholder with Mixed, else the inherited value, else the computed px", () => {
    const doc = twoBoxes();
    const computed = { getPropertyValue: (p: string) => ({ "z-index": "3", "border-top-width": "1.5px" })[p] ?? "" } as CSSStyleDeclaration;
    const view = { ...viewOf(doc, ["x", "y"], "@sm"), computed };
    expect(boundPlaceholder(view, "padding", "padding-top")).toBe("Mixed");
    expect(boundPlaceholder(viewOf(doc, ["x"], "@sm"), "padding", "padding-top", (v) => String((v as { top: number }).top))).toBe("4");
    expect(boundPlaceholder(view, "borderWidth", "border-top-width")).toBe("1.5");
    expect(boundPlaceholder(view, "zIndex", "z-index")).toBe("3");
    expect(boundPlaceholder(view, "rotate", "rotate")).toBeUndefined();
  });

  it("labels breakpoints that have props", () => {
    const doc = twoBoxes();
    const labels = breakpointOptions(engine, doc.nodes.get("x") as ElementNode).map((o) => o.label);
    expect(labels).toEqual(["@sm (set)", "@md (set)", "@lg (set)", "@xl", "@2xl", "@3xl", "@5xl", "@7xl"]);
  });
});

describe("section order", () => {
  const row = (id: string, extra: Partial<ElementSectionRow> = {}): ElementSectionRow => ({ id, Section: () => null, ...extra });
  const rows = [row("typography", { typography: true }), row("layout", { notInStates: true }), row("appearance"), row("fill")];
  it.each<[boolean, boolean, string[]]>([
    [true, false, ["typography", "layout", "appearance", "fill"]],
    [false, false, ["layout", "appearance", "fill", "typography"]],
    [false, true, ["appearance", "fill", "typography"]],
  ])("holding text %s, in a state %s", (holdsText, inState, ids) => {
    expect(sectionRows(rows, holdsText, inState).map((r) => r.id)).toEqual(ids);
  });
});

describe("frame edits", () => {
  const base = item("i1", "Card", 10, 20, { width: 300, height: 200, modes: { mode: "dark" }, props: { tone: "info" } });
  it.each<[FrameChange, Record<string, unknown>, string]>([
    [{ x: 10.6 }, { x: 11 }, "Move frame"],
    [{ y: undefined }, { y: 0 }, "Move frame"],
    [{ width: 320.4 }, { width: 320 }, "Resize frame"],
    // no width, or none worth drawing, lets the frame hug its content
    [{ width: undefined }, { width: undefined }, "Resize frame"],
    [{ width: 0 }, { width: undefined }, "Resize frame"],
    [{ height: -4 }, { height: undefined }, "Resize frame"],
    [{ paper: "A4" }, { width: 794, height: 1123 }, "Resize frame"],
    [{ mode: { attribute: "density", value: "compact" } }, { modes: { mode: "dark", density: "compact" } }, "Change frame mode"],
    [{ mode: { attribute: "mode", value: undefined } }, { modes: undefined }, "Change frame mode"],
    [{ prop: { name: "tone", value: undefined } }, { props: {} }, "Change frame prop"],
    [{ prop: { name: "size", value: 2 } }, { props: { tone: "info", size: 2 } }, "Change frame prop"],
  ])("%j", (change, expected, label) => {
    const next = changedItem(base, change);
    for (const [key, value] of Object.entries(expected)) {
      if (value === undefined) expect(next).not.toHaveProperty(key);
      else expect(next[key as keyof typeof next]).toEqual(value);
    }
    expect(frameChangeLabel(change)).toBe(label);
  });

  it("renames a frame's component only to a PascalCase name, failing the run with the sentence", () => {
    const doc = sample();
    expect(renameFrameOps(doc, "Card", " Profile_2 ")).toEqual([{ op: "rename", from: "Card", to: "Profile_2" }]);
    expect(renameFrameOps(doc, "Card", "Card")).toEqual([]);
    for (const bad of ["profile", "2Up", "My card", ""]) expect(() => renameFrameOps(doc, "Card", bad)).toThrow("Use a PascalCase name, such as Home.");
    const tab = editorTab(doc);
    expect(tabRun(tab)("Rename frame", () => renameFrameOps(doc, "Card", "card"))).toBe(false);
    expect(tab.session.history.steps().done).toHaveLength(0);
  });
});

describe("story sources", () => {
  it.each<[string, string | null]>([
    ["https://ui.example.com/storybook", "https://ui.example.com/storybook/?path=/story/button--primary"],
    ["http://localhost:6006/", "http://localhost:6006/?path=/story/button--primary"],
    ["javascript:alert(1)//", null],
    ["file:///etc/passwd", null],
    ["vscode://open", null],
    ["not a link", null],
  ])("a Storybook at %j opens %j", (base, opened) => {
    const doc = makeDoc(
      [comp("Button", "r")],
      [styled(el("r", "Button", null), [], [
        { name: "data-pv-storybook", value: { kind: "literal", value: base } },
        { name: "data-pv-story", value: { kind: "literal", value: "button--primary" } },
      ])],
    );
    const story = storySourceOf(doc, "Button");
    expect(story?.name).toBe("button--primary");
    expect(openableStoryLink(story!.link)).toBe(opened);
  });

  it("gives no source without a story id", () => {
    expect(storySourceOf(sample(), "Card")).toBeNull();
  });
});

describe("class suggestions", () => {
  const names = ["p-10", "p-2", "p-1", "px-2", "gap-2", "p", "top-px", "pointer-events-none"];
  it.each<[string, string[]]>([
    // starts before contains; the exact match first, then numeric-aware order
    ["p", ["p", "p-1", "p-2", "p-10", "pointer-events-none", "px-2", "gap-2", "top-px"]],
    ["flex hover:P-1", ["hover:p-1", "hover:p-10"]],
    ["md:focus:px", ["md:focus:px-2", "md:focus:top-px"]],
    ["p-4 ", []],
    ["hover:", []],
  ])("%j", (typed, expected) => {
    expect(classSuggestions(names, typed)).toEqual(expected);
  });

  it("offers at most 40", () => {
    expect(classSuggestions(Array.from({ length: 60 }, (_, i) => `w-${i}`), "w")).toHaveLength(40);
  });

  it.each<[Parameters<typeof boundPartText>[0], string]>([
    [{ kind: "variant", map: "tones", prop: "tone" }, "tones[tone]"],
    [{ kind: "toggle", prop: "open", on: "block", off: "" }, "open ? block : …"],
    [{ kind: "prop", prop: "className" }, "{className}"],
  ])("shows a bound part %j as %j", (part, shown) => {
    expect(boundPartText(part)).toBe(shown);
  });
});

describe("instance props", () => {
  const lit = (name: string, value: string | number | boolean) => ({ name, value: { kind: "literal" as const, value } });
  const props = [lit("a", 1), { name: "b", value: { kind: "prop" as const, prop: "x" } }, lit("c", "z")];
  it("keeps a changed prop at its place, appends a new one and removes one without a value", () => {
    expect(withInstanceProp(props, "a", 2).map((p) => p.name)).toEqual(["a", "b", "c"]);
    expect(withInstanceProp(props, "c", "y")[2]).toEqual(lit("c", "y"));
    expect(withInstanceProp(props, "d", true).map((p) => p.name)).toEqual(["a", "b", "c", "d"]);
    expect(withInstanceProp(props, "b", undefined).map((p) => p.name)).toEqual(["a", "c"]);
    expect(withoutLiteralProps(props).map((p) => p.name)).toEqual(["b"]);
  });

  it("keeps a class list's unique classes, none when empty", () => {
    expect(classListValue(" p-4  flex p-4 ")).toBe("p-4 flex");
    expect(classListValue("   ")).toBeUndefined();
  });
});

describe("find property", () => {
  const fields = ["Padding", "Top padding", "Frame width", "Gap", "Line height", "Max-width", "Width"].map((name) => ({ name }));
  it.each<[string, string[]]>([
    ["wid", ["Width", "Frame width", "Max-width"]],
    ["pad", ["Padding", "Top padding"]],
    ["ap", ["Gap"]],
    ["zebra", []],
  ])("%j finds %j", (query, names) => {
    expect(findFields(fields, query).map((f) => f.name)).toEqual(names);
  });

  it("lists at most 8", () => {
    expect(findFields(Array.from({ length: 12 }, (_, i) => ({ name: `Field ${i}` })), "f")).toHaveLength(8);
  });
});

import { beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, type ClassEngine } from "../../document/class-engine";
import { createHistory } from "../../document/history";
import type { Attr, ElementNode, Node } from "../../document/model";
import { createStore } from "../../document/store";
import { comp, el, inst, item, makeDoc, page, text } from "../../document/test-docs";
import { printTheme } from "../../document/theme";
import { addClasses, classPatch, layerName, removeClass, selectedElements, selectionTarget, sharedClasses, stylePatch, textGroup, withLayerName } from "./index";

const lit = (name: string, value: string | number | boolean): Attr => ({ name, value: { kind: "literal", value } });
const withClasses = (node: ElementNode, classes: string[], attrs: Attr[] = []): ElementNode => ({ ...node, className: { classes, parts: [] }, attrs });
const classesAfter = (node: ElementNode, ops: ReturnType<typeof classPatch>) => {
  expect(ops.length).toBeLessThanOrEqual(1);
  return ops.length === 0 ? null : (ops[0] as { set: { className: { classes: string[] } } }).set.className.classes;
};

describe("class patches", () => {
  const bound = { ...withClasses(el("a", "Home", null), ["flex", "p-2"]), className: { classes: ["flex", "p-2"], parts: [{ kind: "prop" as const, prop: "tone" }] } };

  it.each<[string, string[], string[] | null]>([
    ["an equal list", ["flex", "p-2"], null],
    ["another order", ["p-2", "flex"], ["p-2", "flex"]],
    ["one class fewer", ["flex"], ["flex"]],
    ["a repeat", ["flex", "p-2", "p-2"], ["flex", "p-2", "p-2"]],
  ])("%s", (_, classes, out) => {
    const ops = classPatch(bound, classes);
    expect(classesAfter(bound, ops)).toEqual(out);
    // The parts bound to props stay as they were.
    if (ops.length) expect(ops[0]).toMatchObject({ op: "patch", id: "a", set: { className: { parts: [{ kind: "prop", prop: "tone" }] } } });
  });

  it("an equal class list leaves the history unchanged", () => {
    const doc = makeDoc([comp("Home", "a")], [bound]);
    const history = createHistory(createStore(doc));
    const run = (ops: ReturnType<typeof classPatch>) => ops.length > 0 && history.apply({ label: "Add classes", origin: "user", ops });
    run(addClasses(bound, "flex  p-2"));
    run(classPatch(bound, [...bound.className.classes]));
    run(removeClass(bound, "absent"));
    expect(history.steps().done).toEqual([]);
    run(addClasses(bound, "gap-2"));
    expect(history.steps().done.map((s) => s.label)).toEqual(["Add classes"]);
  });

  it.each<[string[], string, string[] | null]>([
    [["flex"], "p-4 p-4 flex", ["flex", "p-4"]],
    [["flex"], "  ", null],
    [[], "b a b\tc\n", ["b", "a", "c"]],
    [["x", "x"], "x", null],
  ])("adding to %j the text %j", (classes, typed, out) => {
    const node = withClasses(el("n", "Home", null), classes);
    expect(classesAfter(node, addClasses(node, typed))).toEqual(out);
  });

  it.each<[string[], string, string[] | null]>([
    [["a", "b", "a"], "a", ["b"]],
    [["a"], "b", null],
    [["hover:a", "a"], "a", ["hover:a"]],
  ])("removing from %j the class %j", (classes, name, out) => {
    const node = withClasses(el("n", "Home", null), classes);
    expect(classesAfter(node, removeClass(node, name))).toEqual(out);
  });

  it.each<[string[][], string[], boolean]>([
    [[["a", "b"], ["b", "a"]], ["a", "b"], true],
    [[["a", "b"], ["a", "b"]], ["a", "b"], false],
    [[["a", "b", "c"], ["c", "x", "a"], ["a", "c"]], ["a", "c"], true],
    [[["a"]], ["a"], false],
    [[], [], false],
  ])("shared classes of %j", (lists, classes, mixed) => {
    const nodes = lists.map((l, i) => withClasses(el(`n${i}`, "Home", null), l));
    expect(sharedClasses(nodes)).toEqual({ classes, mixed });
  });
});

describe("layer names", () => {
  const node = (attrs: Attr[]) => withClasses(el("n", "Home", null), [], attrs);
  it.each<[Attr[], string]>([
    [[lit("data-name", "Hero")], "Hero"],
    [[lit("data-name", 7)], "7"],
    [[{ name: "data-name", value: { kind: "prop", prop: "title" } }], ""],
    [[], ""],
  ])("of %j is %j", (attrs, name) => {
    expect(layerName(node(attrs))).toBe(name);
  });

  it.each<[Attr[], string, Attr[]]>([
    [[lit("id", "x"), lit("data-name", "Old"), lit("href", "/")], " New ", [lit("id", "x"), lit("data-name", "New"), lit("href", "/")]],
    [[lit("id", "x")], "New", [lit("id", "x"), lit("data-name", "New")]],
    [[lit("id", "x"), lit("data-name", "Old")], "   ", [lit("id", "x")]],
    [[lit("id", "x")], "", [lit("id", "x")]],
    [[{ name: "data-name", value: { kind: "prop", prop: "t" } }, lit("id", "x")], "Lit", [lit("data-name", "Lit"), lit("id", "x")]],
  ])("setting %j to %j", (attrs, name, out) => {
    expect(withLayerName(node(attrs), name)).toEqual(out);
  });
});

// A frame whose root holds a card with a text, a button, a condition around a paragraph, an svg with a text, and an instance.
function selectionDoc() {
  const nodes: Node[] = [
    el("r", "Home", null, ["card", "cond", "svg", "badge", "empty"]),
    el("card", "Home", "r", ["title", "btn"]),
    el("title", "Home", "card", ["tt"], "p"),
    text("tt", "Home", "title", "Hello"),
    el("btn", "Home", "card", ["bt"], "button"),
    text("bt", "Home", "btn", "Go"),
    { id: "cond", parentId: "r", component: "Home", kind: "if", when: { prop: "on", op: "truthy" }, childIds: ["under"] },
    el("under", "Home", "cond", ["ut"], "p"),
    text("ut", "Home", "under", "Maybe"),
    el("svg", "Home", "r", ["st"], "svg"),
    el("st", "Home", "svg", ["stt"], "text"),
    text("stt", "Home", "st", "Vector"),
    inst("badge", "Home", "r", "Badge"),
    el("empty", "Home", "r"),
    el("br", "Badge", null),
  ];
  return makeDoc([comp("Home", "r"), comp("Badge", "br")], nodes, [page("p1", [item("f1", "Home"), item("f2", "Badge")])]);
}

describe("selection queries", () => {
  const doc = selectionDoc();
  const n = (id: string) => doc.nodes.get(id)!;

  it.each<[string, unknown]>([
    ["card", { kind: "element", node: n("card"), parent: n("r") }],
    ["r", { kind: "element", node: n("r"), parent: null }],
    ["under", { kind: "element", node: n("under"), parent: n("r") }],
    ["tt", { kind: "text", node: n("tt"), style: n("title"), parent: n("card") }],
    ["badge", { kind: "instance", node: n("badge"), component: doc.components.get("Badge") }],
    ["f2", { kind: "item", page: doc.pages[0], index: 1, item: doc.pages[0].items[1], component: doc.components.get("Badge") }],
    ["cond", undefined],
    ["nothing", undefined],
  ])("target of %s", (id, target) => {
    expect(selectionTarget(doc, id)).toEqual(target);
  });

  it.each<[string[], string[] | undefined]>([
    [["title", "btn"], ["title", "btn"]],
    [["tt", "title", "btn"], ["title", "btn"]],
    [["title", "card"], undefined],
    [["title", "empty"], undefined],
    [["title", "stt"], undefined],
    [["title", "badge"], undefined],
    [["title", "f1"], undefined],
    [["title", "missing"], undefined],
    [["ut"], ["under"]],
    [[], undefined],
  ])("text group of %j", (ids, group) => {
    expect(textGroup(doc, ids)?.map((e) => e.id)).toEqual(group);
  });

  it("selected elements count a text as its element and skip other kinds", () => {
    expect(selectedElements(doc, ["tt", "title", "badge", "f1", "cond", "card", "missing"]).map((e) => e.id)).toEqual(["title", "card"]);
  });
});

describe("style patches through the class engine", () => {
  let engine: ClassEngine;
  beforeAll(async () => {
    engine = await createClassEngine(printTheme({ tokens: [{ name: "--color-brand", value: "#1d4ed8" }], modes: [], extraCss: "" }));
  }, 60_000);
  const node = withClasses(el("n", "Home", null), ["flex", "p-2"]);

  it.each<[string, Record<string, unknown>, string, string[] | null]>([
    ["padding at base", { padding: { top: 16, right: 16, bottom: 16, left: 16 } }, "base", ["flex", "p-4"]],
    ["the same padding", { padding: { top: 8, right: 8, bottom: 8, left: 8 } }, "base", null],
    ["a hover background", { background: { token: "brand" } }, "hover", ["flex", "p-2", "hover:bg-brand"]],
    ["opacity at a breakpoint", { opacity: 0.5 }, "@md", ["flex", "p-2", "@md:opacity-50"]],
  ])("%s", (_, props, variant, out) => {
    const ops = stylePatch(engine, node, props, variant);
    const after = classesAfter(node, ops);
    if (out === null) expect(after).toBeNull();
    else expect(after && [...after].sort()).toEqual([...out].sort());
  });

  it("reads back what it wrote", () => {
    const ops = stylePatch(engine, node, { padding: { top: 24 } }, "base");
    const classes = classesAfter(node, ops)!;
    expect(engine.read(classes).props.padding).toEqual({ top: 24, right: 8, bottom: 8, left: 8 });
  });
});

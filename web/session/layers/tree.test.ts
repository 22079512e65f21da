// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import type { DesignDocument, ElementNode, Node } from "../../document/model";
import { applyOps } from "../../document/ops";
import { comp, el, inst, item, makeDoc, page, reid, text } from "../../document/test-docs";
import { dropChangesNothing, dropOps, type DropPosition } from "./drop";
import { EXPANDED_STORAGE_KEY, readRemembered, rememberDesign, restoreExpanded, saveExpanded } from "./expanded";
import { pinFromPoint, pinToHostPoint } from "./pins";
import {
  allRowIds, idsByKey, idsToReveal, keyStep, layerKey, layoutOf, rowDescription, rows, setExpanded, typeAhead, type LayerRow,
} from "./tree";

const withClasses = (node: ElementNode, classes: string[], extra: Partial<ElementNode> = {}): ElementNode => ({
  ...node, className: { classes, parts: [] }, ...extra,
});

// "web" (named Web) shows Home and Card; "lib" is a components page listed first though it comes second.
// Home: r → [row (flex, gap-2) → [t (text "Title"), img], cond (if) → [inside], d (instance of Card), hidden locked box].
function design(): DesignDocument {
  const nodes: Node[] = [
    el("r", "Home", null, ["row", "cond", "d", "box"]),
    withClasses(el("row", "Home", "r", ["t", "img"]), ["flex", "gap-2"]),
    el("t", "Home", "row", ["tt"], "p"), text("tt", "Home", "t", "Title"),
    el("img", "Home", "row", [], "img"),
    { id: "cond", parentId: "r", component: "Home", kind: "if", when: { prop: "open", op: "truthy" }, childIds: ["inside"] },
    withClasses(el("inside", "Home", "cond"), ["p-4"]),
    inst("d", "Home", "r", "Card"),
    withClasses(el("box", "Home", "r", []), ["hidden"], { attrs: [{ name: "data-locked", value: { kind: "literal", value: "true" } }] }),
    el("cr", "Card", null, ["cx"]), el("cx", "Card", "cr"),
  ];
  return makeDoc([comp("Home", "r"), comp("Card", "cr")], nodes, [
    page("web", [item("f1", "Home"), item("f2", "Card", 500)], { name: "Web" }),
    page("lib", [], { name: "Library", kind: "components" }),
  ]);
}

const all = (doc: DesignDocument) => new Set(allRowIds(doc));
const pick = (list: LayerRow[], ...fields: (keyof LayerRow)[]) => list.map((r) => Object.fromEntries([["id", r.id], ...fields.map((f) => [f, r[f]])]));

describe("rows", () => {
  it("lists components pages first, Web as Canvas, conditions opened in place and instances closed", () => {
    const doc = design();
    const list = rows(doc, all(doc));
    expect(pick(list, "depth", "label", "icon", "expandable", "position", "siblings")).toEqual([
      { id: "lib", depth: 0, label: "Library", icon: "page", expandable: false, position: 1, siblings: 2 },
      { id: "web", depth: 0, label: "Canvas", icon: "page", expandable: true, position: 2, siblings: 2 },
      { id: "f1", depth: 1, label: "Home", icon: "frame", expandable: true, position: 1, siblings: 2 },
      { id: "row", depth: 2, label: "div", icon: "row", expandable: true, position: 1, siblings: 4 },
      { id: "t", depth: 3, label: "Title", icon: "text", expandable: false, position: 1, siblings: 2 },
      { id: "img", depth: 3, label: "img", icon: "image", expandable: false, position: 2, siblings: 2 },
      { id: "inside", depth: 2, label: "div", icon: "frame", expandable: false, position: 2, siblings: 4 },
      { id: "d", depth: 2, label: "Card", icon: "instance", expandable: false, position: 3, siblings: 4 },
      { id: "box", depth: 2, label: "div", icon: "group", expandable: false, position: 4, siblings: 4 },
      // Card is used by an instance, so its frame shows a main component.
      { id: "f2", depth: 1, label: "Card", icon: "component", expandable: true, position: 2, siblings: 2 },
      { id: "cx", depth: 2, label: "div", icon: "group", expandable: false, position: 1, siblings: 1 },
    ]);
    const box = list.find((r) => r.id === "box")!;
    expect([box.hidden, box.locked, rowDescription(box)]).toEqual([true, true, "Frame div, hidden, locked"]);
    expect(list.find((r) => r.id === "row")!.layout).toEqual({ direction: "row", gap: 8 });
    expect(list.find((r) => r.id === "img")!.container).toBe(false);
    expect(list.find((r) => r.id === "f1")!.container).toBe(true);
  });

  it("shows only what is expanded and never marks a row without children open", () => {
    const doc = design();
    expect(rows(doc, new Set(["web", "lib", "row"])).map((r) => [r.id, r.expanded])).toEqual([
      ["lib", false], ["web", true], ["f1", false], ["f2", false],
    ]);
  });

  it.each([
    [["flex"], { direction: "row", gap: null }],
    [["inline-flex", "flex-col", "gap-y-3", "gap-1"], { direction: "column", gap: 12 }],
    [["flex", "flex-col-reverse", "gap-x-5", "gap-px"], { direction: "column", gap: 1 }],
    [["flex", "gap-[18px]"], { direction: "row", gap: 18 }],
    [["flex", "gap-x-2.5"], { direction: "row", gap: 10 }],
    [["flex", "gap-[2rem]"], { direction: "row", gap: null }],
    [["grid", "gap-2"], null],
  ])("layout of %j", (classes, layout) => {
    expect(layoutOf(classes)).toEqual(layout);
  });
});

describe("revealing and expanding", () => {
  it("opens the page, frame and ancestors but not the frame's root", () => {
    const doc = design();
    expect([...idsToReveal(doc, ["t"])].sort()).toEqual(["f1", "row", "web"]);
    expect([...idsToReveal(doc, ["inside"])].sort()).toEqual(["cond", "f1", "web"]);
    expect([...idsToReveal(doc, ["f2"])]).toEqual(["web"]);
    expect([...idsToReveal(doc, ["nope"])]).toEqual([]);
  });

  it("opens and closes a row with everything below it", () => {
    const doc = design();
    const open = setExpanded(new Set(["web"]), doc, "f1", true);
    expect([...open].sort()).toEqual(["d", "f1", "img", "inside", "row", "t", "web", "box"].sort());
    expect([...setExpanded(open, doc, "row", false)].sort()).toEqual(["d", "f1", "inside", "web", "box"].sort());
  });
});

describe("keys and type-ahead", () => {
  const doc = design();
  const list = rows(doc, new Set(["web", "f1"]));
  const at = (id: string) => list.findIndex((r) => r.id === id);
  it.each<[string, string, string, boolean, unknown]>([
    ["down stops at the last row", "f2", "ArrowDown", false, { kind: "select", index: list.length - 1 }],
    ["up stops at the first row", "lib", "ArrowUp", false, { kind: "select", index: 0 }],
    ["right opens a closed row", "row", "ArrowRight", false, { kind: "open", id: "row", open: true, deep: false }],
    ["right on an open row selects the next", "f1", "ArrowRight", false, { kind: "select", index: at("f1") + 1 }],
    ["right with deep opens an open row's subtree", "f1", "ArrowRight", true, { kind: "open", id: "f1", open: true, deep: true }],
    ["right on a leaf stays", "d", "ArrowRight", false, { kind: "select", index: at("d") }],
    ["left closes an open row", "f1", "ArrowLeft", true, { kind: "open", id: "f1", open: false, deep: true }],
    ["left on a closed frame row selects its page", "f2", "ArrowLeft", false, { kind: "select", index: at("web") }],
    ["left on a top row has nowhere to go", "lib", "ArrowLeft", false, { kind: "select", index: -1 }],
    ["other keys do nothing", "f1", "Enter", false, undefined],
  ])("%s", (_name, id, key, deep, step) => {
    expect(keyStep(list, at(id), key, deep)).toEqual(step);
  });

  it("cycles through rows starting with a letter typed again and again, wrapping around", () => {
    const labels = ["Alpha", "beta", "Bravo", "Card", "Bob"].map((label) => ({ label }));
    const seen: number[] = [];
    let index = 0;
    for (let i = 0; i < 4; i++) seen.push((index = typeAhead(labels, index, "b")));
    expect(seen).toEqual([1, 2, 4, 1]);
    // A longer text starts at the current row, so it keeps a row that still matches.
    expect(typeAhead(labels, 2, "br")).toBe(2);
    expect(typeAhead(labels, 3, "bo")).toBe(4);
    expect(typeAhead(labels, -1, "al")).toBe(0);
    expect(typeAhead(labels, 0, "zz")).toBe(-1);
  });
});

describe("drop operations", () => {
  const doc = design();
  const apply = (ops: ReturnType<typeof dropOps>) => applyOps(doc, ops).doc;
  const kids = (d: DesignDocument, id: string) => (d.nodes.get(id) as { childIds: string[] }).childIds;

  it.each<[string, string, string, DropPosition, string, string[]]>([
    ["after a later sibling", "row", "d", "after", "r", ["cond", "d", "row", "box"]],
    ["before an earlier sibling", "box", "row", "before", "r", ["box", "row", "cond", "d"]],
    ["inside a container as its last child", "box", "row", "inside", "row", ["t", "img", "box"]],
    ["inside a frame row goes to the end of its root", "t", "f1", "inside", "r", ["row", "cond", "d", "box", "t"]],
    ["inside another frame moves it to that component", "box", "f2", "inside", "cr", ["cx", "box"]],
  ])("a layer %s", (_name, dragged, target, position, parent, children) => {
    const ops = dropOps(doc, dragged, target, position);
    expect(ops).toHaveLength(1);
    const after = apply(ops);
    expect(kids(after, parent)).toEqual(children);
    expect(after.nodes.get(dragged)!.parentId).toBe(parent);
  });

  it.each<[string, string, string, DropPosition]>([
    ["onto itself", "row", "row", "inside"],
    ["inside its own descendant", "row", "t", "inside"],
    ["before its own descendant", "row", "img", "before"],
    ["before a frame row", "box", "f2", "before"],
    ["after a frame row", "box", "f1", "after"],
    ["inside a layer that holds no children", "box", "img", "inside"],
    ["inside an instance", "box", "d", "inside"],
    ["a component's root, which has no parent", "r", "cx", "before"],
    ["a frame inside a frame", "f1", "f2", "inside"],
    ["a frame next to a layer", "f1", "row", "after"],
    ["a frame next to a frame of another page", "f1", "lib", "before"],
  ])("refuses dropping %s", (_name, dragged, target, position) => {
    expect(dropOps(doc, dragged, target, position)).toEqual([]);
  });

  it("moves a frame among the frames of its page", () => {
    const ops = dropOps(doc, "f1", "f2", "after");
    expect(apply(ops).pages[0].items.map((it) => it.id)).toEqual(["f2", "f1"]);
    expect(dropChangesNothing(doc, ops)).toBe(false);
    expect(dropChangesNothing(doc, dropOps(doc, "f1", "f2", "before"))).toBe(true);
    expect(dropChangesNothing(doc, dropOps(doc, "row", "cond", "before"))).toBe(true);
  });
});

describe("layer keys and the remembered expanded rows", () => {
  beforeEach(() => localStorage.clear());
  const session = { base: { html: "", doc: design(), saved: true, path: "/d/home.html" } };

  it("gives keys that outlive ids", () => {
    const doc = design();
    expect(["web", "f1", "r", "t", "inside"].map((id) => layerKey(doc, id))).toEqual(["p:Web", "i:Home", "n:Home:", "n:Home:0.0", "n:Home:1.0"]);
    const keys = idsByKey(doc);
    expect([keys.get("i:Card"), keys.get("n:Home:2"), keys.has("p:Web")]).toEqual(["f2", "d", false]);
  });

  it("restores the same rows when the design comes back with new ids", () => {
    const doc = design();
    saveExpanded(session, doc, new Set(["web", "f1", "row"]));
    const again = reid(doc);
    const restored = restoreExpanded(session, again);
    expect(rows(again, restored).map((r) => r.label)).toEqual(rows(doc, new Set(["web", "f1", "row"])).map((r) => r.label));
    expect(restored.has("f1")).toBe(false);
  });

  it("opens only the first page when nothing matches, and remembers nothing for an unsaved design", () => {
    const doc = design();
    expect([...restoreExpanded(session, doc)]).toEqual(["lib"]);
    saveExpanded({ base: { html: "", doc, saved: false } }, doc, new Set(["web"]));
    expect(localStorage.getItem(EXPANDED_STORAGE_KEY)).toBeNull();
  });

  it("drops entries that are not lists of strings and keeps at most 100 designs, this one last", () => {
    expect(readRemembered(JSON.stringify({ a: ["p:x"], b: "p:x", c: [1], d: [] }))).toEqual({ a: ["p:x"], d: [] });
    expect(readRemembered("{not json")).toEqual({});
    expect(readRemembered("[1]")).toEqual({});
    let remembered: Record<string, string[]> = {};
    for (let i = 0; i < 120; i++) remembered = rememberDesign(remembered, `path:/d/${i}`, [`p:${i}`]);
    remembered = rememberDesign(remembered, "path:/d/30", ["p:again"]);
    const names = Object.keys(remembered);
    expect(names).toHaveLength(100);
    expect(names[names.length - 1]).toBe("path:/d/30");
    expect(names[0]).toBe("path:/d/20");
    expect(rememberDesign(remembered, "path:/d/new", [])).not.toHaveProperty(["path:/d/20"]);
  });
});

describe("comment pins", () => {
  const viewport = { x: 10, y: 20, scale: 2 };
  it("holds a pin relative to its layer's box and follows the box", () => {
    const pin = pinFromPoint("Web", { x: 50, y: 40 }, { key: "n:Home:0", box: { x: 60, y: 60, width: 100, height: 80 } }, viewport);
    expect(pin).toEqual({ page: "Web", layer: "n:Home:0", x: 0.5, y: 0.5 });
    expect(pinToHostPoint(pin, { x: 0, y: 0, width: 10, height: 10 }, viewport)).toEqual({ x: 5, y: 5 });
    expect(pinToHostPoint(pin, null, viewport)).toBeNull();
  });

  it("keeps a canvas point when there is no layer or its box is empty", () => {
    const pin = pinFromPoint("Web", { x: 50, y: 40 }, { key: "n:Home:0", box: { x: 60, y: 60, width: 0, height: 80 } }, viewport);
    expect(pin).toEqual({ page: "Web", layer: null, x: 50, y: 40 });
    expect(pinToHostPoint(pin, null, viewport)).toEqual({ x: 110, y: 100 });
  });
});

import { describe, expect, it } from "vitest";
import type { DesignDocument, ElementNode, InstanceNode } from "./model";
import { applyOps } from "./ops";
import { comp, el, inst, item, makeDoc, page, text } from "./test-docs";
import { exposableKinds, expose, groupComponents, insertableComponents, insertInstanceNodes, uniquePropName } from "./components";

const named = (node: ElementNode, name: string): ElementNode => ({ ...node, attrs: [{ name: "data-name", value: { kind: "literal", value: name } }] });

/** App shows Card and a Screen; Card uses Button, Button uses Icon; Locked is locked. */
function design(): DesignDocument {
  return makeDoc(
    [comp("Screen", "s"), comp("Card", "c"), comp("Button", "b", { props: [{ name: "label", type: { kind: "string" }, optional: true }] }),
      comp("Icon", "i"), comp("Loose", "l"), comp("Locked", "k", { locked: { source: "", diagnostics: [] } })],
    [
      el("s", "Screen", null, ["s1"]), inst("s1", "Screen", "s", "Card"),
      named(el("c", "Card", null, ["c1"]), "Cards / Media / Big"), inst("c1", "Card", "c", "Button"),
      named(el("b", "Button", null, ["b1", "bt", "img"]), "Buttons / Primary"), inst("b1", "Button", "b", "Icon"), text("bt", "Button", "b", "Go"),
      { ...el("img", "Button", "b", [], "img"), attrs: [{ name: "src", value: { kind: "literal", value: "a.png" } }] },
      el("i", "Icon", null), named(el("l", "Loose", null), "Half /"), el("k", "Locked", null, ["kt"]), text("kt", "Locked", "k"),
    ],
    [page("Home", [item("p1", "Screen")]), page("Library", [item("p2", "Button"), item("p3", "Icon")]),
      page("Kit", [item("p4", "Button"), item("p5", "Card")], { kind: "components" })],
  );
}

describe("insertable components", () => {
  it("leaves out screens and reads folders, labels, pages and uses", () => {
    const byName = Object.fromEntries(insertableComponents(design()).map((e) => [e.name, e]));
    expect(Object.keys(byName)).toEqual(["Card", "Button", "Icon", "Loose", "Locked"]);
    expect(byName.Button).toMatchObject({ folder: "Buttons", label: "Primary", page: "Kit", uses: 1, locked: false });
    expect(byName.Card).toMatchObject({ folder: "Cards/Media", label: "Big", page: "Kit", uses: 1 });
    expect(byName.Icon).toMatchObject({ folder: "", label: "Icon", page: "Library" });
    expect(byName.Loose).toMatchObject({ folder: "", label: "Loose", page: null, uses: 0 });
    expect(byName.Locked.locked).toBe(true);
  });

  it.each([
    ["", [["Kit / Cards/Media", ["Card"]], ["Kit / Buttons", ["Button"]], ["Library", ["Icon"]], ["Not on a page", ["Loose", "Locked"]]]],
    ["PRIM butt", [["Kit / Buttons", ["Button"]]]],
    ["media", [["Kit / Cards/Media", ["Card"]]]],
    ["nothing", []],
  ])("groups for the query %j", (query, expected) => {
    const groups = groupComponents(insertableComponents(design()), query);
    expect(groups.map((g) => [g.title, g.entries.map((e) => e.name)])).toEqual(expected);
  });
});

describe("inserting an instance", () => {
  it.each([
    ["Card", "c", "Card", "Card cannot go inside Card: it would contain itself."],
    ["Card", "b", "Button", "Card cannot go inside Button: it would contain itself."],
    ["Screen", "i", "Icon", "Screen cannot go inside Icon: it would contain itself."],
    ["Nope", "c", "Card", "There is no component Nope."],
  ])("refuses %s inside %s's tree", (name, parentId, component, message) => {
    expect(() => insertInstanceNodes(design(), name, { parentId, component })).toThrow(message);
  });

  it("adds an empty instance at the end of the parent", () => {
    const doc = design();
    const ops = insertInstanceNodes(doc, "Icon", { parentId: "c", component: "Card" });
    const next = applyOps(doc, ops).doc;
    const root = next.nodes.get("c") as ElementNode;
    expect(root.childIds[0]).toBe("c1");
    const added = next.nodes.get(root.childIds[1]) as InstanceNode;
    expect(added).toMatchObject({ kind: "instance", of: "Icon", props: [], childIds: [], component: "Card" });
    expect(doc.nodes.has(added.id)).toBe(false);
  });
});

describe("exposing a layer", () => {
  it.each([
    ["b", ["text"]],
    ["bt", ["text"]],
    ["img", ["image", "visibility"]],
    ["b1", ["visibility"]],
    ["i", []],
    ["k", []],
  ])("offers %s the kinds %j", (id, kinds) => {
    expect(exposableKinds(design(), id)).toEqual(kinds);
  });

  it("names props uniquely and exposes with the built edits", () => {
    let doc = design();
    expect(uniquePropName(doc, "bt", "text")).toBe("label2");
    expect(uniquePropName(doc, "img", "image")).toBe("image");
    doc = applyOps(doc, expose(doc, "bt", "text", uniquePropName(doc, "bt", "text"))).doc;
    expect(doc.components.get("Button")!.props.map((p) => p.name)).toEqual(["label", "label2"]);
    expect(uniquePropName(doc, "b", "text")).toBe("label3");
    expect(doc.nodes.get("bt")).toMatchObject({ kind: "ref", prop: "label2" });
  });
});

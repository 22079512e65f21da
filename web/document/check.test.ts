import { describe, expect, it } from "vitest";
import type { DesignDocument, Node } from "./model";
import { emptyDocument } from "./model";
import { checkDocument } from "./check";
import { componentNodes, documentNodes, renameComponents, slotOf, subtreeNodes, usedComponents } from "./walk";
import { cardDoc, comp, el, inst, item, makeDoc, page, text } from "./test-docs";

const withNodes = (doc: DesignDocument, ...nodes: Node[]): DesignDocument => ({
  ...doc,
  nodes: new Map([...doc.nodes, ...nodes.map((n) => [n.id, n] as const)]),
});

describe("checkDocument", () => {
  it("passes the empty document and a component that returns null", () => {
    expect(emptyDocument()).toMatchObject({ format: 1, head: { title: "Untitled", lang: "en", fonts: [], extra: [] }, theme: { tokens: [], modes: [], extraCss: "" } });
    expect(checkDocument(emptyDocument())).toEqual([]);
    expect(checkDocument(makeDoc([comp("Empty", null)], []))).toEqual([]);
  });

  it("accepts a parentless prop value that an instance holds and refuses one nothing holds", () => {
    const held = makeDoc(
      [comp("A", "ra"), comp("B", "rb")],
      [el("ra", "A", null, ["i"]), inst("i", "A", "ra", "B", [{ name: "icon", value: { kind: "node", id: "v" } }]), text("v", "A", null), el("rb", "B", null)],
    );
    expect(checkDocument(held)).toEqual([]);
    const loose = withNodes(cardDoc(), text("v", "Card", null));
    expect(checkDocument(loose)).toEqual(["node v has no parent and is not a root, a default or a prop value"]);
  });

  const base = cardDoc();
  const cases: [string, DesignDocument, string[]][] = [
    ["a key that differs from the id", { ...base, nodes: new Map([...base.nodes].map(([k, n]) => (k === "c" ? ["k", n] : [k, n]))) },
      ["node r refers to a missing node c", "node k has the id c", "node k is not listed or held by its parent r", "node k cannot be reached from its component"]],
    ["a node of a missing component", withNodes(base, el("c", "Ghost", "r")),
      ["node c is in Ghost but its parent is in Card", "node c belongs to a missing component Ghost"]],
    ["an instance of a missing component", withNodes(base, inst("c", "Card", "r", "Ghost")), ["instance c uses a missing component Ghost"]],
    ["a child linked twice", withNodes(base, el("b", "Card", "r", ["t"])), ["node t is linked twice"]],
    ["a child with another parent", withNodes(base, el("c", "Card", "a")),
      ["child c of r has another parent", "node c is not listed or held by its parent a"]],
    ["a prop value with another parent", withNodes(base, inst("c", "Card", "r", "Card", [{ name: "x", value: { kind: "node", id: "t" } }])),
      ["prop value t of c has another parent"]],
    ["a component under another name", { ...base, components: new Map([["Card", comp("Box", "r")]]) },
      ["component Card is named Box"]],
    ["a root of another component", { ...base, components: new Map([["Card", comp("Card", "r")], ["Box", comp("Box", "r")]]), order: [...base.order, { kind: "component", name: "Box" }] },
      ["the root of Box belongs to Card"]],
    ["a missing root", { ...base, components: new Map([["Card", comp("Card", "zz")]]) },
      ["node r has no parent and is not a root, a default or a prop value", "the root of Card is a missing node zz"]],
    ["a root with a parent", { ...base, components: new Map([["Card", comp("Card", "a")]]) },
      ["node r has no parent and is not a root, a default or a prop value", "the root of Card has a parent"]],
    ["a default that is missing", { ...base, components: new Map([["Card", comp("Card", "r", { props: [{ name: "icon", type: { kind: "node" }, optional: true, default: { instance: "zz" } }] })]]) },
      ["the default of icon of Card is a missing node zz"]],
    ["two props and two maps of one name", { ...base, components: new Map([["Card", comp("Card", "r", {
      props: [{ name: "p", type: { kind: "string" }, optional: true }, { name: "p", type: { kind: "string" }, optional: true }],
      variantMaps: [{ name: "m", prop: "p", classes: {} }, { name: "m", prop: "p", classes: {} }],
    })]]) }, ["component Card has two props named p", "component Card has two variant maps named m"]],
    ["a node cut off in a loop", withNodes(base, el("x", "Card", "y", ["y"]), el("y", "Card", "x", ["x"])),
      ["node x cannot be reached from its component", "node y cannot be reached from its component"]],
    ["pages and items twice", { ...base, pages: [page("p1", [item("i1", "Card")]), page("p1", [item("i1", "Ghost")])] },
      ["page p1 appears twice", "item i1 appears twice", "item i1 renders a missing component Ghost"]],
    ["order faults", { ...base, order: [{ kind: "raw", id: "s", source: "" }, { kind: "raw", id: "s", source: "" }, { kind: "component", name: "Ghost" }, { kind: "component", name: "Ghost" }] },
      ["raw statement s appears twice", "order lists a missing component Ghost", "component Ghost is listed twice", "component Card is missing from the order"]],
  ];
  it.each(cases)("reports %s", (_label, doc, problems) => {
    expect(checkDocument(doc)).toEqual(problems);
  });
});

describe("walks", () => {
  const doc = makeDoc(
    [comp("A", "ra", { props: [{ name: "icon", type: { kind: "node" }, optional: true, default: { instance: "d" } }] }), comp("B", "rb")],
    [
      el("ra", "A", null, ["i", "x"]),
      inst("i", "A", "ra", "B", [{ name: "p1", value: { kind: "node", id: "v1" } }, { name: "p2", value: { kind: "node", id: "v2" } }], ["k"]),
      text("v2", "A", "i"), text("v1", "A", "i"), text("k", "A", "i"), text("x", "A", "ra"),
      el("d", "A", null), el("rb", "B", null),
    ],
  );

  it("subtreeNodes gives a node, its prop values in prop order, then its children", () => {
    expect(subtreeNodes(doc.nodes, "ra").map((n) => n.id)).toEqual(["ra", "i", "v1", "v2", "k", "x"]);
    expect(subtreeNodes(doc.nodes, "missing")).toEqual([]);
  });

  it("component and document nodes start at the root, then the other top nodes", () => {
    expect(componentNodes(doc, "A").map((n) => n.id)).toEqual(["ra", "i", "v1", "v2", "k", "x", "d"]);
    expect(documentNodes(doc).map((n) => n.id)).toEqual(["ra", "i", "v1", "v2", "k", "x", "d", "rb"]);
  });

  it("slots tell roots, defaults, children and prop values apart", () => {
    const slot = (id: string) => slotOf(doc, doc.nodes.get(id)!);
    expect([slot("ra"), slot("d"), slot("x"), slot("v1")]).toEqual([
      { kind: "root", index: 0 }, { kind: "default", index: -1 }, { kind: "child", index: 1 }, { kind: "prop", index: -1 },
    ]);
  });

  it("usedComponents and renameComponents reach instances, items and the order", () => {
    const withItem = { ...doc, pages: [page("p", [item("it", "B")])] };
    expect([...usedComponents(withItem)]).toEqual(["B"]);
    const { doc: renamed, changed } = renameComponents(withItem, { B: "Button" });
    expect([...renamed.components.keys()]).toEqual(["A", "Button"]);
    expect(renamed.components.get("Button")!.name).toBe("Button");
    expect(renamed.order).toEqual([{ kind: "component", name: "A" }, { kind: "component", name: "Button" }]);
    expect(renamed.pages[0].items[0].component).toBe("Button");
    expect(changed.sort()).toEqual(["i", "rb"]);
    expect(renamed.nodes.get("ra")).toBe(doc.nodes.get("ra"));
    expect(checkDocument(renamed)).toEqual([]);
  });

  it("renaming a component to its own name changes nothing", () => {
    const r = renameComponents(doc, { A: "A", Ghost: "Other" });
    expect(r.doc).toBe(doc);
    expect(r.changed).toEqual([]);
  });
});

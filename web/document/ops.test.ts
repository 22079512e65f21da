import { describe, expect, it } from "vitest";
import type { DesignDocument, Operation } from "./model";
import { applyOps, applyOpsDetailed, OpError } from "./ops";
import { checkDocument } from "./check";
import { equalDocuments } from "./equal";
import { cardDoc, comp, el, inst, item, makeDoc, page, text } from "./test-docs";

function failure(doc: DesignDocument, ops: Operation[]): OpError {
  try {
    applyOps(doc, ops);
  } catch (e) {
    expect(e).toBeInstanceOf(OpError);
    return e as OpError;
  }
  throw new Error("the batch applied");
}

describe("applyOps refusals", () => {
  const doc = cardDoc();
  const n = (id: string) => el(id, "Card", null);
  const cases: [string, Operation[], string, string][] = [
    ["insert into a missing component", [{ op: "insert", component: "Nope", parentId: "r", index: 0, nodes: [n("x")] }], "missing", "There is no component Nope."],
    ["remove of a missing node", [{ op: "remove", id: "zz" }], "missing", "There is no node zz."],
    ["remove of a missing page", [{ op: "page", index: 4, set: null }], "missing", "There is no page at index 4."],
    ["item on a missing page", [{ op: "item", pageId: "pX", index: 0, set: null }], "missing", "There is no page pX."],
    ["remove of a missing item", [{ op: "item", pageId: "p1", index: 3, set: null }], "missing", "There is no item at index 3."],
    ["item of a missing component", [{ op: "item", pageId: "p1", index: 0, set: item("i2", "Ghost") }], "missing", "Item i2 renders a missing component Ghost."],
    ["empty insert", [{ op: "insert", component: "Card", parentId: "r", index: 0, nodes: [] }], "bad-subtree", "An insert needs at least one node."],
    ["child not in the batch", [{ op: "insert", component: "Card", parentId: "r", index: 0, nodes: [el("x", "Card", null, ["y"])] }], "bad-subtree", "Node y is not a well-formed child of x."],
    ["child with another parent", [{ op: "insert", component: "Card", parentId: "r", index: 0, nodes: [el("x", "Card", null, ["y"]), text("y", "Card", "q")] }], "bad-subtree", "Node y is not a well-formed child of x."],
    ["stray node in the batch", [{ op: "insert", component: "Card", parentId: "r", index: 0, nodes: [n("x"), n("y")] }], "bad-subtree", "Some inserted nodes are not in the subtree of the first."],
    ["id in use", [{ op: "insert", component: "Card", parentId: "r", index: 0, nodes: [n("a")] }], "taken", "The node id a is already in use."],
    ["second root", [{ op: "insert", component: "Card", parentId: null, index: 0, nodes: [n("x")] }], "taken", "Component Card already has a root."],
    ["rename onto a component", [{ op: "component", name: "Other", set: comp("Other", null) }, { op: "rename", from: "Other", to: "Card" }], "taken", "A component named Card already exists."],
    ["page id in use", [{ op: "page", index: 0, set: page("p1b", []) }, { op: "page", index: 0, set: page("p1", []) }], "taken", "A page with the id p1 already exists."],
    ["item id in use", [{ op: "page", index: 1, set: page("p2", [item("i1", "Card")]) }], "taken", "The item id i1 is already in use."],
    ["root at another index", [{ op: "insert", component: "Card", parentId: null, index: 2, nodes: [n("x")] }], "bad-index", "A component root is inserted at index 0."],
    ["child index past the end", [{ op: "insert", component: "Card", parentId: "r", index: 4, nodes: [n("x")] }], "bad-index", "Index 4 is outside 0 to 3."],
    ["children under text", [{ op: "insert", component: "Card", parentId: "t", index: 0, nodes: [n("x")] }], "bad-parent", "A text node has no children."],
    ["a parent of another component", [{ op: "component", name: "Other", set: comp("Other", null) }, { op: "insert", component: "Other", parentId: "r", index: 0, nodes: [el("x", "Other", null)] }], "bad-parent", "Node r belongs to another component."],
    ["prop value under an element", [{ op: "insert", component: "Card", parentId: "r", index: -1, nodes: [n("x")] }], "bad-parent", "Only an instance holds prop value nodes."],
    ["move of a root", [{ op: "move", id: "r", parentId: "a", index: 0 }], "bad-parent", "Node r is not in a child list, so it cannot move."],
    ["move into itself", [{ op: "move", id: "a", parentId: "a", index: 0 }], "cycle", "Node a cannot move inside itself."],
    ["patch of a field the kind lacks", [{ op: "patch", id: "t", set: { tag: "p" } }], "bad-field", "A text node has no field tag."],
    ["unknown op", [{ op: "explode" } as unknown as Operation], "bad-field", 'Unknown op {"op":"explode"}.'],
    ["a patch value of the wrong shape", [{ op: "patch", id: "a", set: { className: "big" } } as unknown as Operation], "bad-field", 'Unknown op {"op":"patch","id":"a","set":{"className":"big"}}.'],
    ["an inserted element without children", [{ op: "insert", component: "Card", parentId: "r", index: 0, nodes: [{ id: "x", kind: "element", tag: "p" }] } as unknown as Operation], "bad-field",
      'Unknown op {"op":"insert","component":"Card","parentId":"r","index":0,"nodes":[{"id":"x","kind":"element","tag":"p"}]}.'],
    ["delete of a used component", [{ op: "component", name: "Card", set: null }], "bad-component", "Component Card is still used by 0 instances and 1 canvas items."],
    ["record under another name", [{ op: "component", name: "Card", set: comp("Box", "r") }], "bad-component", "The record of Card is named Box."],
    ["order with a repeat", [{ op: "order", set: [{ kind: "component", name: "Card" }, { kind: "component", name: "Card" }] }], "bad-component", "The order must list each component once."],
    ["order without a component", [{ op: "order", set: [] }], "bad-component", "The order must list every component."],
  ];
  it.each(cases)("%s", (_label, ops, code, message) => {
    const e = failure(doc, ops);
    expect(e.name).toBe("OpError");
    expect(e.code).toBe(code);
    expect(e.message).toBe(message);
    expect(e.op).toBe(ops[ops.length - 1]);
  });

  it("a failing batch leaves the document untouched", () => {
    const before = cardDoc();
    const snapshot = structuredClone({ nodes: [...before.nodes], pages: before.pages });
    failure(before, [{ op: "patch", id: "t", set: { value: "new" } }, { op: "remove", id: "zz" }]);
    expect({ nodes: [...before.nodes], pages: before.pages }).toEqual(snapshot);
  });

  it("refuses a component root that is not one of its top nodes, without naming an op", () => {
    const e = failure(cardDoc(), [{ op: "component", name: "Card", set: comp("Card", "a") }]);
    expect(e.code).toBe("bad-component");
    expect(e.message).toBe("The root a of Card is not one of its top nodes.");
    expect(e.op).toBeUndefined();
  });

  it("refuses a rename onto a name that instances already use", () => {
    const doc = makeDoc([comp("A", "ra")], [el("ra", "A", null, ["x"]), inst("x", "A", "ra", "Ghost")]);
    const e = failure(doc, [{ op: "rename", from: "A", to: "Ghost" }]);
    expect([e.code, e.message]).toEqual(["bad-component", "Instances or items already refer to Ghost."]);
  });
});

describe("move index rules", () => {
  // r has children a, b, c.
  const cases: [string, string, number, string[] | string][] = [
    ["to the end of its own list", "a", 2, ["b", "c", "a"]],
    ["to the front", "c", 0, ["c", "a", "b"]],
    ["to its own place", "b", 1, ["a", "b", "c"]],
    ["past the end of its own list", "a", 3, "Index 3 is outside 0 to 2."],
    ["to a negative index", "a", -1, "Index -1 is outside 0 to 2."],
  ];
  it.each(cases)("%s", (_label, id, index, expected) => {
    const doc = cardDoc();
    const op: Operation = { op: "move", id, parentId: "r", index };
    if (typeof expected === "string") {
      expect(failure(doc, [op]).message).toBe(expected);
      return;
    }
    const { doc: next } = applyOps(doc, [op]);
    expect((next.nodes.get("r") as { childIds: string[] }).childIds).toEqual(expected);
    if (id === "b") expect(next).toBe(doc);
  });

  it("into another parent checks the index against the target's list", () => {
    expect(failure(cardDoc(), [{ op: "move", id: "b", parentId: "a", index: 2 }]).message).toBe("Index 2 is outside 0 to 1.");
    const { doc, inverse } = applyOps(cardDoc(), [{ op: "move", id: "b", parentId: "a", index: 1 }]);
    expect((doc.nodes.get("a") as { childIds: string[] }).childIds).toEqual(["t", "b"]);
    expect(doc.nodes.get("b")!.parentId).toBe("a");
    expect(inverse).toEqual([{ op: "move", id: "b", parentId: "r", index: 1 }]);
    expect(checkDocument(doc)).toEqual([]);
  });

  it("into another component takes the target's component for the whole subtree", () => {
    const base = cardDoc();
    const doc = applyOps(base, [
      { op: "component", name: "Box", set: comp("Box", null) },
      { op: "insert", component: "Box", parentId: null, index: 0, nodes: [el("q", "Box", null)] },
      { op: "move", id: "a", parentId: "q", index: 0 },
    ]).doc;
    expect(doc.nodes.get("a")!.component).toBe("Box");
    expect(doc.nodes.get("t")!.component).toBe("Box");
    expect(checkDocument(doc)).toEqual([]);
  });
});

describe("applyOps results", () => {
  it("shares every unchanged node and reports changed ids", () => {
    const doc = cardDoc();
    const r = applyOpsDetailed(doc, [{ op: "patch", id: "t", set: { value: "Hi" } }]);
    expect(r.doc.nodes.get("t")).toMatchObject({ value: "Hi" });
    for (const id of ["r", "a", "b", "c"]) expect(r.doc.nodes.get(id)).toBe(doc.nodes.get(id));
    expect(r.doc.pages).toBe(doc.pages);
    expect(r.doc.components).toBe(doc.components);
    expect(r.changedIds).toEqual(["t"]);
    expect(r.outside).toBe(false);
    expect(r.inverse).toEqual([{ op: "patch", id: "t", set: { value: "t" } }]);
  });

  it("a patch with equal values returns an inverse but the same document", () => {
    const doc = cardDoc();
    const r = applyOpsDetailed(doc, [{ op: "patch", id: "a", set: { tag: "div", attrs: [], className: { classes: [], parts: [] } } }]);
    expect(r.doc).toBe(doc);
    expect(r.changedIds).toEqual([]);
    expect(r.inverse).toHaveLength(1);
  });

  it("ignores fields outside the patchable six", () => {
    const doc = cardDoc();
    const r = applyOps(doc, [{ op: "patch", id: "t", set: { childIds: ["x"] } as never }]);
    expect(r.doc).toBe(doc);
  });

  it("removes a component that only instantiates itself", () => {
    const doc = makeDoc([comp("Loop", "l")], [el("l", "Loop", null, ["self"]), inst("self", "Loop", "l", "Loop")]);
    const { doc: next, inverse } = applyOps(doc, [{ op: "component", name: "Loop", set: null }]);
    expect(next.components.size).toBe(0);
    expect(next.nodes.size).toBe(0);
    expect(next.order).toEqual([]);
    expect(checkDocument(next)).toEqual([]);
    expect(equalDocuments(applyOps(next, inverse).doc, doc)).toBe(true);
  });

  it("removing a root clears the component's root and comes back as a root insert", () => {
    const { doc, inverse } = applyOps(cardDoc(), [{ op: "remove", id: "r" }]);
    expect(doc.components.get("Card")!.rootId).toBeNull();
    expect(doc.nodes.size).toBe(0);
    expect(inverse).toMatchObject([{ op: "insert", component: "Card", parentId: null, index: 0 }]);
    expect((inverse[0] as { nodes: { id: string }[] }).nodes.map((n) => n.id)).toEqual(["r", "a", "t", "b", "c"]);
    expect(equalDocuments(applyOps(doc, inverse).doc, cardDoc())).toBe(true);
  });

  it("inserts and removes a prop value under an instance", () => {
    const doc = makeDoc([comp("A", "ra"), comp("B", "rb")], [el("ra", "A", null, ["i"]), inst("i", "A", "ra", "B"), el("rb", "B", null)]);
    const { doc: next, inverse } = applyOps(doc, [
      { op: "insert", component: "A", parentId: "i", index: -1, nodes: [text("v", "A", null, "icon")] },
      { op: "patch", id: "i", set: { props: [{ name: "icon", value: { kind: "node", id: "v" } }] } },
    ]);
    expect(next.nodes.get("v")!.parentId).toBe("i");
    expect(checkDocument(next)).toEqual([]);
    expect(equalDocuments(applyOps(next, inverse).doc, doc)).toBe(true);
  });

  it("removing an instance leaves the prop value it still names but another instance now holds", () => {
    // h's icon moves to x; h's record still names it when h goes in the same batch.
    const doc = makeDoc(
      [comp("A", "ra"), comp("B", "rb")],
      [
        el("ra", "A", null, ["x", "h"]),
        inst("x", "A", "ra", "B"),
        inst("h", "A", "ra", "B", [{ name: "icon", value: { kind: "node", id: "v" } }]),
        el("v", "A", "h", ["vt"], "i"),
        text("vt", "A", "v", "star"),
        el("rb", "B", null),
      ],
    );
    const icon = [{ name: "icon", value: { kind: "node" as const, id: "v" } }];
    const { doc: next, inverse } = applyOps(doc, [
      { op: "remove", id: "v" },
      { op: "insert", component: "A", parentId: "x", index: -1, nodes: [el("v", "A", null, ["vt"], "i"), text("vt", "A", "v", "star")] },
      { op: "patch", id: "x", set: { props: icon } },
      { op: "remove", id: "h" },
    ]);
    expect(next.nodes.get("v")?.parentId).toBe("x");
    expect(next.nodes.get("vt")?.parentId).toBe("v");
    expect(next.nodes.has("h")).toBe(false);
    expect(checkDocument(next)).toEqual([]);
    const { doc: back, inverse: again } = applyOps(next, inverse);
    expect(equalDocuments(back, doc)).toBe(true);
    expect(equalDocuments(applyOps(back, again).doc, next)).toBe(true);
  });

  it("the inverse of removing an instance brings back its record as it was, names it no longer holds included", () => {
    const doc = makeDoc(
      [comp("A", "ra"), comp("B", "rb")],
      [
        el("ra", "A", null, ["x", "h"]),
        inst("x", "A", "ra", "B", [{ name: "icon", value: { kind: "node", id: "v" } }]),
        inst("h", "A", "ra", "B", [], ["c"]),
        el("c", "A", "h"),
        text("v", "A", "x", "star"),
        el("rb", "B", null),
      ],
    );
    // The middle of a batch that gave h a reference it has yet to lose.
    const stale = applyOps(doc, [{ op: "patch", id: "h", set: { props: [{ name: "icon", value: { kind: "node", id: "v" } }] } }]).doc;
    const { doc: next, inverse } = applyOps(stale, [{ op: "remove", id: "h" }]);
    expect([...next.nodes.keys()].sort()).toEqual(["ra", "rb", "v", "x"]);
    expect(checkDocument(next)).toEqual([]);
    const back = applyOps(next, inverse).doc;
    expect(equalDocuments(back, stale)).toBe(true);
    expect(back.nodes.get("h")).toEqual(stale.nodes.get("h"));
  });

  it("a batch that removes a prop value and then its instance is undone by its inverse", () => {
    const doc = makeDoc(
      [comp("A", "ra"), comp("B", "rb")],
      [el("ra", "A", null, ["h"]), inst("h", "A", "ra", "B", [{ name: "icon", value: { kind: "node", id: "v" } }]), text("v", "A", "h"), el("rb", "B", null)],
    );
    const { doc: next, inverse } = applyOps(doc, [{ op: "remove", id: "v" }, { op: "remove", id: "h" }]);
    expect([...next.nodes.keys()].sort()).toEqual(["ra", "rb"]);
    const { doc: back, inverse: again } = applyOps(next, inverse);
    expect(equalDocuments(back, doc)).toBe(true);
    expect(equalDocuments(applyOps(back, again).doc, next)).toBe(true);
  });

  it("keeps the inverse of a batch in reverse order of its operations", () => {
    const { inverse } = applyOps(cardDoc(), [
      { op: "head", set: { title: "T", lang: "de", fonts: [], extra: [] } },
      { op: "patch", id: "t", set: { value: "x" } },
    ]);
    expect(inverse.map((o) => o.op)).toEqual(["patch", "head"]);
  });

  it("replaces an item in place and keeps other pages' item ids apart", () => {
    const doc = cardDoc();
    const moved = item("i1", "Card", 50, 60);
    const { doc: next, inverse } = applyOps(doc, [{ op: "item", pageId: "p1", index: 0, set: moved }]);
    expect(next.pages[0].items).toEqual([moved]);
    expect(inverse).toEqual([{ op: "item", pageId: "p1", index: 0, set: doc.pages[0].items[0] }]);
  });
});

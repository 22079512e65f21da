import { describe, expect, it } from "vitest";
import fc from "fast-check";
import type { DesignDocument, InstanceNode, InstanceProp, Node, NodeId, Operation } from "./model";
import { diffOps } from "./diff";
import { applyOps } from "./ops";
import { equalDocuments } from "./equal";
import { checkDocument } from "./check";
import { generateDocument, seededRandom } from "./generate";
import type { Random } from "./generate";
import { propValueIds, renameComponents, subtreeNodes } from "./walk";
import { SharedMap, MapWriter } from "./shared-map";
import { cardDoc, comp, el, inst, item, makeDoc, page, text } from "./test-docs";

const twoComponents = (): DesignDocument =>
  makeDoc(
    [comp("A", "ra"), comp("B", "rb")],
    [el("ra", "A", null, ["ib"]), inst("ib", "A", "ra", "B"), el("rb", "B", null, ["tb"]), text("tb", "B", "rb")],
    [page("p", [item("i1", "A")])],
  );

describe("diffOps", () => {
  it("is empty between a document and itself", () => {
    const doc = cardDoc();
    expect(diffOps(doc, doc)).toEqual([]);
    expect(diffOps(doc, cardDoc())).toEqual([]);
  });

  it("swaps two component names through a temporary name", () => {
    const before = twoComponents();
    const after = renameComponents(before, new Map([["A", "B"], ["B", "A"]])).doc;
    const ops = diffOps(before, after);
    expect(ops).toEqual([
      { op: "rename", from: "A", to: "A\u00001" },
      { op: "rename", from: "B", to: "A" },
      { op: "rename", from: "A\u00001", to: "B" },
    ]);
    expect(equalDocuments(applyOps(before, ops).doc, after)).toBe(true);
  });

  it("matches a renamed component by its root and moves an unmatched holder of the name aside", () => {
    const before = twoComponents();
    const renamed = renameComponents(before, { A: "Card" }).doc;
    const ops = diffOps(before, renamed);
    expect(ops).toEqual([{ op: "rename", from: "A", to: "Card" }]);
    const after = makeDoc([comp("B", "ra")], [el("ra", "B", null)]);
    const toAfter = diffOps(before, after);
    expect(toAfter.slice(0, 2)).toEqual([
      { op: "rename", from: "B", to: "B\u00001" },
      { op: "rename", from: "A", to: "B" },
    ]);
    const result = applyOps(before, toAfter).doc;
    expect(equalDocuments(result, after)).toBe(true);
  });

  it("re-inserts a node whose kind or slot changed and moves the ones that only moved", () => {
    const before = cardDoc();
    const after = makeDoc(
      [comp("Card", "r")],
      [el("r", "Card", null, ["c", "a"]), el("a", "Card", "r", ["b"]), el("b", "Card", "a", ["t"]), el("t", "Card", "b"), el("c", "Card", "r")],
      before.pages,
    );
    const ops = diffOps(before, after);
    expect(ops.filter((o) => o.op === "remove").map((o) => (o as { id: string }).id)).toEqual(["t"]);
    expect(ops.filter((o) => o.op === "move").length).toBeGreaterThan(0);
    expect(equalDocuments(applyOps(before, ops).doc, after)).toBe(true);
  });

  it("places pages and items in the order of the other document", () => {
    const before = { ...twoComponents(), pages: [page("p", [item("i1", "A"), item("i2", "B")]), page("q", [item("i3", "A")])] };
    const after = { ...before, pages: [page("q", [item("i2", "B", 5, 5), item("i3", "A")], { name: "Renamed" }), page("n", [item("i1", "A")])] };
    const ops = diffOps(before, after);
    expect(equalDocuments(applyOps(before, ops).doc, after)).toBe(true);
  });
});

describe("shared maps", () => {
  type Step = { kind: "set"; key: number; value: number } | { kind: "delete"; key: number };
  const step: fc.Arbitrary<Step> = fc.oneof(
    fc.record({ kind: fc.constant("set" as const), key: fc.integer({ min: 0, max: 40 }), value: fc.integer() }),
    fc.record({ kind: fc.constant("delete" as const), key: fc.integer({ min: 0, max: 40 }) }),
  );

  it("behaves like a Map over many versions and leaves every older version as it was", () => {
    fc.assert(
      fc.property(fc.array(fc.array(step, { maxLength: 30 }), { maxLength: 30 }), (batches) => {
        let shared: ReadonlyMap<number, number> = new Map();
        const model = new Map<number, number>();
        const versions: [ReadonlyMap<number, number>, [number, number][]][] = [];
        for (const batch of batches) {
          const w = new MapWriter(shared);
          for (const s of batch) {
            if (s.kind === "set") { w.set(s.key, s.value); model.set(s.key, s.value); }
            else { w.delete(s.key); model.delete(s.key); }
          }
          shared = w.finish();
          const keys = Array.from({ length: 41 }, (_, k) => k);
          const seen = { entries: [...shared], size: shared.size, has: keys.map((k) => shared.has(k)), get: keys.map((k) => shared.get(k)) };
          const want = { entries: [...model], size: model.size, has: keys.map((k) => model.has(k)), get: keys.map((k) => model.get(k)) };
          if (JSON.stringify(seen) !== JSON.stringify(want)) expect(seen).toEqual(want);
          versions.push([shared, [...model]]);
        }
        for (const [map, entries] of versions) expect([...map]).toEqual(entries);
      }),
      { numRuns: 100 },
    );
  });

  it("gives back the same map when nothing was written", () => {
    const base = new Map([[1, 1]]);
    expect(new MapWriter(base).finish()).toBe(base);
    const w = new MapWriter(base);
    w.set(2, 2);
    expect(w.finish()).toBeInstanceOf(SharedMap);
  });
});

describe("diffOps of a broken document", () => {
  it("refuses a document whose tree is broken with a sentence", () => {
    const before = cardDoc();
    const nodes = new Map(before.nodes);
    nodes.delete("a");
    expect(() => diffOps(before, { ...before, nodes })).toThrow("The changed document is not sound: node r refers to a missing node a.");
    expect(() => diffOps({ ...before, nodes }, before)).toThrow("The current document is not sound: node r refers to a missing node a.");
  });
});

/** Applies a diff and tells which layers of the wanted document are missing from the result. */
function reach(before: DesignDocument, after: DesignDocument) {
  const result = applyOps(before, diffOps(before, after)).doc;
  const missing = [...after.nodes.keys()].filter((id) => !result.nodes.has(id));
  return { result, missing };
}

describe("diffOps with prop values that change instances", () => {
  const icon = (id: NodeId): InstanceProp[] => [{ name: "icon", value: { kind: "node", id } }];
  // In r, instance h holds icon "keep" and x holds "old"; afterwards x holds "keep" and h is gone.
  const moved = (valueParent: "holder" | "none") => {
    const keepUnder = (holder: NodeId) => (valueParent === "holder" ? holder : null);
    const before = makeDoc(
      [comp("A", "r"), comp("B", "b")],
      [
        el("r", "A", null, ["x", "h"]),
        inst("x", "A", "r", "B", icon("old")),
        text("old", "A", "x", "old"),
        inst("h", "A", "r", "B", icon("keep")),
        el("keep", "A", keepUnder("h"), ["kt"], "i"),
        text("kt", "A", "keep", "star"),
        el("b", "B", null),
      ],
    );
    const after = makeDoc(
      [comp("A", "r"), comp("B", "b")],
      [
        el("r", "A", null, ["x"]),
        inst("x", "A", "r", "B", icon("keep")),
        el("keep", "A", keepUnder("x"), ["kt"], "i"),
        text("kt", "A", "keep", "star"),
        el("b", "B", null),
      ],
    );
    return { before, after };
  };

  it.each(["holder", "none"] as const)("keeps a moved value whose old instance goes (value parent: %s)", (valueParent) => {
    const { before, after } = moved(valueParent);
    expect(checkDocument(before)).toEqual([]);
    expect(checkDocument(after)).toEqual([]);
    const { result, missing } = reach(before, after);
    expect(missing).toEqual([]);
    expect(checkDocument(result)).toEqual([]);
    expect(equalDocuments(result, after)).toBe(true);
  });

  it("swaps the values of two instances and removes a third that held one of them before", () => {
    const before = makeDoc(
      [comp("A", "r"), comp("B", "b")],
      [
        el("r", "A", null, ["x", "y", "h"]),
        inst("x", "A", "r", "B", icon("v1")),
        text("v1", "A", "x", "one"),
        inst("y", "A", "r", "B", icon("v2")),
        text("v2", "A", "y", "two"),
        inst("h", "A", "r", "B", icon("v3")),
        text("v3", "A", "h", "three"),
        el("b", "B", null),
      ],
    );
    const after = makeDoc(
      [comp("A", "r"), comp("B", "b")],
      [
        el("r", "A", null, ["x", "y"]),
        inst("x", "A", "r", "B", icon("v3")),
        text("v3", "A", "x", "three"),
        inst("y", "A", "r", "B", icon("v1")),
        text("v1", "A", "y", "one"),
        el("b", "B", null),
      ],
    );
    const { result, missing } = reach(before, after);
    expect(missing).toEqual([]);
    expect(equalDocuments(result, after)).toBe(true);
  });

  /**
   * `doc` with some prop values handed to another instance of their component, and
   * some of the instances that gave them up removed; undefined when nothing moved.
   */
  function rehome(doc: DesignDocument, rand: Random): DesignDocument | undefined {
    let cur = doc;
    let moves = 0;
    const holders = [...doc.nodes.values()].filter((n): n is InstanceNode => n.kind === "instance" && propValueIds(n).length > 0);
    for (const start of holders) {
      const h = cur.nodes.get(start.id);
      if (!h || h.kind !== "instance" || rand() < 0.2) continue;
      const value = propValueIds(h)[0];
      if (value === undefined) continue;
      const inValue = new Set(subtreeNodes(cur.nodes, value).map((n) => n.id));
      const inHolder = new Set(subtreeNodes(cur.nodes, h.id).map((n) => n.id));
      const targets = [...cur.nodes.values()].filter(
        (n): n is InstanceNode => n.kind === "instance" && n.id !== h.id && n.component === h.component && !inValue.has(n.id),
      );
      if (targets.length === 0) continue;
      const target = targets[Math.floor(rand() * targets.length)];
      const subtree = subtreeNodes(cur.nodes, value);
      const ops: Operation[] = [
        // The old holder lets go first, so building the case never leans on the diff's own order.
        { op: "patch", id: h.id, set: { props: h.props.filter((p) => !(p.value.kind === "node" && p.value.id === value)) } },
        { op: "remove", id: value },
      ];
      const dropped = target.props.filter((p) => p.value.kind === "node").map((p) => (p.value as { id: NodeId }).id);
      for (const id of dropped) ops.push({ op: "remove", id });
      ops.push(
        { op: "insert", component: target.component, parentId: target.id, index: -1, nodes: subtree.map((n, i): Node => (i === 0 ? { ...n, parentId: target.id } : n)) },
        { op: "patch", id: target.id, set: { props: [...target.props.filter((p) => p.value.kind !== "node"), { name: "icon", value: { kind: "node", id: value } }] } },
      );
      const goes = rand() < 0.7 && !inHolder.has(target.id) && h.parentId !== null && !dropped.some((d) => subtreeNodes(cur.nodes, d).some((n) => n.id === h.id));
      if (goes) ops.push({ op: "remove", id: h.id });
      cur = applyOps(cur, ops).doc;
      moves++;
    }
    return moves > 0 ? cur : undefined;
  }

  it("reaches a generated document whose prop values moved to other instances, losing no layer", () => {
    let tried = 0;
    fc.assert(
      fc.property(fc.integer({ min: 1, max: 1_000_000_000 }), fc.integer({ min: 40, max: 140 }), fc.integer({ min: 1, max: 3 }), (seed, nodes, components) => {
        const before = generateDocument({ seed, nodes, components, pages: 1 });
        const after = rehome(before, seededRandom(seed ^ 0x2f));
        fc.pre(after !== undefined);
        tried++;
        expect(checkDocument(after!)).toEqual([]);
        const { result, missing } = reach(before, after!);
        expect(missing).toEqual([]);
        expect(checkDocument(result)).toEqual([]);
        expect(equalDocuments(result, after!)).toBe(true);
      }),
      { numRuns: 150, seed: 20261216 },
    );
    expect(tried).toBeGreaterThan(50);
  });
});

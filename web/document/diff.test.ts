import { describe, expect, it } from "vitest";
import fc from "fast-check";
import type { DesignDocument } from "./model";
import { diffOps } from "./diff";
import { applyOps } from "./ops";
import { equalDocuments } from "./equal";
import { renameComponents } from "./walk";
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

import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { applyOps } from "./ops";
import { diffOps } from "./diff";
import { checkDocument } from "./check";
import { equalDocuments } from "./equal";
import { generateDocument, randomBatch, seededRandom } from "./generate";
import { createStore } from "./store";
import { createHistory } from "./history";

const docArb = fc
  .record({ seed: fc.integer(), nodes: fc.integer({ min: 1, max: 60 }), components: fc.integer({ min: 1, max: 4 }) })
  .map((o) => generateDocument(o));

describe("operations over generated documents", () => {
  it("generated documents are sound", () => {
    fc.assert(fc.property(docArb, (doc) => {
        expect(checkDocument(doc)).toEqual([]);
      }), { numRuns: 100 });
  });

  it("a batch followed by its inverse gives back an equal document, sound after each", () => {
    fc.assert(
      fc.property(docArb, fc.integer(), fc.integer({ min: 1, max: 25 }), (doc, seed, count) => {
        const ops = randomBatch(doc, seededRandom(seed), count);
        const { doc: next, inverse } = applyOps(doc, ops);
        expect(checkDocument(next)).toEqual([]);
        const { doc: back, inverse: again } = applyOps(next, inverse);
        expect(checkDocument(back)).toEqual([]);
        expect(equalDocuments(back, doc)).toBe(true);
        // The inverse of the inverse redoes the batch.
        expect(equalDocuments(applyOps(back, again).doc, next)).toBe(true);
      }),
      { numRuns: 150 },
    );
  });

  it("diffOps turns a document into an edited copy of it", () => {
    fc.assert(
      fc.property(docArb, fc.integer(), fc.integer({ min: 1, max: 25 }), (doc, seed, count) => {
        const edited = applyOps(doc, randomBatch(doc, seededRandom(seed), count)).doc;
        const ops = diffOps(doc, edited);
        const result = applyOps(doc, ops).doc;
        expect(equalDocuments(result, edited)).toBe(true);
        expect(checkDocument(result)).toEqual([]);
      }),
      { numRuns: 150 },
    );
  });

  it("diffOps turns a document into an unrelated one", () => {
    fc.assert(
      fc.property(docArb, docArb, (a, b) => {
        const result = applyOps(a, diffOps(a, b)).doc;
        expect(equalDocuments(result, b)).toBe(true);
      }),
      { numRuns: 100 },
    );
  });

  it("undoing every entry gives back the first document, redoing them the last", () => {
    const action = fc.record({
      kind: fc.constantFrom("apply", "apply", "apply", "undo", "redo", "seal"),
      seed: fc.integer(),
      size: fc.integer({ min: 1, max: 4 }),
      gap: fc.constantFrom(0, 100, 700),
      key: fc.constantFrom(undefined, "drag:1", "drag:2"),
    });
    fc.assert(
      fc.property(docArb, fc.array(action, { maxLength: 30 }), (doc, actions) => {
        let clock = 0;
        const store = createStore(doc);
        const history = createHistory(store, { now: () => clock });
        for (const a of actions) {
          clock += a.gap;
          if (a.kind === "undo") history.undo();
          else if (a.kind === "redo") history.redo();
          else if (a.kind === "seal") history.seal();
          else {
            const ops = randomBatch(store.document(), seededRandom(a.seed), a.size);
            history.apply({ label: "Edit", origin: "user", ops }, a.key === undefined ? {} : { key: a.key });
          }
          expect(checkDocument(store.document())).toEqual([]);
        }
        while (history.canRedo()) history.redo();
        const last = store.document();
        while (history.canUndo()) history.undo();
        expect(equalDocuments(store.document(), doc)).toBe(true);
        while (history.canRedo()) history.redo();
        expect(equalDocuments(store.document(), last)).toBe(true);
      }),
      { numRuns: 60 },
    );
  });
});

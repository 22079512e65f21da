// The benchmark behind bench/document-core.

import type { DesignDocument, Node, Operation } from "../web/document/model";
import { applyOps } from "../web/document/ops";
import { diffOps } from "../web/document/diff";
import { equalDocuments } from "../web/document/equal";
import { checkDocument } from "../web/document/check";
import { createStore } from "../web/document/store";
import { createHistory } from "../web/document/history";
import { generateDocument, randomBatch, seededRandom } from "../web/document/generate";

function time(runs: number, fn: (i: number) => void): number {
  for (let i = 0; i < Math.min(runs, 5); i++) fn(i);
  const start = performance.now();
  for (let i = 0; i < runs; i++) fn(i);
  return (performance.now() - start) / runs;
}

/** What an editor without structural sharing would do for every edit. */
function deepCopy(doc: DesignDocument): DesignDocument {
  return {
    ...doc,
    head: structuredClone(doc.head),
    theme: structuredClone(doc.theme),
    order: structuredClone(doc.order),
    pages: structuredClone(doc.pages),
    components: new Map([...doc.components].map(([k, c]) => [k, structuredClone(c)])),
    nodes: new Map([...doc.nodes].map(([k, n]) => [k, structuredClone(n)])),
  };
}

function patchOf(node: Node, i: number): Operation | undefined {
  if (node.kind === "text") return { op: "patch", id: node.id, set: { value: `Text ${i}` } };
  if (node.kind === "element") return { op: "patch", id: node.id, set: { className: { classes: ["p-2", `gap-${i % 8}`], parts: [] } } };
  return undefined;
}

function patchCost(doc: DesignDocument, count: number): number {
  const targets = [...doc.nodes.values()].filter((n) => n.kind === "text" || n.kind === "element");
  const rand = seededRandom(7);
  const ops = Array.from({ length: count }, (_, i) => patchOf(targets[Math.floor(rand() * targets.length)], i)!);
  // A document read from a file holds plain maps that the first edit turns into
  // shared ones; the store holds shared ones from then on, so start from there.
  const shared = applyOps(doc, [patchOf(targets[0], -1)!]).doc;
  let cur = shared;
  const ms = time(1, () => {
    cur = shared;
    for (const op of ops) cur = applyOps(cur, [op]).doc;
  });
  if (checkDocument(cur).length) throw new Error("patched document is unsound");
  return (ms * 1000) / count;
}

export async function main(): Promise<void> {
  const doc = generateDocument({ seed: 1, nodes: 5000, components: 5, maxDepth: 14 });
  const big = generateDocument({ seed: 2, nodes: 20000, components: 5, maxDepth: 14 });
  const nodes = doc.nodes.size;
  if (checkDocument(doc).length) throw new Error("generated document is unsound");

  const deepCopyMs = Math.min(...Array.from({ length: 5 }, () => time(4, () => void deepCopy(doc))));
  const firstEditMs = time(5, () => void applyOps(doc, [patchOf([...doc.nodes.values()].find((n) => n.kind === "text")!, 0)!]));
  const mapCopyUs = time(200, () => void new Map(doc.nodes)) * 1000;
  // 1,000 single patches in a row, each on the result of the one before; the best of
  // five rounds, so that a busy machine or a late compile does not decide the figure.
  const best = (d: DesignDocument) => Math.min(...Array.from({ length: 5 }, () => patchCost(d, 1000)));
  const patchUs = best(doc);
  const patchBigUs = best(big);

  const edited = applyOps(doc, randomBatch(doc, seededRandom(3), 50)).doc;
  const diff = diffOps(doc, edited);
  if (!equalDocuments(applyOps(doc, diff).doc, edited)) throw new Error("diff does not reproduce the edited document");
  const diffMs = time(10, () => void diffOps(doc, edited));
  const checkMs = time(10, () => void checkDocument(edited));

  let clock = 0;
  const store = createStore(doc);
  const history = createHistory(store, { now: () => (clock += 1000) });
  const targets = [...doc.nodes.values()].filter((n) => n.kind === "text");
  for (let i = 0; i < 200; i++) history.apply({ label: "Edit", origin: "user", ops: [patchOf(targets[i % targets.length], i)!] });
  const undoRedoMs = time(5, () => {
    while (history.canUndo()) history.undo();
    while (history.canRedo()) history.redo();
  });

  const ratio = (deepCopyMs * 1000) / patchUs;
  console.log(`document: ${nodes} nodes (and ${big.nodes.size} for scaling)`);
  console.log(`deep copy of the document: ${deepCopyMs.toFixed(2)} ms`);
  console.log(`plain Map copy of the node map: ${mapCopyUs.toFixed(1)} µs`);
  console.log(`first edit of a document with plain maps (turns them into shared ones): ${firstEditMs.toFixed(2)} ms`);
  console.log(`single patch (mean of 1,000 in a row): ${patchUs.toFixed(2)} µs, ${patchBigUs.toFixed(2)} µs at ${big.nodes.size} nodes`);
  console.log(`deep copy / single patch: ${ratio.toFixed(0)}×`);
  console.log(`diffOps of two ${nodes}-node documents 50 edits apart: ${diffMs.toFixed(2)} ms (${diff.length} ops)`);
  console.log(`checkDocument of a ${nodes}-node document (diffOps runs it on both sides): ${checkMs.toFixed(2)} ms`);
  console.log(`undo then redo of 200 entries: ${undoRedoMs.toFixed(2)} ms (${((undoRedoMs * 1000) / 400).toFixed(1)} µs a step)`);
  console.log(
    JSON.stringify({
      bench: "document-core",
      figures: {
        nodes,
        deep_copy_ms: +deepCopyMs.toFixed(3),
        map_copy_us: +mapCopyUs.toFixed(2),
        first_edit_ms: +firstEditMs.toFixed(3),
        patch_us: +patchUs.toFixed(3),
        patch_us_20000: +patchBigUs.toFixed(3),
        deep_copy_over_patch: +ratio.toFixed(1),
        diff_50_ms: +diffMs.toFixed(3),
        diff_ops: diff.length,
        check_ms: +checkMs.toFixed(3),
        undo_redo_200_ms: +undoRedoMs.toFixed(3),
      },
      goal: "a single patch on a 5,000-node document at least 100× cheaper than a deep copy of it",
    }),
  );
}

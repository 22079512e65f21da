// The benchmark behind bench/merge.

import type { DesignDocument } from "../web/document/model";
import { applyOps } from "../web/document/ops";
import { diffOps } from "../web/document/diff";
import { checkDocument } from "../web/document/check";
import { generateDocument, randomBatch, seededRandom } from "../web/document/generate";
import { compareDocuments, mergeFromDisk } from "../web/document/merge";
import { reid } from "../web/document/test-docs";
import { best } from "./lib/best";


function scene(seed: number, nodes: number) {
  const base = generateDocument({ seed, nodes, components: 5, maxDepth: 14 });
  const rand = seededRandom(seed + 1);
  const current = applyOps(base, randomBatch(base, rand, 50)).doc;
  const diskSameIds = applyOps(base, randomBatch(base, rand, 50)).doc;
  return { base, current, diskSameIds, disk: reid(diskSameIds, "r") };
}

export async function main(): Promise<void> {
  const s = scene(1, 5000);
  const nodes = s.base.nodes.size;
  let merged = mergeFromDisk(s.base, s.current, s.disk);
  if (checkDocument(merged.doc).length) throw new Error("merged document is unsound");
  const mergeMs = best(5, () => void (merged = mergeFromDisk(s.base, s.current, s.disk)));
  const diffMs = best(5, () => void diffOps(s.current, s.diskSameIds));
  const compareMs = best(5, () => void compareDocuments(s.base, s.disk));
  const small = scene(2, 1250);
  const large = scene(2, 20000);
  const smallMs = best(3, () => void compareDocuments(small.base, small.disk));
  const largeMs = best(3, () => void compareDocuments(large.base, large.disk));
  const perNodeGrowth = largeMs / large.base.nodes.size / (smallMs / small.base.nodes.size);
  const ratio = mergeMs / diffMs;
  console.log(`document: ${nodes} layers, 50 random edits on each side, the disk side read with fresh ids`);
  console.log(`mergeFromDisk: ${mergeMs.toFixed(2)} ms (${merged.ops.length} ops, ${merged.report.fromDisk} from disk, ${merged.report.replaced.length} replaced)`);
  console.log(`diffOps of the same pair with shared ids (the peer): ${diffMs.toFixed(2)} ms`);
  console.log(`merge / diff: ${ratio.toFixed(1)}×`);
  console.log(`compareDocuments of base and disk: ${compareMs.toFixed(2)} ms`);
  console.log(`compareDocuments at ${small.base.nodes.size} and ${large.base.nodes.size} layers: ${smallMs.toFixed(2)} ms, ${largeMs.toFixed(2)} ms (cost per layer grows ${perNodeGrowth.toFixed(2)}×)`);
  console.log(
    JSON.stringify({
      bench: "merge",
      figures: {
        nodes,
        merge_ms: +mergeMs.toFixed(3),
        diff_ms: +diffMs.toFixed(3),
        merge_over_diff: +ratio.toFixed(2),
        compare_ms: +compareMs.toFixed(3),
        compare_small_ms: +smallMs.toFixed(3),
        compare_large_ms: +largeMs.toFixed(3),
        per_layer_growth_16x: +perNodeGrowth.toFixed(2),
      },
      goal: "merging a 5,000-layer design changed on both sides costs at most 10× one diff of the pair, and the matching cost per layer grows at most 3× from 1,250 to 20,000 layers",
    }),
  );
}

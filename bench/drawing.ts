// The union figure of bench/drawing: two overlapping closed paths of 1,000 points each united by booleanPaths
// (paper.js underneath), against polyclip-ts uniting the same polygons, in the same run.

// The peer sits in the page's development packages; this file lives outside web/, so it is named by its path.
import { union as polyclipUnion } from "../web/node_modules/polyclip-ts/dist/esm/index.js";
import { booleanPaths } from "../web/session/geometry/boolean";
import { parsePath } from "../web/session/geometry/path";

type Ring = [number, number][];

/** A wavy closed outline of `count` points around (cx, cy), so the two overlap along long, uneven edges. */
export function wavyRing(count: number, cx: number, cy: number, phase: number): Ring {
  return Array.from({ length: count }, (_, i) => {
    const t = (i / count) * Math.PI * 2;
    const r = 100 + 8 * Math.sin(12 * t + phase);
    return [cx + r * Math.cos(t), cy + r * Math.sin(t)] as [number, number];
  });
}

const dataOf = (ring: Ring) => `M${ring.map(([x, y]) => `${x.toFixed(3)} ${y.toFixed(3)}`).join(" L")} Z`;

function ringArea(ring: readonly { x: number; y: number }[] | Ring): number {
  const pts = ring.map((p) => (Array.isArray(p) ? { x: p[0], y: p[1] } : p));
  let twice = 0;
  for (let i = 0; i < pts.length; i++) {
    const a = pts[i];
    const b = pts[(i + 1) % pts.length];
    twice += a.x * b.y - b.x * a.y;
  }
  return twice / 2;
}

function median(fn: () => void, runs: number): number {
  const samples: number[] = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    fn();
    samples.push(performance.now() - t);
  }
  samples.sort((a, b) => a - b);
  return samples[samples.length >> 1];
}

export interface UnionFigures {
  points: number;
  union_median_ms: number;
  polyclip_median_ms: number;
  union_over_polyclip: number;
  union_area: number;
  polyclip_area: number;
}

export async function main(): Promise<UnionFigures> {
  const a = wavyRing(1000, 0, 0, 0);
  const b = wavyRing(1000, 60, 20, 1.3);
  const operands = [{ d: dataOf(a), fillRule: "nonzero" as const }, { d: dataOf(b), fillRule: "nonzero" as const }];
  let ours = "";
  let peer: ReturnType<typeof polyclipUnion> = [];
  for (let i = 0; i < 3; i++) {
    ours = booleanPaths("union", operands);
    peer = polyclipUnion([a], [b]);
  }
  const oursMs = median(() => void (ours = booleanPaths("union", operands)), 15);
  const peerMs = median(() => void (peer = polyclipUnion([a], [b])), 15);
  const oursArea = Math.abs(parsePath(ours).reduce((s, sub) => s + ringArea(sub.anchors), 0));
  const peerArea = Math.abs(peer.flat().reduce((s, ring) => s + ringArea(ring), 0));
  console.log(`union of two closed paths of ${a.length} points each (area ${oursArea.toFixed(1)}; polyclip-ts ${peerArea.toFixed(1)})`);
  console.log(`booleanPaths: median ${oursMs.toFixed(2)} ms; polyclip-ts on the same polygons: median ${peerMs.toFixed(2)} ms; ratio ${(oursMs / peerMs).toFixed(2)}×`);
  return {
    points: a.length, union_median_ms: +oursMs.toFixed(2), polyclip_median_ms: +peerMs.toFixed(2),
    union_over_polyclip: +(oursMs / peerMs).toFixed(2), union_area: +oursArea.toFixed(1), polyclip_area: +peerArea.toFixed(1),
  };
}

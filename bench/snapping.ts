// The benchmark behind bench/snapping: one layer dragged among 1,000 siblings in a frame,
// snapped on every move as a drag does, against a single pass over the same boxes (the least
// any snapping must read).

import { snapMove, type Box } from "../web/session/editing/snapping";

/** 1,000 cards of 80 × 48 in rows of 25 with 16 units between them, as a long list or grid would be. */
export function siblingBoxes(count = 1000): Box[] {
  return Array.from({ length: count }, (_, i) => ({ x: (i % 25) * 96, y: Math.floor(i / 25) * 64, width: 80, height: 48 }));
}

const KEYS = { shiftKey: false, metaKey: false, ctrlKey: false, altKey: false };
const PREFS = { objects: true, pixelGrid: true };

/** Median microseconds per snapMove call over a drag path of `moves` pointer moves at scale 1. */
export function measureSnapMove(targets: readonly Box[], moves = 2000): { snapUs: number; peerUs: number; guides: number } {
  const start: Box = { x: 1000, y: 700, width: 80, height: 48 };
  const path = Array.from({ length: moves }, (_, i) => [Math.sin(i / 40) * 300 + i * 0.37, Math.cos(i / 55) * 200 + i * 0.21]);
  const time = (fn: (dx: number, dy: number) => void): number => {
    const samples: number[] = [];
    for (const [dx, dy] of path) {
      const t = performance.now();
      fn(dx, dy);
      samples.push(performance.now() - t);
    }
    samples.sort((a, b) => a - b);
    return samples[samples.length >> 1] * 1000;
  };
  let guides = 0;
  let sink = 0;
  const snap = (dx: number, dy: number) => void (guides += snapMove(KEYS, dx, dy, start, targets, 1, PREFS).marks.guides.length);
  const peer = (dx: number, dy: number) => {
    const x = start.x + dx;
    const y = start.y + dy;
    for (const t of targets) sink += Math.min(Math.abs(t.x - x), Math.abs(t.x + t.width / 2 - x), Math.abs(t.y - y));
  };
  for (let i = 0; i < 3; i++) {
    time(snap);
    time(peer);
  }
  const snapUs = time(snap);
  const peerUs = time(peer);
  if (!Number.isFinite(sink)) throw new Error("unreachable");
  return { snapUs, peerUs, guides };
}

export async function main(): Promise<void> {
  const targets = siblingBoxes();
  const { snapUs, peerUs, guides } = measureSnapMove(targets);
  console.log(`targets: ${targets.length} sibling boxes; 2,000 pointer moves at scale 1 (${guides} guides shown along the way)`);
  console.log(`snapMove: median ${snapUs.toFixed(1)} µs per call`);
  console.log(`one pass over the boxes (the peer): median ${peerUs.toFixed(1)} µs; snapMove / peer ${(snapUs / peerUs).toFixed(1)}×`);
  console.log(
    JSON.stringify({
      bench: "snapping",
      figures: { targets: targets.length, snap_move_us: +snapUs.toFixed(2), peer_pass_us: +peerUs.toFixed(2), snap_over_peer: +(snapUs / peerUs).toFixed(2) },
      goal: "snapMove against 1,000 targets takes under 1 ms per call",
    }),
  );
}

// Path command blobs and vector networks as path text: a blob is a byte string of commands,
// each an opcode byte (0 close, 1 move, 2 line, 3 quadratic, 4 cubic) followed by its points
// as pairs of little-endian 32-bit floats.

import type { NetworkRegion, NetworkSegment, VectorNetwork } from "../scene-types";

export type PathCommand =
  | { op: "Z" }
  | { op: "M" | "L"; points: [number, number][] }
  | { op: "Q"; points: [number, number][] }
  | { op: "C"; points: [number, number][] };

const POINTS: Record<number, { op: PathCommand["op"]; count: number }> = {
  0: { op: "Z", count: 0 },
  1: { op: "M", count: 1 },
  2: { op: "L", count: 1 },
  3: { op: "Q", count: 2 },
  4: { op: "C", count: 3 },
};

/** The commands of a blob; reading stops at an unknown opcode or where a point is cut short. */
export function readCommandsBlob(blob: Uint8Array): PathCommand[] {
  const view = new DataView(blob.buffer, blob.byteOffset, blob.byteLength);
  const out: PathCommand[] = [];
  let at = 0;
  while (at < blob.byteLength) {
    const kind = POINTS[blob[at]];
    if (!kind) break;
    at += 1;
    if (kind.op === "Z") {
      out.push({ op: "Z" });
      continue;
    }
    const points: [number, number][] = [];
    for (let i = 0; i < kind.count; i++) {
      if (blob.byteLength - at < 8) return out;
      points.push([view.getFloat32(at, true), view.getFloat32(at + 4, true)]);
      at += 8;
    }
    out.push({ op: kind.op, points } as PathCommand);
  }
  return out;
}

/** Writes commands as a blob (the inverse of `readCommandsBlob`, to float precision). */
export function writeCommandsBlob(commands: readonly PathCommand[]): Uint8Array {
  const size = commands.reduce((n, c) => n + 1 + (c.op === "Z" ? 0 : c.points.length * 8), 0);
  const bytes = new Uint8Array(size);
  const view = new DataView(bytes.buffer);
  const codes = { Z: 0, M: 1, L: 2, Q: 3, C: 4 } as const;
  let at = 0;
  for (const c of commands) {
    bytes[at++] = codes[c.op];
    if (c.op === "Z") continue;
    for (const [x, y] of c.points) {
      view.setFloat32(at, x, true);
      view.setFloat32(at + 4, y, true);
      at += 8;
    }
  }
  return bytes;
}

/** A number to two decimals without trailing zeros ("-0" as "0"); unrounded when asked. */
export function num(value: number, round = true): string {
  if (!Number.isFinite(value)) return "0";
  const v = round ? Math.round(value * 100) / 100 : value;
  return Object.is(v, -0) || v === 0 ? "0" : String(v);
}

/** Path text of commands. */
export function commandsToPathData(commands: readonly PathCommand[], round = true): string {
  return commands
    .map((c) => (c.op === "Z" ? "Z" : `${c.op}${c.points.map(([x, y]) => `${num(x, round)} ${num(y, round)}`).join(" ")}`))
    .join(" ");
}

/** Path text of a blob, to two decimals or unrounded. */
export function blobToPathData(blob: Uint8Array, round = true): string {
  return commandsToPathData(readCommandsBlob(blob), round);
}

const straight = (s: NetworkSegment) => s.tangentStart.x === 0 && s.tangentStart.y === 0 && s.tangentEnd.x === 0 && s.tangentEnd.y === 0;

/**
 * The commands of one loop of segments. The loop starts at the vertex its first segment does not share with the second;
 * a segment that does not continue from the current point moves there first; the loop closes only when it was one run
 * that came back to its start.
 */
export function loopCommands(network: VectorNetwork, loop: readonly number[]): PathCommand[] {
  const segments = loop.map((i) => network.segments[i]).filter((s): s is NetworkSegment => s !== undefined);
  if (segments.length === 0) return [];
  const vertex = (i: number): [number, number] => {
    const v = network.vertices[i];
    return v ? [v.x, v.y] : [0, 0];
  };
  const first = segments[0];
  const second = segments[1];
  let current = first.start;
  if (second && (first.start === second.start || first.start === second.end) && first.end !== second.start && first.end !== second.end) current = first.end;
  const start = current;
  const out: PathCommand[] = [{ op: "M", points: [vertex(current)] }];
  let oneRun = true;
  for (const s of segments) {
    let from = s.start;
    let to = s.end;
    let t1 = s.tangentStart;
    let t2 = s.tangentEnd;
    if (s.start !== current && s.end === current) {
      from = s.end;
      to = s.start;
      [t1, t2] = [s.tangentEnd, s.tangentStart];
    }
    if (from !== current) {
      oneRun = false;
      out.push({ op: "M", points: [vertex(from)] });
    }
    const [x1, y1] = vertex(from);
    const [x2, y2] = vertex(to);
    if (straight(s)) out.push({ op: "L", points: [[x2, y2]] });
    else out.push({ op: "C", points: [[x1 + t1.x, y1 + t1.y], [x2 + t2.x, y2 + t2.y], [x2, y2]] });
    current = to;
  }
  if (oneRun && current === start) out.push({ op: "Z" });
  return out;
}

/** A region as one blob: each loop started as `loopCommands` starts it, and closed. */
export function regionBlob(network: VectorNetwork, region: NetworkRegion): Uint8Array {
  const commands: PathCommand[] = [];
  for (const loop of region.loops) {
    const own = loopCommands(network, loop);
    commands.push(...own);
    if (own.length > 0 && own[own.length - 1].op !== "Z") commands.push({ op: "Z" });
  }
  return writeCommandsBlob(commands);
}

/** One path text per region of a network, and one more for the segments no region uses (null when none is left). */
export function networkPaths(network: VectorNetwork, round = true): { regions: string[]; open: string | null } {
  const used = new Set<number>();
  const regions = network.regions.map((r) => {
    for (const loop of r.loops) for (const i of loop) used.add(i);
    return r.loops.map((loop) => commandsToPathData(loopCommands(network, loop), round)).filter((d) => d !== "").join(" ");
  });
  const rest = network.segments.map((_, i) => i).filter((i) => !used.has(i));
  const open = rest.length > 0 ? commandsToPathData(loopCommands(network, rest), round) : null;
  return { regions, open };
}

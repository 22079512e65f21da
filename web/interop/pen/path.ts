// Path text and vector networks, both ways: path text is made absolute with shorthands and arcs
// expanded, then walked into vertices (equal points shared), segments with tangents relative to
// their ends, and one region of the closed loops; a network prints as M, L, C and Z text.

import svgpath from "svgpath";
import { loopCommands, type PathCommand } from "../../render/geometry/blob";
import type { NetworkRegion, NetworkSegment, NetworkVertex, VectorNetwork } from "../../render/scene";

export type WindingRule = "NONZERO" | "EVENODD" | "NONE";

export interface PathToNetworkOptions {
  /** Open subpaths join the region too. */
  includeOpen?: boolean;
  /** Only M, L, Q, C and Z are taken; anything else fails with "Unsupported path command {c}". */
  strict?: boolean;
  /** Every subpath is closed, as a filled shape closes it. */
  closeAll?: boolean;
}

const CLOSE_DISTANCE = 0.001;
const STRICT_COMMANDS = /^[MLQCZ]$/i;

export class UnsupportedPathCommandError extends Error {}

/** The commands of the text in order, as written, to check before anything is expanded. */
function writtenCommands(text: string): string[] {
  return text.match(/[A-Za-z]/g) ?? [];
}

export function pathToNetwork(text: string, windingRule: WindingRule = "NONZERO", options: PathToNetworkOptions = {}): VectorNetwork {
  if (options.strict) {
    for (const c of writtenCommands(text)) if (!STRICT_COMMANDS.test(c) && c !== "e" && c !== "E") throw new UnsupportedPathCommandError(`Unsupported path command ${c}`);
  }
  const vertices: NetworkVertex[] = [];
  const segments: NetworkSegment[] = [];
  const byPoint = new Map<string, number>();
  const vertexAt = (x: number, y: number): number => {
    const key = `${x},${y}`;
    let i = byPoint.get(key);
    if (i === undefined) {
      i = vertices.length;
      vertices.push({ x, y });
      byPoint.set(key, i);
    }
    return i;
  };
  const loops: number[][] = [];
  let loop: number[] = [];
  let startVertex = -1;
  let current = -1;
  let cx = 0;
  let cy = 0;
  let sx = 0;
  let sy = 0;
  const add = (to: number, t1: { x: number; y: number }, t2: { x: number; y: number }) => {
    if (current < 0) current = vertexAt(cx, cy);
    segments.push({ start: current, end: to, tangentStart: t1, tangentEnd: t2 });
    loop.push(segments.length - 1);
    current = to;
  };
  const finish = (closed: boolean) => {
    if (loop.length > 0 && (closed || options.includeOpen || options.closeAll)) {
      if (!closed && options.closeAll && current !== startVertex) add(startVertex, { x: 0, y: 0 }, { x: 0, y: 0 });
      loops.push(loop);
    }
    loop = [];
  };
  const zero = { x: 0, y: 0 };
  const cubic = (x1: number, y1: number, x2: number, y2: number, x: number, y: number) => {
    const fx = cx;
    const fy = cy;
    const to = vertexAt(x, y);
    add(to, { x: x1 - fx, y: y1 - fy }, { x: x2 - x, y: y2 - y });
    cx = x;
    cy = y;
  };
  svgpath(text).abs().unshort().unarc().iterate((seg) => {
    const cmd = seg[0] as string;
    const n = seg.slice(1) as number[];
    if (n.some((v) => !Number.isFinite(v))) return;
    switch (cmd) {
      case "M":
        finish(false);
        cx = sx = n[0];
        cy = sy = n[1];
        current = startVertex = vertexAt(cx, cy);
        break;
      case "L":
      case "H":
      case "V": {
        const x = cmd === "V" ? cx : n[0];
        const y = cmd === "H" ? cy : cmd === "V" ? n[0] : n[1];
        if (current < 0) current = startVertex = vertexAt(cx, cy);
        add(vertexAt(x, y), { ...zero }, { ...zero });
        cx = x;
        cy = y;
        break;
      }
      case "C":
        if (current < 0) current = startVertex = vertexAt(cx, cy);
        cubic(n[0], n[1], n[2], n[3], n[4], n[5]);
        break;
      case "Q": {
        if (current < 0) current = startVertex = vertexAt(cx, cy);
        const [qx, qy, x, y] = n;
        cubic(cx + (2 / 3) * (qx - cx), cy + (2 / 3) * (qy - cy), x + (2 / 3) * (qx - x), y + (2 / 3) * (qy - y), x, y);
        break;
      }
      case "Z":
      case "z": {
        if (loop.length === 0) break;
        if (Math.hypot(cx - sx, cy - sy) > CLOSE_DISTANCE) add(startVertex, { ...zero }, { ...zero });
        else if (current !== startVertex) {
          // The end lies on the start: the loop ends there, and a point made only for that end goes.
          segments[segments.length - 1].end = startVertex;
          const orphan = current;
          if (orphan === vertices.length - 1 && !segments.some((s) => s.start === orphan || s.end === orphan)) {
            vertices.pop();
            byPoint.delete(`${cx},${cy}`);
          }
        }
        cx = sx;
        cy = sy;
        current = startVertex;
        finish(true);
        break;
      }
      default:
        if (options.strict) throw new UnsupportedPathCommandError(`Unsupported path command ${cmd}`);
    }
  });
  finish(false);
  const regions: NetworkRegion[] = windingRule === "NONE" || loops.length === 0 ? [] : [{ windingRule, loops }];
  return { vertices, segments, regions };
}

/** A number in its shortest decimal form, never in exponent form, "-0" as "0". */
export function shortNumber(value: number): string {
  if (!Number.isFinite(value) || value === 0) return "0";
  const text = String(value);
  if (!/e/i.test(text)) return text;
  const fixed = value.toFixed(20).replace(/\.?0+$/, "");
  return fixed === "-0" || fixed === "" ? "0" : fixed;
}

/** M, L, C and Z, each followed by its numbers separated by single blanks, no separator between commands. */
export function commandsText(commands: readonly PathCommand[]): string {
  return commands.map((c) => (c.op === "Z" ? "Z" : c.op + c.points.flatMap(([x, y]) => [shortNumber(x), shortNumber(y)]).join(" "))).join("");
}

const TANGENT_EPSILON = 1e-6;

/** Segments with both tangents under 1e-6 print as lines. */
function snapped(network: VectorNetwork): VectorNetwork {
  const tiny = (t: { x: number; y: number }) => Math.abs(t.x) < TANGENT_EPSILON && Math.abs(t.y) < TANGENT_EPSILON;
  return {
    ...network,
    segments: network.segments.map((s) => (tiny(s.tangentStart) && tiny(s.tangentEnd) ? { ...s, tangentStart: { x: 0, y: 0 }, tangentEnd: { x: 0, y: 0 } } : s)),
  };
}

function closedLoop(network: VectorNetwork, loop: readonly number[]): PathCommand[] {
  const own = loopCommands(network, loop);
  if (own.length > 0 && own[own.length - 1].op !== "Z") own.push({ op: "Z" });
  return own;
}

/** One path text per region (each loop closed), and the segments in no region as one open path (null when none). */
export function networkToPaths(network: VectorNetwork): { regions: string[]; open: string | null } {
  const net = snapped(network);
  const used = new Set<number>();
  const regions = net.regions.map((r) => {
    for (const loop of r.loops) for (const i of loop) used.add(i);
    return commandsText(r.loops.flatMap((loop) => closedLoop(net, loop)));
  });
  const rest = net.segments.map((_, i) => i).filter((i) => !used.has(i));
  return { regions, open: rest.length > 0 ? commandsText(loopCommands(net, rest)) : null };
}

/** Every segment as one text: the regions' loops and then the open rest. */
export function networkToPath(network: VectorNetwork): string {
  const { regions, open } = networkToPaths(network);
  return [...regions, ...(open ? [open] : [])].join("");
}

const close = (a: number, b: number) => Math.abs(a - b) <= 1e-6;

/** Same counts, coordinates and tangents within 1e-6, same vertex styles, winding rules and loops. */
export function sameNetwork(a: VectorNetwork, b: VectorNetwork): boolean {
  if (a.vertices.length !== b.vertices.length || a.segments.length !== b.segments.length || a.regions.length !== b.regions.length) return false;
  const vertexOk = a.vertices.every((v, i) => {
    const w = b.vertices[i];
    return close(v.x, w.x) && close(v.y, w.y) && (v.handleMirroring ?? null) === (w.handleMirroring ?? null) && (v.cornerRadius ?? 0) === (w.cornerRadius ?? 0)
      && (v.strokeCap ?? null) === (w.strokeCap ?? null) && (v.strokeJoin ?? null) === (w.strokeJoin ?? null);
  });
  if (!vertexOk) return false;
  const segmentOk = a.segments.every((s, i) => {
    const t = b.segments[i];
    return s.start === t.start && s.end === t.end && close(s.tangentStart.x, t.tangentStart.x) && close(s.tangentStart.y, t.tangentStart.y)
      && close(s.tangentEnd.x, t.tangentEnd.x) && close(s.tangentEnd.y, t.tangentEnd.y);
  });
  if (!segmentOk) return false;
  return a.regions.every((r, i) => r.windingRule === b.regions[i].windingRule && JSON.stringify(r.loops) === JSON.stringify(b.regions[i].loops));
}

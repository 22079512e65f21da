// The vector network blob: vertices, segments and regions, little-endian, with vertex styles kept
// in the node's style table by id.

import type { NetworkVertex, VectorNetwork } from "../../render/scene";

type Rec = Record<string, unknown>;
const VERTEX_STYLE_KEYS = ["handleMirroring", "strokeCap", "strokeJoin", "cornerRadius"] as const;

/** The network of a blob, or null when the blob is cut short or its counts do not fit it. */
export function readVectorNetwork(blob: Uint8Array, styles: Map<number, Rec>): VectorNetwork | null {
  const view = new DataView(blob.buffer, blob.byteOffset, blob.byteLength);
  let at = 0;
  const need = (n: number) => at + n <= blob.length;
  const u32 = () => { const v = view.getUint32(at, true); at += 4; return v; };
  const f32 = () => { const v = view.getFloat32(at, true); at += 4; return v; };
  if (!need(12)) return null;
  const vertexCount = u32(), segmentCount = u32(), regionCount = u32();
  if (vertexCount * 12 + segmentCount * 28 + regionCount * 8 > blob.length - at) return null;
  const vertices: NetworkVertex[] = [];
  for (let i = 0; i < vertexCount; i++) {
    const style = u32();
    const vertex: NetworkVertex = { x: f32(), y: f32() };
    const s = styles.get(style);
    if (s) for (const key of VERTEX_STYLE_KEYS) if (s[key] !== undefined) (vertex as unknown as Rec)[key] = s[key];
    vertices.push(vertex);
  }
  const segments: VectorNetwork["segments"] = [];
  for (let i = 0; i < segmentCount; i++) {
    u32();
    const start = u32();
    const tangentStart = { x: f32(), y: f32() };
    const end = u32();
    const tangentEnd = { x: f32(), y: f32() };
    if (start >= vertexCount || end >= vertexCount) return null;
    segments.push({ start, end, tangentStart, tangentEnd });
  }
  const regions: VectorNetwork["regions"] = [];
  for (let i = 0; i < regionCount; i++) {
    if (!need(8)) return null;
    const winding = u32();
    const loopCount = u32();
    if (loopCount * 4 > blob.length - at) return null;
    const loops: number[][] = [];
    for (let l = 0; l < loopCount; l++) {
      if (!need(4)) return null;
      const n = u32();
      if (n * 4 > blob.length - at) return null;
      const loop: number[] = [];
      for (let k = 0; k < n; k++) loop.push(u32());
      loops.push(loop);
    }
    regions.push({ windingRule: winding === 0 ? "EVENODD" : "NONZERO", loops });
  }
  return { vertices, segments, regions };
}

/** The blob of a network and the style table entries its vertices need, ids from 1. */
export function writeVectorNetwork(network: VectorNetwork): { blob: Uint8Array; styles: Rec[] } {
  const styles: Rec[] = [];
  const styleIds = new Map<string, number>();
  const styleOf = (v: NetworkVertex): number => {
    const entry: Rec = {};
    for (const key of VERTEX_STYLE_KEYS) if ((v as unknown as Rec)[key] !== undefined) entry[key] = (v as unknown as Rec)[key];
    if (Object.keys(entry).length === 0) return 0;
    const key = JSON.stringify(entry);
    let id = styleIds.get(key);
    if (id === undefined) {
      id = styleIds.size + 1;
      styleIds.set(key, id);
      styles.push({ styleID: id, ...entry });
    }
    return id;
  };
  let size = 12 + network.vertices.length * 12 + network.segments.length * 28;
  for (const r of network.regions) size += 8 + r.loops.reduce((n, l) => n + 4 + l.length * 4, 0);
  const blob = new Uint8Array(size);
  const view = new DataView(blob.buffer);
  let at = 0;
  const u32 = (v: number) => { view.setUint32(at, v, true); at += 4; };
  const f32 = (v: number) => { view.setFloat32(at, v, true); at += 4; };
  u32(network.vertices.length); u32(network.segments.length); u32(network.regions.length);
  for (const v of network.vertices) { u32(styleOf(v)); f32(v.x); f32(v.y); }
  for (const s of network.segments) { u32(0); u32(s.start); f32(s.tangentStart.x); f32(s.tangentStart.y); u32(s.end); f32(s.tangentEnd.x); f32(s.tangentEnd.y); }
  for (const r of network.regions) {
    u32(r.windingRule === "EVENODD" ? 0 : 1);
    u32(r.loops.length);
    for (const loop of r.loops) { u32(loop.length); for (const i of loop) u32(i); }
  }
  return { blob, styles };
}

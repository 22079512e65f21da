// The end decorations of an open vector stroke (arrows and end shapes), drawn at the vertices
// where one segment ends, pointing the way the stroke leaves the vertex.

import type { SceneNode, Stroke, VectorNetwork } from "../scene";
import { num } from "../geometry/blob";
import { opaqueText, type WriteState } from "./paint";
import { el, type XmlElement } from "./xml";

const DECORATED = new Set(["ARROW_LINES", "ARROW_EQUILATERAL", "TRIANGLE_FILLED", "DIAMOND_FILLED", "CIRCLE_FILLED"]);

/** The outward direction of the stroke at an end vertex: along its tangent, else away from the segment's other end. */
function outward(network: VectorNetwork, vertex: number): [number, number] | null {
  const s = network.segments.find((x) => x.start === vertex || x.end === vertex);
  if (!s) return null;
  const atStart = s.start === vertex;
  const v = network.vertices[vertex];
  const other = network.vertices[atStart ? s.end : s.start];
  if (!v || !other) return null;
  const t = atStart ? s.tangentStart : s.tangentEnd;
  let dx = t.x !== 0 || t.y !== 0 ? -t.x : v.x - other.x;
  let dy = t.x !== 0 || t.y !== 0 ? -t.y : v.y - other.y;
  const len = Math.hypot(dx, dy);
  if (!(len > 0)) return null;
  dx /= len;
  dy /= len;
  return [dx, dy];
}

export function capDecorations(node: SceneNode, network: VectorNetwork, stroke: Stroke, state: WriteState): XmlElement[] {
  const degree = new Map<number, number>();
  for (const s of network.segments) {
    degree.set(s.start, (degree.get(s.start) ?? 0) + 1);
    degree.set(s.end, (degree.get(s.end) ?? 0) + 1);
  }
  const weight = Number.isFinite(stroke.weight) && stroke.weight > 0 ? stroke.weight : 1;
  const colour = opaqueText(stroke.color, state.colorSpace);
  const out: XmlElement[] = [];
  for (const [index, count] of degree) {
    if (count !== 1) continue;
    const cap = network.vertices[index]?.strokeCap ?? (node.strokeCap !== "NONE" ? node.strokeCap : stroke.cap ?? "NONE");
    if (!DECORATED.has(cap)) continue;
    const dir = outward(network, index);
    if (!dir) continue;
    const { x, y } = network.vertices[index];
    const [dx, dy] = dir;
    const [nx, ny] = [-dy, dx];
    const size = weight * 3;
    const at = (along: number, across: number) => `${num(x + dx * along + nx * across)},${num(y + dy * along + ny * across)}`;
    if (cap === "ARROW_LINES") {
      out.push(el("polyline", [["points", [at(-size, size * 0.6), at(0, 0), at(-size, -size * 0.6)].join(" ")], ["fill", "none"], ["stroke", colour], ["stroke-width", num(weight)], ["stroke-linejoin", "round"], ["stroke-linecap", "round"]]));
    } else if (cap === "ARROW_EQUILATERAL" || cap === "TRIANGLE_FILLED") {
      out.push(el("polygon", [["points", [at(size, 0), at(-size / 2, size * 0.87), at(-size / 2, -size * 0.87)].join(" ")], ["fill", colour]]));
    } else if (cap === "DIAMOND_FILLED") {
      out.push(el("polygon", [["points", [at(size, 0), at(0, size), at(-size, 0), at(0, -size)].join(" ")], ["fill", colour]]));
    } else {
      out.push(el("circle", [["cx", num(x)], ["cy", num(y)], ["r", num(size / 2 + weight / 2)], ["fill", colour]]));
    }
  }
  return out;
}

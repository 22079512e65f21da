// Node outlines as CanvasKit paths: boxes with plain, independent or smoothed corners, ellipses
// and arcs, polygons and stars, lines, vectors (from their outlines or their networks) and the
// outlines of boolean operations. Every path made here is owned by the caller.

import type { CanvasKit, Path, PathBuilder } from "canvaskit-wasm";
import { readCommandsBlob } from "../geometry/blob";
import { networkPaths } from "../geometry/blob";
import type { PathGeometry, SceneNode } from "../scene-types";
import { finite } from "./paint";

export const SECTION_RADIUS = 5;

/** A path of a command blob; a cut or unknown command ends it where it stops. */
export function blobPath(ck: CanvasKit, blob: Uint8Array, rule: PathGeometry["windingRule"]): Path {
  const path = new ck.PathBuilder();
  for (const c of readCommandsBlob(blob instanceof Uint8Array ? blob : new Uint8Array(0))) {
    const p = c.op === "Z" ? [] : c.points.flat().map((v) => finite(v));
    if (c.op === "Z") path.close();
    else if (c.op === "M") path.moveTo(p[0], p[1]);
    else if (c.op === "L") path.lineTo(p[0], p[1]);
    else if (c.op === "Q") path.quadTo(p[0], p[1], p[2], p[3]);
    else path.cubicTo(p[0], p[1], p[2], p[3], p[4], p[5]);
  }
  path.setFillType(rule === "EVENODD" ? ck.FillType.EvenOdd : ck.FillType.Winding);
  return path.detachAndDelete();
}

function svgPath(ck: CanvasKit, d: string, evenOdd = false): Path {
  const parsed = ck.Path.MakeFromSVGString(d) ?? empty(ck);
  if (evenOdd) parsed.setFillType(ck.FillType.EvenOdd);
  return parsed;
}

/** A path of nothing. */
export function empty(ck: CanvasKit): Path {
  return new ck.PathBuilder().detachAndDelete();
}

/** The path a builder function makes. */
export function built(ck: CanvasKit, make: (b: PathBuilder) => void): Path {
  const b = new ck.PathBuilder();
  try {
    make(b);
  } catch (e) {
    b.delete();
    throw e;
  }
  return b.detachAndDelete();
}

export function size(node: SceneNode): { w: number; h: number } {
  return { w: Math.max(0, finite(node.width)), h: Math.max(0, finite(node.height)) };
}

/** The four corner radii, each limited to half the shorter side. */
export function cornerRadii(node: SceneNode, forced?: number): [number, number, number, number] {
  const { w, h } = size(node);
  const limit = (r: number) => Math.max(0, Math.min(finite(r), w / 2, h / 2));
  if (forced !== undefined) return [limit(forced), limit(forced), limit(forced), limit(forced)];
  if (node.independentCorners) return [limit(node.topLeftRadius), limit(node.topRightRadius), limit(node.bottomRightRadius), limit(node.bottomLeftRadius)];
  const r = limit(node.cornerRadius);
  return [r, r, r, r];
}

/** The box outline; corners smoothed towards a squircle when the node asks for it. */
export function boxPath(ck: CanvasKit, node: SceneNode, forcedRadius?: number): Path {
  const { w, h } = size(node);
  const [tl, tr, br, bl] = cornerRadii(node, forcedRadius);
  const path = new ck.PathBuilder();
  if (tl + tr + br + bl === 0) {
    path.addRect(ck.LTRBRect(0, 0, w, h));
    return path.detachAndDelete();
  }
  const smoothing = Math.max(0, Math.min(1, finite(node.cornerSmoothing)));
  if (smoothing === 0) {
    path.addRRect(Float32Array.of(0, 0, w, h, tl, tl, tr, tr, br, br, bl, bl));
    return path.detachAndDelete();
  }
  // Smoothed corners: each arc's cubic handles reach further along the sides, by up to 60 % of the radius more.
  const k = 0.5523 + 0.4477 * smoothing;
  const reach = (r: number) => Math.min(r * (1 + 0.6 * smoothing), Math.min(w, h) / 2);
  const [a, b, c, d] = [reach(tl), reach(tr), reach(br), reach(bl)];
  path.moveTo(a, 0);
  path.lineTo(w - b, 0);
  path.cubicTo(w - b + b * k, 0, w, b - b * k, w, b);
  path.lineTo(w, h - c);
  path.cubicTo(w, h - c + c * k, w - c + c * k, h, w - c, h);
  path.lineTo(d, h);
  path.cubicTo(d - d * k, h, 0, h - d + d * k, 0, h - d);
  path.lineTo(0, a);
  path.cubicTo(0, a - a * k, a - a * k, 0, a, 0);
  path.close();
  return path.detachAndDelete();
}

/**
 * The outline as a rounded rectangle (left, top, right, bottom and the corners' x and y radii,
 * clockwise from the top left) when it is one: a box kind without smoothed corners. Null for
 * every other outline.
 */
export function boxRRect(node: SceneNode): Float32Array | null {
  if (NOT_BOXES.has(node.type) || finite(node.cornerSmoothing) > 0) return null;
  const { w, h } = size(node);
  const [tl, tr, br, bl] = cornerRadii(node, node.type === "SECTION" || node.type === "COMPONENT_SET" ? SECTION_RADIUS : undefined);
  return Float32Array.of(0, 0, w, h, tl, tl, tr, tr, br, br, bl, bl);
}

/**
 * A rounded rectangle grown on every side by `spread` (shrunk when negative), its rounded corners
 * following and square ones staying square.
 */
export function spreadRRect(rrect: Float32Array, spread: number): Float32Array {
  const [l, t, r, b] = rrect;
  const grown = Float32Array.of(l - spread, t - spread, r + spread, b + spread, ...rrect.subarray(4));
  if (grown[2] < grown[0]) grown[0] = grown[2] = (l + r) / 2;
  if (grown[3] < grown[1]) grown[1] = grown[3] = (t + b) / 2;
  for (let i = 4; i < 12; i++) grown[i] = rrect[i] > 0 ? Math.max(0, rrect[i] + spread) : 0;
  return grown;
}

/** The kinds whose outline is not their box (see `shapePath`). */
const NOT_BOXES = new Set(["ELLIPSE", "STAR", "POLYGON", "LINE", "VECTOR", "BOOLEAN_OPERATION", "GROUP"]);

function ellipsePath(ck: CanvasKit, node: SceneNode): Path {
  const { w, h } = size(node);
  const path = new ck.PathBuilder();
  const arc = node.arcData;
  const oval = ck.LTRBRect(0, 0, w, h);
  if (!arc) {
    path.addOval(oval);
    return path.detachAndDelete();
  }
  const start = finite(arc.startingAngle);
  const end = finite(arc.endingAngle, 2 * Math.PI);
  const inner = Math.max(0, Math.min(1, finite(arc.innerRadius)));
  const sweep = end - start;
  const deg = (r: number) => (r * 180) / Math.PI;
  if (Math.abs(sweep) >= 2 * Math.PI - 1e-9) {
    path.addOval(oval);
    if (inner > 0) {
      path.addOval(ck.LTRBRect(w / 2 - (w / 2) * inner, h / 2 - (h / 2) * inner, w / 2 + (w / 2) * inner, h / 2 + (h / 2) * inner));
      path.setFillType(ck.FillType.EvenOdd);
    }
    return path.detachAndDelete();
  }
  path.addArc(oval, deg(start), deg(sweep));
  if (inner > 0) {
    const innerOval = ck.LTRBRect(w / 2 - (w / 2) * inner, h / 2 - (h / 2) * inner, w / 2 + (w / 2) * inner, h / 2 + (h / 2) * inner);
    path.arcToOval(innerOval, deg(end), -deg(sweep), false);
  } else path.lineTo(w / 2, h / 2);
  path.close();
  return path.detachAndDelete();
}

/** The polygon or star outline: points on the inscribed ellipse from the top, clockwise. */
function polygonPath(ck: CanvasKit, node: SceneNode): Path {
  const { w, h } = size(node);
  const corners = Math.max(3, Math.min(1000, Math.floor(finite(node.pointCount, 5))));
  const star = node.type === "STAR";
  const count = star ? corners * 2 : corners;
  const inner = finite(node.starInnerRadius, 0.38);
  const path = new ck.PathBuilder();
  for (let i = 0; i < count; i++) {
    const a = -Math.PI / 2 + (i * 2 * Math.PI) / count;
    const k = star && i % 2 === 1 ? inner : 1;
    const x = w / 2 + (w / 2) * k * Math.cos(a);
    const y = h / 2 + (h / 2) * k * Math.sin(a);
    if (i === 0) path.moveTo(x, y);
    else path.lineTo(x, y);
  }
  path.close();
  return path.detachAndDelete();
}

/** The vector's fill regions with their own fills when they have them. */
export function vectorRegions(ck: CanvasKit, node: SceneNode): Array<{ path: Path; fills: SceneNode["fills"] }> {
  if (node.fillGeometry.length > 0) {
    return node.fillGeometry.map((g) => ({ path: blobPath(ck, g.commandsBlob, g.windingRule), fills: g.fills && g.fills.length > 0 ? g.fills : node.fills }));
  }
  const network = node.vectorNetwork;
  if (!network) return [];
  const paths = networkPaths(network, false);
  const out = paths.regions.map((d, i) => ({ path: svgPath(ck, d, network.regions[i]?.windingRule === "EVENODD"), fills: network.regions[i]?.fills?.length ? network.regions[i].fills! : node.fills }));
  if (out.length === 0 && paths.open) out.push({ path: svgPath(ck, paths.open), fills: node.fills });
  return out;
}

/** The vector's whole outline for its strokes: regions and open paths of its network. */
export function vectorStrokePath(ck: CanvasKit, node: SceneNode): Path {
  const network = node.vectorNetwork;
  if (network) {
    const paths = networkPaths(network, false);
    return svgPath(ck, [...paths.regions, paths.open ?? ""].filter((d) => d !== "").join(" "));
  }
  const path = new ck.PathBuilder();
  for (const g of node.fillGeometry) {
    const part = blobPath(ck, g.commandsBlob, g.windingRule);
    path.addPath(part);
    part.delete();
  }
  return path.detachAndDelete();
}

/** The node's own outline (a group's is empty). */
export function shapePath(ck: CanvasKit, node: SceneNode): Path {
  switch (node.type) {
    case "ELLIPSE":
      return ellipsePath(ck, node);
    case "STAR":
    case "POLYGON":
      return polygonPath(ck, node);
    case "LINE": {
      const path = new ck.PathBuilder();
      path.moveTo(0, 0);
      path.lineTo(size(node).w, 0);
      return path.detachAndDelete();
    }
    case "VECTOR":
    case "BOOLEAN_OPERATION": {
      if (node.type === "VECTOR" || node.fillGeometry.length > 0) {
        const path = new ck.PathBuilder();
        for (const r of vectorRegions(ck, node)) {
          path.addPath(r.path);
          path.setFillType(r.path.getFillType());
          r.path.delete();
        }
        return path.detachAndDelete();
      }
      return boxPath(ck, node);
    }
    case "SECTION":
    case "COMPONENT_SET":
      return boxPath(ck, node, SECTION_RADIUS);
    case "GROUP":
      return empty(ck);
    default:
      return boxPath(ck, node);
  }
}

/** A copy of the path under a 3 × 3 matrix. */
export function transformed(ck: CanvasKit, path: Path, matrix: number[]): Path {
  const b = new ck.PathBuilder(path);
  b.transform(matrix);
  return b.detachAndDelete();
}

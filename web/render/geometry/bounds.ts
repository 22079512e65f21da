// Where a scene node draws: its matrices and its visual bounds (the box grown by strokes,
// shadows, blurs, outlines and text decorations, with its children), for exports and thumbnails.

import type { SceneNodes as SceneGraph, SceneNode } from "../scene-types";
import { readCommandsBlob } from "./blob";

/** An affine matrix [a, b, c, d, e, f]: x' = a·x + c·y + e, y' = b·x + d·y + f. */
export type Affine = [number, number, number, number, number, number];

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const IDENTITY: Affine = [1, 0, 0, 1, 0, 0];

export function multiply(m: Affine, n: Affine): Affine {
  return [
    m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3], m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

export const apply = (m: Affine, x: number, y: number): [number, number] => [m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]];

const finite = (v: number, fallback = 0) => (Number.isFinite(v) ? v : fallback);

/**
 * A node's matrix in its parent: translate(x, y) · translate(centre) · scale(flips) · rotate · translate(−centre),
 * so x and y place the unrotated box and rotation and flips turn it about its centre.
 */
export function localMatrix(node: SceneNode): Affine {
  const w = finite(node.width);
  const h = finite(node.height);
  const r = (finite(node.rotation) * Math.PI) / 180;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  const sx = node.flipX ? -1 : 1;
  const sy = node.flipY ? -1 : 1;
  // S · R
  const linear: Affine = [sx * cos, sy * sin, -sx * sin, sy * cos, 0, 0];
  const [cx, cy] = apply(linear, w / 2, h / 2);
  return [linear[0], linear[1], linear[2], linear[3], finite(node.x) + w / 2 - cx, finite(node.y) + h / 2 - cy];
}

const isPageOrRoot = (scene: SceneGraph, node: SceneNode | undefined) => !node || node.type === "CANVAS" || node.id === scene.rootId;

/** The node's matrix on its page: its ancestors' below the page, then its own. Cycles stop the walk. */
export function absoluteMatrix(scene: SceneGraph, node: SceneNode): Affine {
  const chain: SceneNode[] = [];
  const seen = new Set<string>();
  for (let n: SceneNode | undefined = node; n && !isPageOrRoot(scene, n) && !seen.has(n.id); n = n.parentId ? scene.nodes.get(n.parentId) : undefined) {
    seen.add(n.id);
    chain.push(n);
  }
  return chain.reverse().reduce((m, n) => multiply(m, localMatrix(n)), IDENTITY);
}

function boundsOfPoints(points: readonly [number, number][]): Box | null {
  if (points.length === 0) return null;
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const [x, y] of points) {
    if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
    x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
  }
  return x0 <= x1 && y0 <= y1 ? { x: x0, y: y0, width: x1 - x0, height: y1 - y0 } : null;
}

export function unionBoxes(a: Box | null, b: Box | null): Box | null {
  if (!a) return b;
  if (!b) return a;
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, width: Math.max(a.x + a.width, b.x + b.width) - x, height: Math.max(a.y + a.height, b.y + b.height) - y };
}

function intersect(a: Box, b: Box): Box | null {
  const x = Math.max(a.x, b.x);
  const y = Math.max(a.y, b.y);
  const w = Math.min(a.x + a.width, b.x + b.width) - x;
  const h = Math.min(a.y + a.height, b.y + b.height) - y;
  return w >= 0 && h >= 0 ? { x, y, width: w, height: h } : null;
}

function transformedBox(m: Affine, w: number, h: number): Box | null {
  return boundsOfPoints([apply(m, 0, 0), apply(m, w, 0), apply(m, w, h), apply(m, 0, h)]);
}

function geometryBox(m: Affine, blobs: readonly { commandsBlob: Uint8Array }[]): Box | null {
  const points: [number, number][] = [];
  for (const g of blobs) for (const c of readCommandsBlob(g.commandsBlob)) if (c.op !== "Z") for (const [x, y] of c.points) points.push(apply(m, x, y));
  return boundsOfPoints(points);
}

const CLIPPING = new Set(["FRAME", "COMPONENT", "INSTANCE"]);

/** The node's own drawing on its page, without its children; null when it draws nothing measurable. */
function ownBounds(scene: SceneGraph, node: SceneNode, m: Affine): Box | null {
  const w = Math.max(0, finite(node.width));
  const h = Math.max(0, finite(node.height));
  let box = transformedBox(m, w, h);
  if (!box) return null;
  const overhang = Math.max(0, ...node.strokes.filter((s) => s.visible).map((s) => (s.align === "OUTSIDE" ? s.weight : s.align === "CENTER" ? s.weight / 2 : 0)).map((v) => finite(v)));
  const grown = { left: overhang, top: overhang, right: overhang, bottom: overhang };
  for (const e of node.effects) {
    if (!e.visible || (e.type !== "DROP_SHADOW" && e.type !== "LAYER_BLUR" && e.type !== "FOREGROUND_BLUR")) continue;
    const reach = Math.max(0, finite(e.radius) + finite(e.spread));
    const dx = e.type === "DROP_SHADOW" ? finite(e.offset.x) : 0;
    const dy = e.type === "DROP_SHADOW" ? finite(e.offset.y) : 0;
    grown.left = Math.max(grown.left, reach - dx);
    grown.right = Math.max(grown.right, reach + dx);
    grown.top = Math.max(grown.top, reach - dy);
    grown.bottom = Math.max(grown.bottom, reach + dy);
  }
  if (node.type === "TEXT" && node.textDecoration !== "NONE") {
    const size = finite(node.fontSize, 14);
    const offset = node.textUnderlineOffset ?? 0.18 * size;
    const thickness = node.textDecorationThickness ?? Math.max(1, size / 16);
    grown.bottom += finite(offset) + finite(thickness) + 0.35 * size;
  }
  box = { x: box.x - grown.left, y: box.y - grown.top, width: box.width + grown.left + grown.right, height: box.height + grown.top + grown.bottom };
  box = unionBoxes(box, geometryBox(m, node.fillGeometry));
  if (node.strokes.some((s) => s.visible && s.align !== "INSIDE")) box = unionBoxes(box, geometryBox(m, node.strokeGeometry));
  return box;
}

/** The visual bounds of a node on its page; invisible nodes give null, clipping frames clip their descendants. */
export function visualBounds(scene: SceneGraph, id: string): Box | null {
  const node = scene.nodes.get(id);
  if (!node) return null;
  return boundsUnder(scene, node, absoluteMatrix(scene, node), new Set());
}

function boundsUnder(scene: SceneGraph, node: SceneNode, m: Affine, seen: Set<string>): Box | null {
  if (!node.visible || seen.has(node.id)) return null;
  seen.add(node.id);
  const own = ownBounds(scene, node, m);
  let children: Box | null = null;
  for (const childId of node.childIds) {
    const child = scene.nodes.get(childId);
    if (child) children = unionBoxes(children, boundsUnder(scene, child, multiply(m, localMatrix(child)), seen));
  }
  if (children && node.clipsContent && CLIPPING.has(node.type)) {
    const clip = transformedBox(m, Math.max(0, finite(node.width)), Math.max(0, finite(node.height)));
    children = clip ? intersect(children, clip) : null;
  }
  return unionBoxes(own, children);
}

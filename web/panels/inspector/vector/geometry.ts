// Where a vector layer is in its svg's user units: the box of its outlines and those of its descendants,
// its rotation, and the transforms that move, scale and rotate it, combined with its own.

import type { DesignDocument, ElementNode, Operation } from "../../../document/model";
import {
  applyToPoint, mapPoints, multiply, parsePath, parseTransform, pathBounds, printTransform, rotation, scaling, translation,
  type Matrix, type Path, type Rect,
} from "../../../session/geometry";
import { attrOf, attrPatch, numberOf } from "./attrs";

const num = (node: ElementNode, name: string) => numberOf(attrOf(node, name)) ?? 0;

const pointsPath = (text: string, closed: boolean): Path => {
  const n = text.trim().split(/[\s,]+/).map(Number);
  const anchors = [];
  for (let i = 0; i + 1 < n.length; i += 2) {
    if (!Number.isFinite(n[i]) || !Number.isFinite(n[i + 1])) return [];
    anchors.push({ x: n[i], y: n[i + 1], in: null, out: null });
  }
  return anchors.length > 0 ? [{ closed, anchors }] : [];
};

// Round shapes bound by their extreme points once their outline is a polygon of 4 × 16 sides, close enough
// for a box that is edited in whole units.
const ellipsePath = (cx: number, cy: number, rx: number, ry: number): Path => {
  const anchors = Array.from({ length: 64 }, (_, i) => {
    const a = (i / 64) * Math.PI * 2;
    return { x: cx + rx * Math.cos(a), y: cy + ry * Math.sin(a), in: null, out: null };
  });
  return [{ closed: true, anchors }];
};

/** The outline of one shape element in its own coordinates; empty for what draws no shape. */
export function outlineOf(node: ElementNode): Path {
  switch (node.tag) {
    case "path":
      return parsePath(String(attrOf(node, "d") ?? ""));
    case "rect": {
      const x = num(node, "x");
      const y = num(node, "y");
      const w = num(node, "width");
      const h = num(node, "height");
      if (w <= 0 || h <= 0) return [];
      const corners = [[x, y], [x + w, y], [x + w, y + h], [x, y + h]];
      return [{ closed: true, anchors: corners.map(([px, py]) => ({ x: px, y: py, in: null, out: null })) }];
    }
    case "circle":
      return ellipsePath(num(node, "cx"), num(node, "cy"), num(node, "r"), num(node, "r"));
    case "ellipse":
      return ellipsePath(num(node, "cx"), num(node, "cy"), num(node, "rx"), num(node, "ry"));
    case "line":
      return [{ closed: false, anchors: [{ x: num(node, "x1"), y: num(node, "y1"), in: null, out: null }, { x: num(node, "x2"), y: num(node, "y2"), in: null, out: null }] }];
    case "polyline":
    case "polygon":
      return pointsPath(String(attrOf(node, "points") ?? ""), node.tag === "polygon");
    default:
      return [];
  }
}

const ownTransform = (node: ElementNode): Matrix => parseTransform(String(attrOf(node, "transform") ?? ""));

const union = (a: Rect | null, b: Rect | null): Rect | null => {
  if (!a) return b;
  if (!b) return a;
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return { x, y, width: Math.max(a.x + a.width, b.x + b.width) - x, height: Math.max(a.y + a.height, b.y + b.height) - y };
};

/** The box of the layer's outlines and its descendants', through their transforms and its own; null when it draws none. */
export function vectorBox(doc: DesignDocument, node: ElementNode): Rect | null {
  const walk = (n: ElementNode, outer: Matrix): Rect | null => {
    const m = multiply(outer, ownTransform(n));
    const outline = outlineOf(n);
    let box = outline.length > 0 ? pathBounds(mapPoints(outline, (p) => applyToPoint(m, p))) : null;
    for (const id of n.childIds) {
      const child = doc.nodes.get(id);
      if (child?.kind === "element") box = union(box, walk(child, m));
    }
    return box;
  };
  return walk(node, [1, 0, 0, 1, 0, 0]);
}

/** The layer's rotation from its own transform, in degrees with 2 decimals. */
export function vectorRotation(node: ElementNode): number {
  const [a, b] = ownTransform(node);
  return Math.round((Math.atan2(b, a) * 180) / Math.PI * 100) / 100;
}

/** The patch that applies `change` (in the layer's parent coordinates) after the layer's own transform. */
export function transformOps(node: ElementNode, change: Matrix): Operation[] {
  const text = printTransform(multiply(change, ownTransform(node)));
  return attrPatch(node, { transform: text === "" ? undefined : text });
}

export type BoxField = "x" | "y" | "width" | "height" | "rotation";

/** The change a field's new value asks for, judged from the box now; null when it asks for none. */
export function boxChange(node: ElementNode, box: Rect, field: BoxField, value: number): Matrix | null {
  if (!Number.isFinite(value)) return null;
  switch (field) {
    case "x":
      return value === box.x ? null : translation(value - box.x, 0);
    case "y":
      return value === box.y ? null : translation(0, value - box.y);
    case "width":
    case "height": {
      const old = field === "width" ? box.width : box.height;
      if (old <= 0 || value <= 0 || value === old) return null;
      const k = value / old;
      const [sx, sy] = field === "width" ? [k, 1] : [1, k];
      return multiply(translation(box.x, box.y), multiply(scaling(sx, sy), translation(-box.x, -box.y)));
    }
    case "rotation": {
      const delta = value - vectorRotation(node);
      return delta === 0 ? null : rotation(delta, box.x + box.width / 2, box.y + box.height / 2);
    }
  }
}

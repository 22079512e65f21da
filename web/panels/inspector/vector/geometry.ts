// Where a vector layer is in its svg's user units: the box of its outlines and those of its descendants,
// its rotation, and the transforms that move, scale and rotate it, combined with its own.

import type { DesignDocument, ElementNode, Operation } from "../../../document/model";
import {
  applyToPoint, literalAttrs, mapPoints, multiply, parsePath, parseTransform, pathBounds, printTransform, rotation, scaling, shapeToPathData, translation,
  type Matrix, type Path, type Rect,
} from "../../../session/geometry";
import { attrOf, attrPatch } from "./attrs";

/** The outline of one shape element in its own coordinates; empty for what draws no shape. */
export const outlineOf = (node: ElementNode): Path => parsePath(shapeToPathData(node.tag, literalAttrs(node)) ?? "");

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

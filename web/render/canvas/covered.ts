// The parts of a node's fill that its children paint over with an opaque colour. A gradient or
// image fill costs CanvasKit work for every pixel; where a child drawn later covers the pixel
// wholly with an opaque colour, the fill there is never seen, so it is left out (whole device
// pixels well inside the child's box; the child's anti-aliased edge still blends over the fill).

import type { Canvas } from "canvaskit-wasm";
import { fonts } from "../fonts/manager";
import type { SceneGraph } from "../scene";
import type { SceneNode } from "../scene-types";
import { fillColour, finite } from "./paint";
import { boxRRect, cornerRadii, size } from "./shapes";
import { innerRect, onWholePixels, wholePixelsInside } from "./shadow-bands";

const OPAQUE_BOXES = new Set(["FRAME", "RECTANGLE", "ROUNDED_RECTANGLE", "COMPONENT", "INSTANCE"]);

/** Whether the child (drawn in place) paints its whole box in a colour nothing shows through. */
function coversItsBox(scene: SceneGraph, child: SceneNode): boolean {
  if (!OPAQUE_BOXES.has(child.type)) return false;
  const fills = Array.isArray(child.fills) ? child.fills : [];
  return fills.some((p, i) => p && p.visible && p.type === "SOLID" && finite(p.opacity, 1) >= 1 && fillColour(scene, child, "fills", i, p.color).a >= 1);
}

/** Whether a child draws in place with nothing of it seen through, so what it covers stays covered. */
function inPlace(child: SceneNode): boolean {
  if (!child.visible || child.internalOnly || child.isMask || fonts.isNodeBlocked(child.id)) return false;
  if (finite(child.opacity, 1) < 1 || (child.blendMode !== "NORMAL" && child.blendMode !== "PASS_THROUGH")) return false;
  if (finite(child.rotation) !== 0 || child.flipX || child.flipY || !Number.isFinite(child.x) || !Number.isFinite(child.y)) return false;
  return !(Array.isArray(child.effects) ? child.effects : []).some((e) => e && e.visible && (e.type === "LAYER_BLUR" || e.type === "FOREGROUND_BLUR"));
}

/** Whether a node of the subtree blurs what lies under it (it would read the pixels left out). */
function readsBackdrop(scene: SceneGraph, id: string, seen: Set<string>): boolean {
  const node = scene.nodes.get(id);
  if (!node || seen.has(id)) return false;
  seen.add(id);
  if ((Array.isArray(node.effects) ? node.effects : []).some((e) => e && e.visible && e.type === "BACKGROUND_BLUR")) return true;
  return node.childIds.some((c) => readsBackdrop(scene, c, seen));
}

/** Whether the node's clip of its children is a rectangle on whole device pixels (or it has none) at (dx, dy). */
function hardChildClip(canvas: Canvas, node: SceneNode, dx: number, dy: number): boolean {
  if (!node.clipsContent) return true;
  const { w, h } = size(node);
  return cornerRadii(node).every((r) => r === 0) && onWholePixels(canvas, dx, dy, dx + w, dy + h);
}

/**
 * Rectangles in the node's coordinates, on whole device pixels, that descendants drawn after the
 * node's fill cover with an opaque colour: children, and the children of plain containers among
 * them. Empty when the canvas's matrix, a clip of the children or a blur of the backdrop would
 * make those pixels show.
 */
export function coveredParts(scene: SceneGraph, canvas: Canvas, node: SceneNode, path: ReadonlySet<string>): Float32Array[] {
  if (node.type === "TEXT" || node.childIds.length === 0 || readsBackdrop(scene, node.id, new Set())) return [];
  const parts: Float32Array[] = [];
  const seen = new Set<string>(path);
  const visit = (parent: SceneNode, dx: number, dy: number, depth: number) => {
    // Children are clipped to the box: on a rounded or soft edge they do not cover wholly.
    if (!hardChildClip(canvas, parent, dx, dy) || depth > 32) return;
    seen.add(parent.id);
    for (const id of parent.childIds) {
      const child = scene.nodes.get(id);
      // A mask's siblings after it are drawn into a layer that lets what lies under them show.
      if (child?.isMask && child.visible) break;
      if (!child || seen.has(id) || !inPlace(child)) continue;
      const x = dx + child.x;
      const y = dy + child.y;
      const box = coversItsBox(scene, child) ? boxRRect(child) : null;
      if (box) {
        const [l, t, r, b] = innerRect(box);
        const part = wholePixelsInside(canvas, l + x, t + y, r + x, b + y);
        if (part) parts.push(part);
      }
      if (child.type !== "TEXT" && child.type !== "BOOLEAN_OPERATION" && child.type !== "INSTANCE" && child.type !== "COMPONENT_SET") visit(child, x, y, depth + 1);
    }
  };
  visit(node, 0, 0, 0);
  return parts;
}

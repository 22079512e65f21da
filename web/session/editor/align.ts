// Aligning and distributing the selected layers. Both work out a move for each layer in
// canvas units; frames move on the page and absolutely placed layers by their insets,
// while a layer in its parent's layout stays where the layout puts it.

import type { Operation } from "../../document/model";
import { toasts } from "../../shell/kit/toasts";
import { unionRect, type Rect } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { applyEdit, classEngineOf, stylePatch } from "../editing/apply";
import { insetProps, moveKind, offsetsOf, shiftInsets } from "../editing/move";
import { findItem, layerElementOf, positionInParent, topLevelOf } from "../editing/queries";
import { worldBoxOfLayer } from "./structure";

export const ALIGN_LABEL = "Align";
export const DISTRIBUTE_LABEL = "Distribute";
export const ONLY_FRAMES_MOVE = "Only frames and absolute layers move. Auto layout places the other layers.";

/** Shifts smaller than this are rounding, not a move. */
const PLACE_TOLERANCE = 1e-6;

export type AlignEdge = "left" | "center" | "right" | "top" | "middle" | "bottom";
export type Axis = "x" | "y";

export interface MoveRequest {
  id: string;
  dx: number;
  dy: number;
}

export interface Placed {
  id: string;
  box: Rect;
}

/** How far each box moves to put the edge onto the reference's; boxes already there are left out. */
export function alignRequests(boxes: readonly Placed[], reference: Rect, edge: AlignEdge): MoveRequest[] {
  const along = (b: Rect): number => {
    switch (edge) {
      case "left": return reference.x - b.x;
      case "center": return reference.x + reference.width / 2 - (b.x + b.width / 2);
      case "right": return reference.x + reference.width - (b.x + b.width);
      case "top": return reference.y - b.y;
      case "middle": return reference.y + reference.height / 2 - (b.y + b.height / 2);
      case "bottom": return reference.y + reference.height - (b.y + b.height);
    }
  };
  const horizontal = edge === "left" || edge === "center" || edge === "right";
  return boxes.flatMap(({ id, box }) => {
    const offset = along(box);
    if (offset === 0) return [];
    return [{ id, dx: horizontal ? offset : 0, dy: horizontal ? 0 : offset }];
  });
}

/**
 * Equal gaps between three or more boxes along the axis, the first and last staying put;
 * boxes whose place does not change are left out.
 */
export function distributeRequests(boxes: readonly Placed[], axis: Axis): MoveRequest[] {
  if (boxes.length < 3) return [];
  const start = (b: Rect) => (axis === "x" ? b.x : b.y);
  const size = (b: Rect) => (axis === "x" ? b.width : b.height);
  const sorted = [...boxes].sort((a, b) => start(a.box) - start(b.box));
  const last = sorted[sorted.length - 1].box;
  const total = sorted.reduce((sum, b) => sum + size(b.box), 0);
  const gap = (start(last) + size(last) - start(sorted[0].box) - total) / (sorted.length - 1);
  // Each place from the first one's, so that rounding does not build up and move a layer that is in place.
  let sizes = 0;
  const out: MoveRequest[] = [];
  sorted.forEach(({ id, box }, i) => {
    const shift = start(sorted[0].box) + sizes + i * gap - start(box);
    sizes += size(box);
    if (Math.abs(shift) > PLACE_TOLERANCE) out.push({ id, dx: axis === "x" ? shift : 0, dy: axis === "y" ? shift : 0 });
  });
  return out;
}

/** The operations that carry out the moves: frames by their place, absolute layers by their insets, others not at all. */
export function moveRequestOps(ctx: TabContext, requests: readonly MoveRequest[]): Operation[] {
  const doc = ctx.session.store.document();
  const engine = classEngineOf(ctx);
  const ops: Operation[] = [];
  for (const { id, dx, dy } of requests) {
    const found = findItem(doc, id);
    if (found) {
      ops.push({ op: "item", pageId: found.page.id, index: found.index, set: { ...found.item, x: found.item.x + dx, y: found.item.y + dy } });
      continue;
    }
    const element = ctx.surface.elementFor(id);
    const own = layerElementOf(doc, id);
    if (!element || !engine || !own || moveKind(ctx, id, element) !== "absolute") continue;
    const at = offsetsOf(element);
    if (!at) continue;
    const patch = stylePatch(engine, doc, own.id, insetProps(engine.read(own.className.classes).props.inset, shiftInsets(at, dx, dy)));
    if (patch) ops.push(patch);
  }
  return ops;
}

/** Records the moves as one entry; moves none of which can be made say why instead. */
function carryOut(ctx: TabContext, label: string, requests: readonly MoveRequest[]): boolean {
  if (requests.length === 0) return false;
  const ops = moveRequestOps(ctx, requests);
  if (ops.length === 0) {
    toasts.info(ONLY_FRAMES_MOVE);
    return false;
  }
  return applyEdit(ctx, label, ops);
}

function placedSelection(ctx: TabContext): Placed[] {
  const doc = ctx.session.store.document();
  return topLevelOf(doc, ctx.ui.getState().selection).flatMap((id) => {
    const box = worldBoxOfLayer(ctx, id);
    return box ? [{ id, box }] : [];
  });
}

/** One layer aligns within its parent (a frame alone does not move); several align within their union. */
export function alignSelection(ctx: TabContext, edge: AlignEdge): boolean {
  const doc = ctx.session.store.document();
  const placed = placedSelection(ctx);
  let reference: Rect | null;
  if (placed.length === 1) {
    if (findItem(doc, placed[0].id)) return false;
    const parent = positionInParent(doc, placed[0].id)?.parentId;
    reference = parent === undefined ? null : worldBoxOfLayer(ctx, parent);
  } else {
    reference = unionRect(placed.map((p) => p.box));
  }
  if (!reference) return false;
  return carryOut(ctx, ALIGN_LABEL, alignRequests(placed, reference, edge));
}

export function distributeSelection(ctx: TabContext, axis: Axis): boolean {
  return carryOut(ctx, DISTRIBUTE_LABEL, distributeRequests(placedSelection(ctx), axis));
}

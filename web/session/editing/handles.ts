// Where on the selection a press lands: a resize handle of the one selected layer, or
// the rotation zone around selected vector parts. In host pixels.

import { handleCursor, type HandleName } from "../canvas/view/geometry";
import { unionRect, type Point, type Rect } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { findItem, isLockedForEditing, isVectorPart } from "./queries";

export const HANDLE_TOLERANCE = 3;
export const ROTATION_REACH = 14;
export const ROTATION_CURSOR = "alias";

/** The handle of a box (host pixels) under a point, within 3 pixels of its edges and corners. */
export function handleHit(box: Rect, point: Point): HandleName | null {
  const t = HANDLE_TOLERANCE;
  if (point.x < box.x - t || point.x > box.x + box.width + t || point.y < box.y - t || point.y > box.y + box.height + t) return null;
  const v = Math.abs(point.y - box.y) <= t ? "n" : Math.abs(point.y - (box.y + box.height)) <= t ? "s" : "";
  const h = Math.abs(point.x - box.x) <= t ? "w" : Math.abs(point.x - (box.x + box.width)) <= t ? "e" : "";
  const name = `${v}${h}`;
  return name === "" ? null : (name as HandleName);
}

/** Whether a point is in the ring around a box's corners where a drag rotates. */
export function inRotationZone(box: Rect, point: Point): boolean {
  const m = HANDLE_TOLERANCE;
  const inner = point.x >= box.x - m && point.x <= box.x + box.width + m && point.y >= box.y - m && point.y <= box.y + box.height + m;
  if (inner) return false;
  const corners = [[box.x, box.y], [box.x + box.width, box.y], [box.x, box.y + box.height], [box.x + box.width, box.y + box.height]];
  return corners.some(([x, y]) => Math.hypot(point.x - x, point.y - y) <= ROTATION_REACH);
}

/** The resize handle of the one selected, unlocked layer under a point, when handles may be used now. */
export function selectedHandleAt(ctx: TabContext, point: Point): { id: string; handle: HandleName; cursor: string } | null {
  const s = ctx.ui.getState();
  if (s.tool !== "select" || s.selection.length !== 1 || s.editingText !== null || s.gesture || s.pathEdit !== null) return null;
  const id = s.selection[0];
  if (isLockedForEditing(ctx.session.store.document(), id)) return null;
  const box = ctx.surface.hostBoxOf(id);
  const handle = box ? handleHit(box, point) : null;
  return handle ? { id, handle, cursor: handleCursor(handle) } : null;
}

/** The selected vector parts when a point is in their rotation zone. */
export function rotationZoneAt(ctx: TabContext, point: Point): string[] | null {
  const s = ctx.ui.getState();
  const doc = ctx.session.store.document();
  if (s.tool !== "select" || s.selection.length === 0) return null;
  if (!s.selection.every((id) => isVectorPart(doc, id) && !isLockedForEditing(doc, id) && !findItem(doc, id))) return null;
  const boxes = s.selection.map((id) => ctx.surface.hostBoxOf(id)).filter((b): b is Rect => b !== null);
  const box = unionRect(boxes);
  return box && inRotationZone(box, point) ? [...s.selection] : null;
}


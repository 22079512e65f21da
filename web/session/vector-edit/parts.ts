// Moving, resizing, rotating and nudging the shapes inside an svg. A gesture's change is
// a matrix in host pixels; each part gets it conjugated into its parent's coordinates
// and rewritten by the shape rule (native attributes where they can carry it, else a
// transform). The preview writes those attributes on the rendered elements and puts the
// old ones back before the one entry is recorded.

import type { ElementNode, Operation } from "../../document/model";
import type { HandleName } from "../canvas/view/geometry";
import { unionRect, type Point, type Rect } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { applyEdit } from "../editing/apply";
import { startDrag } from "../editing/drag";
import { MOVE_LABEL } from "../editing/move";
import { elementOf } from "../editing/queries";
import { RESIZE_LABEL, resizeBox } from "../editing/resize";
import {
  applyMatrixToShape, changedAttrs, conjugate, literalAttrs, localToHostMatrix, multiply, parseTransform, printTransform, rotation,
  translation, type AttrChange, type Matrix,
} from "../geometry";

export const ROTATE_LABEL = "Rotate";
export const PART_DRAG_KEY = "part-drag:";
export const ROTATION_SNAP = 15;

interface Part {
  node: ElementNode;
  element: Element | null;
  /** Parent coordinates of the part to host pixels. */
  toHost: Matrix;
  before: [string, string][];
}

const attrsOfElement = (el: Element | null): [string, string][] => (el ? [...el.attributes].map((a) => [a.name, a.value]) : []);

function partsOf(ctx: TabContext, ids: readonly string[]): Part[] | null {
  const doc = ctx.session.store.document();
  const parts: Part[] = [];
  for (const id of ids) {
    const node = elementOf(doc, id);
    const toHost = localToHostMatrix(ctx, id, false);
    if (!node || !toHost) return null;
    const element = ctx.surface.elementFor(id);
    parts.push({ node, element, toHost, before: attrsOfElement(element) });
  }
  return parts;
}

/** Each part's attribute change for a change in host pixels; null when a part's matrix has no inverse. */
export function partChanges(parts: readonly Pick<Part, "node" | "toHost">[], change: Matrix): AttrChange[] | null {
  const out: AttrChange[] = [];
  for (const part of parts) {
    const local = conjugate(part.toHost, change);
    if (!local) return null;
    out.push(applyMatrixToShape(part.node.tag, literalAttrs(part.node), local));
  }
  return out;
}

export function partOps(parts: readonly Pick<Part, "node">[], changes: readonly AttrChange[]): Operation[] {
  return parts.map((part, i) => {
    const change = changes[i];
    const attrs = changedAttrs(part.node.attrs, change);
    return { op: "patch", id: part.node.id, set: change.tag && change.tag !== part.node.tag ? { tag: change.tag, attrs } : { attrs } };
  });
}

function restore(part: Part): void {
  const el = part.element;
  if (!el) return;
  for (const a of [...el.attributes]) if (!part.before.some(([n]) => n === a.name)) el.removeAttribute(a.name);
  for (const [n, v] of part.before) if (el.getAttribute(n) !== v) el.setAttribute(n, v);
}

function preview(parts: readonly Part[], change: Matrix): void {
  const changes = partChanges(parts, change);
  parts.forEach((part, i) => {
    restore(part);
    const el = part.element;
    const c = changes?.[i];
    if (!el || !c) return;
    if (c.tag && c.tag !== part.node.tag) {
      // A new tag cannot be shown on the old element: its transform shows the same change.
      const local = conjugate(part.toHost, change)!;
      el.setAttribute("transform", printTransform(multiply(local, parseTransform(String(literalAttrs(part.node).transform ?? "")))));
      return;
    }
    for (const [n, v] of Object.entries(c.set)) el.setAttribute(n, String(v));
    for (const n of c.remove) el.removeAttribute(n);
  });
}

/** Runs one part gesture: `changeAt` gives the host change for a move; release records one entry under the merge key. */
function partGesture(ctx: TabContext, ids: readonly string[], event: PointerEvent, label: string, changeAt: (e: PointerEvent) => Matrix, onClick?: () => void): void {
  const parts = partsOf(ctx, ids);
  let last: Matrix | null = null;
  event.preventDefault();
  startDrag(event, {
    move(e) {
      if (!parts) return;
      last = changeAt(e);
      preview(parts, last);
    },
    up(_e, moved) {
      parts?.forEach(restore);
      if (!moved) {
        onClick?.();
        return;
      }
      if (!parts || !last) return;
      const changes = partChanges(parts, last);
      if (changes) applyEdit(ctx, label, partOps(parts, changes), `${PART_DRAG_KEY}${event.timeStamp}`);
    },
    cancel() {
      parts?.forEach(restore);
    },
  });
}

/** The pointer's travel, along the dominant axis only with Shift. */
export function moveTravel(dx: number, dy: number, shift: boolean): Point {
  if (!shift) return { x: dx, y: dy };
  return Math.abs(dx) >= Math.abs(dy) ? { x: dx, y: 0 } : { x: 0, y: dy };
}

export function moveVectorParts(ctx: TabContext, ids: readonly string[], event: PointerEvent, onClick: () => void): void {
  partGesture(ctx, ids, event, MOVE_LABEL, (e) => {
    const t = moveTravel(e.clientX - event.clientX, e.clientY - event.clientY, e.shiftKey);
    return translation(t.x, t.y);
  }, onClick);
}

/** The matrix mapping one box onto another. */
export function boxToBox(from: Rect, to: Rect): Matrix {
  const sx = from.width === 0 ? 1 : to.width / from.width;
  const sy = from.height === 0 ? 1 : to.height / from.height;
  return multiply(translation(to.x, to.y), multiply([sx, 0, 0, sy, 0, 0], translation(-from.x, -from.y)));
}

export function resizeVectorPart(ctx: TabContext, id: string, handle: HandleName, event: PointerEvent): void {
  const start = ctx.surface.hostBoxOf(id);
  if (!start) return;
  partGesture(ctx, [id], event, RESIZE_LABEL, (e) =>
    boxToBox(start, resizeBox(start, handle, e.clientX - event.clientX, e.clientY - event.clientY, { shiftKey: e.shiftKey, altKey: e.altKey })));
}

/** The turn in degrees from one pointer angle around a centre to another, in 15° steps with Shift. */
export function rotationAngle(centre: Point, from: Point, to: Point, snap: boolean): number {
  const a = Math.atan2(from.y - centre.y, from.x - centre.x);
  const b = Math.atan2(to.y - centre.y, to.x - centre.x);
  const degrees = ((b - a) * 180) / Math.PI;
  return snap ? Math.round(degrees / ROTATION_SNAP) * ROTATION_SNAP : degrees;
}

export function rotatePress(ctx: TabContext, ids: readonly string[], event: PointerEvent): void {
  const box = unionRect(ids.map((id) => ctx.surface.hostBoxOf(id)).filter((b): b is Rect => b !== null));
  if (!box) return;
  const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const host = (e: { clientX: number; clientY: number }) => ctx.surface.clientToHost(e.clientX, e.clientY);
  const from = host(event);
  partGesture(ctx, ids, event, ROTATE_LABEL, (e) => rotation(rotationAngle(centre, from, host(e), e.shiftKey), centre.x, centre.y));
}

/** Arrow keys on vector parts: canvas units turned into host pixels, one "Move". */
export function nudgeVectorParts(ctx: TabContext, ids: readonly string[], dx: number, dy: number): boolean {
  const parts = partsOf(ctx, ids);
  if (!parts) return false;
  const s = ctx.ui.getState().viewport.scale;
  const changes = partChanges(parts, translation(dx * s, dy * s));
  return changes ? applyEdit(ctx, MOVE_LABEL, partOps(parts, changes)) : false;
}

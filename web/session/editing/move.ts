// Moving the selected layers: frames move on the page, absolutely placed layers by
// their insets, layers in a layout into the container under the pointer. The preview
// lives in inline `translate` styles until release, which commits one "Move" or, with
// Option held at that moment, one "Duplicate".

import { flushSync } from "react-dom";
import type { WriteProps } from "../../document/class-engine";
import type { DesignDocument, ElementNode, Node, Operation } from "../../document/model";
import { selectLayers } from "../canvas/ui-store";
import { unionRect, type Point, type Rect } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { applyEdit, classEngineOf } from "./apply";
import { startDrag } from "./drag";
import { createLayoutCache, findDropTarget, type DropTarget } from "./drop-target";
import { dragFramesOut } from "./drag-out";
import { duplicateLayers, type Spot } from "./duplicate";
import { editingHandlers } from "./handlers";
import { hostPointOf, measureSnapTargets, worldBoxOf } from "./measure";
import { containsLayer, elementOf, findItem, inDocumentOrder, isLockedForEditing, isVectorPart, topLevelOf } from "./queries";
import { moveSnap } from "./snap-step";
import { hostPresent } from "../../shell/env";

export type MoveKind = "item" | "absolute" | "flow";

export const MOVE_LABEL = "Move";
export const DUPLICATE_LABEL = "Duplicate";

export interface MoveEntry {
  id: string;
  element: HTMLElement | SVGElement;
  /** The inline `translate` before the preview. */
  translate: string;
  /** The inline `will-change` before the preview. */
  willChange: string;
  /** The inline `pointer-events` before the preview. */
  pointerEvents: string;
}

/** How a layer moves: a frame on the page, an element placed absolutely, or one in its parent's layout. */
export function moveKind(ctx: TabContext, id: string, element: Element | null): MoveKind {
  if (findItem(ctx.session.store.document(), id)) return "item";
  const win = element?.ownerDocument.defaultView;
  const position = element && win ? win.getComputedStyle(element).position : "";
  return position === "absolute" || position === "fixed" ? "absolute" : "flow";
}

/** The sides of an inset a layer uses now, and their offsets in its offset parent. */
export interface Insets {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export function offsetsOf(element: Element): Insets | null {
  const el = element as HTMLElement;
  const parent = el.offsetParent as HTMLElement | null;
  if (!parent || typeof el.offsetLeft !== "number") return null;
  const left = el.offsetLeft;
  const top = el.offsetTop;
  return { left, top, right: parent.clientWidth - left - el.offsetWidth, bottom: parent.clientHeight - top - el.offsetHeight };
}

/** The inset to write: left unless only right is used, right when it is used; top and bottom likewise. */
export function insetProps(used: { left?: unknown; right?: unknown; top?: unknown; bottom?: unknown } | undefined, at: Insets): WriteProps {
  const u = used ?? {};
  const inset: Record<string, number> = {};
  if (u.left !== undefined || u.right === undefined) inset.left = Math.round(at.left);
  if (u.right !== undefined) inset.right = Math.round(at.right);
  if (u.top !== undefined || u.bottom === undefined) inset.top = Math.round(at.top);
  if (u.bottom !== undefined) inset.bottom = Math.round(at.bottom);
  return { inset };
}

export const shiftInsets = (at: Insets, dx: number, dy: number): Insets => ({
  left: at.left + dx, right: at.right - dx, top: at.top + dy, bottom: at.bottom - dy,
});

/** The moves that put `layers` (in order) into `container` before `beforeId`; empty when the order would not change. */
export function flowMoveOps(doc: DesignDocument, layers: readonly string[], containerId: string, beforeId: string | null, index: number): Operation[] {
  const container = doc.nodes.get(containerId);
  if (!container || container.kind !== "element") return [];
  const moving = layers.filter((id) => id !== containerId && !containsLayer(doc, id, containerId) && doc.nodes.get(id)?.parentId != null);
  if (moving.length === 0) return [];
  const current = [...container.childIds];
  const rest = current.filter((c) => !moving.includes(c));
  const anchor = beforeId !== null && rest.includes(beforeId) ? beforeId : rest[index] ?? null;
  const list = [...current];
  const ops: Operation[] = [];
  let previous: string | null = null;
  for (const id of moving) {
    const was = list.indexOf(id);
    if (was >= 0) list.splice(was, 1);
    const at = previous !== null ? list.indexOf(previous) + 1 : anchor !== null ? list.indexOf(anchor) : list.length;
    list.splice(at, 0, id);
    ops.push({ op: "move", id, parentId: containerId, index: at });
    previous = id;
  }
  const unchanged = moving.every((id) => doc.nodes.get(id)?.parentId === containerId) && list.every((c, i) => c === current[i]);
  return unchanged ? [] : ops;
}

/** Inserts of copies of `layers` into `container` at consecutive indexes from the drop position. */
function flowDuplicateOps(doc: DesignDocument, layers: readonly string[], target: DropTarget): { ops: Operation[]; copies: string[] } {
  const container = doc.nodes.get(target.containerId);
  if (!container || container.kind !== "element") return { ops: [], copies: [] };
  const made = duplicateLayers(doc, layers);
  const start = target.beforeId !== null && container.childIds.includes(target.beforeId) ? container.childIds.indexOf(target.beforeId) : container.childIds.length;
  const ops: Operation[] = [];
  let k = 0;
  for (const op of made.ops) {
    if (op.op !== "insert") continue;
    const nodes = op.nodes.map((n, i) => (i === 0 ? { ...n, parentId: container.id } : n)).map((n) => ({ ...n, component: container.component }) as Node);
    ops.push({ op: "insert", component: container.component, parentId: container.id, index: start + k++, nodes });
  }
  return { ops, copies: made.copies };
}

function absoluteOps(ctx: TabContext, doc: DesignDocument, entries: readonly MoveEntry[], offset: Point, duplicate: boolean): { ops: Operation[]; copies: string[] } {
  const engine = classEngineOf(ctx);
  if (!engine) return { ops: [], copies: [] };
  const props = new Map<string, WriteProps>();
  for (const e of entries) {
    const element = elementOf(doc, e.id);
    const at = offsetsOf(e.element);
    if (!element || !at) continue;
    const used = engine.read(element.className.classes).props.inset;
    props.set(e.id, insetProps(used, shiftInsets(at, offset.x, offset.y)));
  }
  const rewrite = (node: ElementNode, p: WriteProps): ElementNode => ({ ...node, className: { ...node.className, classes: engine.write(node.className.classes, p) } });
  if (duplicate) {
    const made = duplicateLayers(doc, [...props.keys()], {
      editCopy: (root, source) => (root.kind === "element" && props.has(source) ? rewrite(root, props.get(source)!) : root),
    });
    return { ops: made.ops, copies: made.copies };
  }
  const ops: Operation[] = [];
  for (const [id, p] of props) {
    const node = elementOf(doc, id)!;
    const next = rewrite(node, p).className.classes;
    if (next.join(" ") !== node.className.classes.join(" ")) ops.push({ op: "patch", id, set: { className: { ...node.className, classes: next } } });
  }
  return { ops, copies: [] };
}

/** Records the move of the entries by `offset` (canvas units): one "Move" or "Duplicate", or nothing. */
export function commitMove(ctx: TabContext, kind: MoveKind, entries: readonly MoveEntry[], offset: Point, target: DropTarget | null, duplicate: boolean): boolean {
  const doc = ctx.session.store.document();
  const label = duplicate ? DUPLICATE_LABEL : MOVE_LABEL;
  let ops: Operation[] = [];
  let copies: string[] = [];
  if (kind === "item") {
    const spots = new Map<string, Spot>();
    for (const e of entries) {
      const found = findItem(doc, e.id);
      if (!found) continue;
      const spot = { x: Math.round(found.item.x + offset.x), y: Math.round(found.item.y + offset.y) };
      if (duplicate) spots.set(e.id, spot);
      else if (spot.x !== found.item.x || spot.y !== found.item.y) {
        ops.push({ op: "item", pageId: found.page.id, index: found.index, set: { ...found.item, ...spot } });
      }
    }
    if (duplicate) ({ ops, copies } = duplicateLayers(doc, [...spots.keys()], { spots }));
  } else if (kind === "flow") {
    if (!target) return false;
    const layers = inDocumentOrder(doc, entries.map((e) => e.id));
    if (duplicate) ({ ops, copies } = flowDuplicateOps(doc, layers, target));
    else ops = flowMoveOps(doc, layers, target.containerId, target.beforeId, target.index);
  } else {
    ({ ops, copies } = absoluteOps(ctx, doc, entries, offset, duplicate));
  }
  const done = applyEdit(ctx, label, ops);
  if (done && copies.length > 0) selectLayers(ctx.ui, copies);
  return done;
}

const leftWindow = (e: PointerEvent, win: Window) => e.clientX < 0 || e.clientY < 0 || e.clientX >= win.innerWidth || e.clientY >= win.innerHeight;

/** The selected layers that move together: top-level, unlocked, of the first one's kind, with an element each. */
export function movingEntries(ctx: TabContext): { kind: MoveKind; entries: MoveEntry[] } | { vector: string[] } | null {
  const doc = ctx.session.store.document();
  const ids = topLevelOf(doc, ctx.ui.getState().selection).filter((id) => !isLockedForEditing(doc, id));
  if (ids.length === 0) return null;
  if (ids.every((id) => isVectorPart(doc, id))) return { vector: ids };
  const first = ctx.surface.elementFor(ids[0]);
  const kind = moveKind(ctx, ids[0], first);
  const entries: MoveEntry[] = [];
  for (const id of ids) {
    const element = ctx.surface.elementFor(id) as HTMLElement | SVGElement | null;
    if (!element || moveKind(ctx, id, element) !== kind) continue;
    entries.push({ id, element, translate: element.style.translate, willChange: element.style.willChange, pointerEvents: element.style.pointerEvents });
  }
  return entries.length > 0 ? { kind, entries } : null;
}

/** Drags the selection; a press that never moves calls `onClick` instead. */
export function moveSelection(ctx: TabContext, event: PointerEvent, onClick: () => void): void {
  const moving = movingEntries(ctx);
  if (!moving) {
    startDrag(event, { move() {}, up: () => onClick(), cancel() {} });
    return;
  }
  if ("vector" in moving) {
    editingHandlers(ctx.ui).moveVectorParts?.(moving.vector, event, onClick);
    return;
  }
  const { kind, entries } = moving;
  const { ui } = ctx;
  const scale = ui.getState().viewport.scale;
  const start = unionRect(entries.map((e) => worldBoxOf(ctx, e.element))) as Rect;
  // Boxes of the layers and containers looked at, measured once: nothing but the dragged layers moves during the
  // drag. The snap targets and the drop target's containers are mostly the same siblings.
  const layout = createLayoutCache(ctx);
  const targets = measureSnapTargets(ctx, entries.map((e) => e.id), entries.map((e) => e.element), layout.box);
  const dragged = new Set<Element>(entries.map((e) => e.element));
  const ids = entries.map((e) => e.id);
  // The host's place in the window, likewise: a move then reads no layout before it writes the preview.
  const origin = hostPointOf(ctx, { clientX: 0, clientY: 0 });
  const win = event.view ?? window;
  const inHost = hostPresent;
  let offset: Point = { x: 0, y: 0 };
  let target: DropTarget | null = null;

  const undoPreview = () => {
    for (const e of entries) {
      e.element.style.translate = e.translate;
      e.element.style.willChange = e.willChange;
      e.element.style.pointerEvents = e.pointerEvents;
    }
    ui.setState({ gesture: false, guides: [], gaps: [], dropLine: null });
  };
  const gone = () => {
    const doc = ctx.session.store.document();
    return entries.some((e) => !e.element.isConnected || (!doc.nodes.has(e.id) && !findItem(doc, e.id)));
  };
  const stop = startDrag(event, {
    move(e) {
      if (gone()) {
        stop();
        undoPreview();
        return;
      }
      if (inHost && kind === "item" && leftWindow(e, win)) {
        // The frames leave as image files for another application; the design stays as it was.
        stop();
        undoPreview();
        void dragFramesOut(ctx.session, entries.map((x) => x.id));
        return;
      }
      // The hit test comes before the preview is written, so that it needs no fresh layout of the frame.
      target = kind === "flow" ? findDropTarget(ctx, { x: e.clientX + origin.x, y: e.clientY + origin.y }, ids, dragged, layout) : null;
      const s = moveSnap(e, (e.clientX - event.clientX) / scale, (e.clientY - event.clientY) / scale, start, targets, scale);
      offset = s.delta;
      for (const x of entries) {
        // A layer of its own while it moves: a new offset is then a new position of that layer, not a repaint of
        // the frame around it.
        if (x.element.style.willChange !== "transform") {
          x.element.style.willChange = "transform";
          // Out of hit testing too: the drop target's is then answered by the topmost element under the pointer.
          x.element.style.pointerEvents = "none";
        }
        x.element.style.translate = `${offset.x}px ${offset.y}px`;
      }
      // The guides and the drop line are painted in the same frame as the preview they belong to.
      flushSync(() => ui.setState({ gesture: true, guides: s.marks.guides, gaps: s.marks.gaps, dropLine: target?.line ?? null }));
    },
    up(e, moved) {
      const wasGone = gone();
      undoPreview();
      if (!moved) onClick();
      else if (!wasGone) commitMove(ctx, kind, entries, offset, target, e.altKey);
    },
    cancel: undoPreview,
  });
}

// Where a press on the canvas goes: panning, the path editor, a drawing tool, a resize
// handle, the rotation zone of vector parts, or selection followed by a move.

import type { TabContext } from "../design/context";
import { startDrag } from "./drag";
import { editingHandlers } from "./handlers";
import { rotationZoneAt, selectedHandleAt } from "./handles";
import { hostPointOf } from "./measure";
import { resizeLayer } from "./resize";
import { chainAtClient, clickOnCanvas } from "./selection";

/** Drags the viewport with the pointer; Escape or a cancel puts it back. */
export function pan(ctx: TabContext, event: PointerEvent): void {
  const { ui } = ctx;
  const from = ui.getState().viewport;
  event.preventDefault();
  startDrag(event, {
    move(e) {
      ui.setState({ viewport: { ...from, x: from.x + e.clientX - event.clientX, y: from.y + e.clientY - event.clientY }, gesture: true, dragCursor: "grabbing" });
    },
    up() {
      ui.setState({ gesture: false, dragCursor: null });
    },
    cancel() {
      ui.setState({ gesture: false, dragCursor: null, viewport: from });
    },
  }, 0);
}

const DRAWING_TOOLS = new Set(["frame", "rectangle", "ellipse", "line", "arrow", "polygon", "star", "text", "image"]);

/**
 * A press on the canvas takes the keys back from a field or panel outside it (tools keep the
 * page's focus where it was by cancelling the press), so the canvas keys such as "/" reach the
 * canvas again. What is being edited inside the canvas itself keeps its focus.
 */
export function releaseOutsideFocus(event: Pick<PointerEvent, "target">): void {
  const target = event.target instanceof Node ? event.target : null;
  const doc = target?.ownerDocument;
  const active = doc?.activeElement;
  if (!doc || !active || active === doc.body || !(active instanceof HTMLElement)) return;
  if (active.contains(target) || active.closest("[data-canvas-host]")) return;
  active.blur();
}

export function pointerDownOnCanvas(ctx: TabContext, event: PointerEvent): void {
  releaseOutsideFocus(event);
  const { ui } = ctx;
  const state = ui.getState();
  const handlers = editingHandlers(ui);
  if (event.button === 1 || (event.button === 0 && (state.spaceHeld || state.tool === "hand" || state.readOnly !== null))) {
    pan(ctx, event);
    return;
  }
  if (event.button !== 0) return;
  if (state.pathEdit) {
    if (handlers.pathEditorPress?.(event)) return;
    handlers.endPathEdit?.();
  }
  const tool = state.tool;
  if (tool === "pen") return void handlers.penPress?.(event);
  if (tool === "pencil") return void handlers.pencilPress?.(event);
  if (tool === "comment") {
    const chain = chainAtClient(ctx, event);
    const deepest = chain.length > 0 ? chain[chain.length - 1] : null;
    const element = deepest ? ctx.surface.elementFor(deepest) : null;
    const point = hostPointOf(ctx, event);
    const box = element ? ctx.surface.hostBox(element) : null;
    const at = box && box.width > 0 && box.height > 0 ? { x: (point.x - box.x) / box.width, y: (point.y - box.y) / box.height } : point;
    handlers.commentDraft?.(deepest, at, event);
    return;
  }
  if (tool === "text") {
    const chain = chainAtClient(ctx, event);
    const doc = ctx.session.store.document();
    const deepest = chain[chain.length - 1];
    const node = deepest ? doc.nodes.get(deepest) : undefined;
    if (node?.kind === "element" && node.tag === "text" && handlers.editSvgText) {
      ui.setState({ tool: "select", selection: [node.id] });
      handlers.editSvgText(node.id);
      return;
    }
  }
  if (tool !== "select" && tool !== "hand" && DRAWING_TOOLS.has(tool)) return void handlers.drawPress?.(tool, event);
  if (tool !== "select") return;
  const point = hostPointOf(ctx, event);
  const handle = selectedHandleAt(ctx, point);
  if (handle) {
    event.preventDefault();
    resizeLayer(ctx, event, handle.id, handle.handle);
    return;
  }
  const rotating = rotationZoneAt(ctx, point);
  if (rotating) {
    handlers.rotatePress?.(rotating, event);
    return;
  }
  clickOnCanvas(ctx, event);
}

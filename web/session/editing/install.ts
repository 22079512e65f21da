// Puts the editing tools on one tab's canvas: presses, hover, double-clicks, the context
// menu and drops of the input layer, the handle and label drags of the overlays, the
// held-key flags, and the pruning of the selection after every history change.

import { lendCanvasPointerTools } from "../canvas/view/pointer-tools";
import type { TabContext } from "../design/context";
import { canEdit } from "./apply";
import { editingHandlers } from "./handlers";
import { selectedHandleAt } from "./handles";
import { installHeldKeys } from "./keys";
import { hostPointOf } from "./measure";
import { moveSelection } from "./move";
import { pointerDownOnCanvas } from "./press";
import { isTextLayer } from "./queries";
import { resizeLayer, resizeTextMode } from "./resize";
import { pick } from "./pick";
import { contextMenuOnCanvas, doubleClickOnCanvas, hoverOnCanvas, leaveCanvas, pickChain, pruneSelection, rehover } from "./selection";
import { installSmartZoom, type SmartZoomPick } from "./smart-zoom";


const within = (e: Event, selector: string) => {
  const t = e.target as Element | null;
  return !!t && typeof t.closest === "function" && t.closest(selector) !== null;
};
// Handles and labels take their own presses and double-clicks; labels also keep their own hover.
const onOverlay = (e: Event) => within(e, "[data-handle], [data-frame-label]");

/** What smart zoom zooms to under the pointer: the layer a click would pick there. */
export function clickPickOf(ctx: TabContext): SmartZoomPick {
  return (chain, selection) => {
    const doc = ctx.session.store.document();
    return pick(doc, pickChain(doc, chain), selection, "click") ?? null;
  };
}

/** What a drop on the canvas may carry when the drop handler does not say. */
export const DROP_TYPES = ["Files", "text/html", "text/plain", "application/x-plovik-layers", "application/x-plovik-component"];

/** Installs the tools on the tab's canvas; `view`, the element around the canvas, also gets smart zoom. */
export function installCanvasEditing(ctx: TabContext, view?: HTMLElement | null): () => void {
  const { ui, session } = ctx;
  const giveBack = lendCanvasPointerTools(ui, {
    startResize: (id, handle, event) => {
      if (canEdit(ctx)) resizeLayer(ctx, event, id, handle);
    },
    resizeText: (id, handle) => {
      if (canEdit(ctx)) resizeTextMode(ctx, id, handle);
    },
    startMove: (_id, event) => {
      if (canEdit(ctx)) moveSelection(ctx, event, () => {});
    },
    press: (event) => pointerDownOnCanvas(ctx, event),
    hover: (event) => {
      if (event.buttons === 0 && !within(event, "[data-frame-label]")) hoverOnCanvas(ctx, event);
    },
    leave: () => leaveCanvas(ctx),
    doubleClick: (event) => {
      if (onOverlay(event)) return;
      const handle = selectedHandleAt(ctx, hostPointOf(ctx, event));
      if (handle && ui.getState().tool === "select" && isTextLayer(session.store.document(), handle.id)) {
        resizeTextMode(ctx, handle.id, handle.handle);
        return;
      }
      doubleClickOnCanvas(ctx, event);
    },
    contextMenu: (event) => contextMenuOnCanvas(ctx, event),
    acceptsDrop: (event) => {
      const { drop, acceptsDrop } = editingHandlers(ui);
      return canEdit(ctx) && drop !== undefined && !!event.dataTransfer && (acceptsDrop ? acceptsDrop(event.dataTransfer) : [...event.dataTransfer.types].some((t) => DROP_TYPES.includes(t)));
    },
    drop: (event) => editingHandlers(ui).drop?.(event, hostPointOf(ctx, event)),
  });
  const stopKeys = installHeldKeys(ctx, window, (e) => {
    if (e.key === "Meta" || e.key === "Control") rehover(ctx, e);
  });
  const stopPruning = session.history.subscribe(() => pruneSelection(ctx));
  const stopDocPruning = session.store.subscribeDocument(() => pruneSelection(ctx));
  const stopZoom = view ? installSmartZoom(ctx, view, clickPickOf(ctx)) : () => {};
  return () => {
    stopZoom();
    giveBack();
    stopKeys();
    stopPruning();
    stopDocPruning();
  };
}

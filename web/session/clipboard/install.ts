// What the clipboard puts on one design tab: its drop handler on the canvas and the
// document's copy, cut and paste events.

import type { TabContext } from "../design/context";
import { lendEditingHandlers } from "../editing/handlers";
import { acceptsDrag, drop } from "./drop";
import { installClipboardEvents } from "./events";

/** Lends the canvas the drop of components, images, HTML and text. */
export function lendClipboardDrop(ctx: TabContext): () => void {
  return lendEditingHandlers(ctx.ui, {
    acceptsDrop: (transfer) => acceptsDrag(transfer),
    drop: (event, point) => {
      if (event.dataTransfer) void drop(ctx, event.dataTransfer, point);
    },
  });
}

export function installClipboard(ctx: TabContext, doc: Document = document): () => void {
  const giveBack = lendClipboardDrop(ctx);
  const stopEvents = installClipboardEvents(ctx, doc);
  return () => {
    stopEvents();
    giveBack();
  };
}

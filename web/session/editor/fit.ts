// Fitting the current page into the canvas: the boxes of its frames as drawn, or as
// placed for a frame that has no element yet, at most at 100 %.

import { fitViewport, hostRectToWorld, unionRect, type Rect } from "../canvas";
import type { TabContext } from "../design";

export const FIT_MARGIN = 64;
export const FIT_MAX_SCALE = 1;
/** Zooming onto the selection goes closer than fitting the page, to 400 % at most. */
export const SELECTION_MAX_SCALE = 4;
/** What a frame that sizes itself is assumed to take before it is drawn. */
const UNSIZED = 400;

/** The world box of every frame of the page the tab shows; null when it has none. */
export function pageBounds(ctx: TabContext): Rect | null {
  const { ui, surface, session } = ctx;
  const doc = session.store.document();
  const pageId = ui.getState().pageId;
  const page = doc.pages.find((p) => p.id === pageId) ?? doc.pages[0];
  if (!page) return null;
  const viewport = ui.getState().viewport;
  const boxes = page.items.map((item) => {
    const drawn = surface.hostBoxOf(item.id);
    if (drawn && drawn.width > 0 && drawn.height > 0) return hostRectToWorld(viewport, drawn);
    return { x: item.x, y: item.y, width: item.width ?? UNSIZED, height: item.height ?? UNSIZED };
  });
  return unionRect(boxes);
}

/** Fits a world box into the part of the canvas no panel covers, with the margin and at most `maxScale`; false when there is nothing to fit. */
export function fitBox(ctx: TabContext, box: Rect | null, maxScale: number): boolean {
  const area = ctx.surface.visibleArea();
  if (!box || area.width <= 0 || area.height <= 0) return false;
  const fitted = fitViewport(box, area, FIT_MARGIN, maxScale);
  ctx.ui.setState({ viewport: { ...fitted, x: fitted.x + area.x, y: fitted.y + area.y } });
  return true;
}

/** Sets the viewport so that the whole page shows in the visible part of the canvas; false when there is nothing to fit. */
export function fitPage(ctx: TabContext): boolean {
  return fitBox(ctx, pageBounds(ctx), FIT_MAX_SCALE);
}

/** The world box of the selected layers as drawn; null when none of them has a box on screen. */
export function selectionBounds(ctx: TabContext): Rect | null {
  const { ui, surface } = ctx;
  const { selection, viewport } = ui.getState();
  const boxes = selection
    .map((id) => surface.hostBoxOf(id))
    .filter((b): b is Rect => b !== null && (b.width > 0 || b.height > 0))
    .map((b) => hostRectToWorld(viewport, b));
  return unionRect(boxes);
}

/** Fits the selection into the visible part of the canvas, or the page when nothing selected can be measured. */
export function zoomToSelection(ctx: TabContext): boolean {
  const box = selectionBounds(ctx);
  return box ? fitBox(ctx, box, SELECTION_MAX_SCALE) : fitPage(ctx);
}

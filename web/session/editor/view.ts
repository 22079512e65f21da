// The view actions of a design tab: zooming about the middle of the canvas, fitting the
// page or the selection into the part of the canvas no panel covers, and the switch
// between designing and previewing.

import { zoomAt, zoomTo as zoomViewportTo, type Point } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { fitPage } from "./fit";

export { zoomToSelection } from "./fit";

/** The middle of the canvas host, in host coordinates. */
function canvasCentre(ctx: TabContext): Point {
  const { width, height } = ctx.surface.hostSize;
  return { x: width / 2, y: height / 2 };
}

/** Multiplies the scale by `factor` (kept within 1 % to 6400 %), the canvas centre staying in place. */
export function zoomBy(ctx: TabContext, factor: number): void {
  const { viewport } = ctx.ui.getState();
  ctx.ui.setState({ viewport: zoomAt(viewport, factor, canvasCentre(ctx)) });
}

/** Sets the scale (kept within 1 % to 6400 %) about the canvas centre. */
export function zoomTo(ctx: TabContext, scale: number): void {
  const { viewport } = ctx.ui.getState();
  ctx.ui.setState({ viewport: zoomViewportTo(viewport, scale, canvasCentre(ctx)) });
}

/** Every frame of the current page in view, at most at 100 %; false when the page has nothing to fit. */
export function zoomToFit(ctx: TabContext): boolean {
  return fitPage(ctx);
}

/** Design mode to preview and back; a version shown read-only stays as it is. */
export function switchPreview(ctx: TabContext): void {
  const { readOnly, mode } = ctx.ui.getState();
  if (readOnly) return;
  ctx.ui.setState({ mode: mode === "design" ? "preview" : "design", hover: null, tool: "select" });
}

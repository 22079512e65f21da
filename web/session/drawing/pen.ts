// The pen: each press adds a corner anchor, dragging pulls out mirrored handles, and the
// path becomes a stroked vector when it is finished (Enter, Escape, a click on its first
// anchor, or another tool).

import type { Anchor, Point } from "../geometry";
import type { PenPath } from "../canvas/ui-store";
import { hostToWorld, worldToHost } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { canEdit } from "../editing/apply";
import { dragActive, startDrag, DRAG_THRESHOLD } from "../editing/drag";
import { hostPointOf } from "../editing/measure";
import { snap45 } from "./draw";
import { containerAt, type Inserted } from "./insert";
import { LAYER_NAMES, STROKE_PAINT } from "./templates";
import { placeVectorLayer } from "./vector";

/** A press this close to the first anchor (host pixels) closes the path. */
export const CLOSE_DISTANCE = 8;
export const DRAW_PATH_LABEL = "Draw path";

const drawnPen = (ctx: TabContext): PenPath | null => {
  const { pen } = ctx.ui.getState();
  return pen && !pen.freehand ? pen : null;
};

/** The canvas point of a pointer, turned to 45° steps around the last anchor with Shift. */
function penPoint(ctx: TabContext, event: { clientX: number; clientY: number; shiftKey: boolean }, anchors: readonly Anchor[]): Point {
  const p = hostToWorld(ctx.ui.getState().viewport, hostPointOf(ctx, event));
  const last = anchors[anchors.length - 1];
  return event.shiftKey && last ? snap45(last, p) : p;
}

/** Ends the pen path: with two anchors or more it becomes a "Vector" ("Draw path"); the tool goes back to select. */
export function finishPen(ctx: TabContext, closed = false): Inserted | null {
  const pen = drawnPen(ctx);
  ctx.ui.setState({ pen: null });
  let made: Inserted | null = null;
  if (pen && pen.anchors.length >= 2) {
    const anchors = pen.anchors.map((a) => ({ ...a }));
    if (!closed) {
      anchors[0].in = null;
      anchors[anchors.length - 1].out = null;
    }
    const first = worldToHost(ctx.ui.getState().viewport, anchors[0]);
    made = placeVectorLayer(ctx, { path: [{ closed, anchors }], paint: STROKE_PAINT, name: LAYER_NAMES.pen }, containerAt(ctx, first), DRAW_PATH_LABEL);
  }
  ctx.ui.setState({ tool: "select" });
  return made;
}

/** A press of the pen tool. */
export function penPress(ctx: TabContext, event: PointerEvent): void {
  if (!canEdit(ctx)) return;
  const { ui } = ctx;
  const anchors = drawnPen(ctx)?.anchors ?? [];
  event.preventDefault();
  if (anchors.length >= 2) {
    const first = worldToHost(ui.getState().viewport, anchors[0]);
    const press = hostPointOf(ctx, event);
    if (Math.hypot(press.x - first.x, press.y - first.y) <= CLOSE_DISTANCE) {
      finishPen(ctx, true);
      return;
    }
  }
  const at = penPoint(ctx, event, anchors);
  const anchor: Anchor = { x: at.x, y: at.y, in: null, out: null };
  ui.setState({ pen: { anchors: [...anchors, anchor], cursor: at, freehand: false } });
  startDrag(event, {
    move(e) {
      const pen = drawnPen(ctx);
      if (!pen) return;
      const out = hostToWorld(ui.getState().viewport, hostPointOf(ctx, e));
      const smooth: Anchor = { ...anchor, out, in: { x: 2 * anchor.x - out.x, y: 2 * anchor.y - out.y } };
      ui.setState({ pen: { ...pen, anchors: [...pen.anchors.slice(0, -1), smooth], cursor: out } });
    },
    up() {},
    // Escape during the handle drag keeps the anchor as a corner.
    cancel() {
      const pen = drawnPen(ctx);
      if (pen) ui.setState({ pen: { ...pen, anchors: [...pen.anchors.slice(0, -1), anchor] } });
    },
  }, DRAG_THRESHOLD);
}

/** A pointer move with no button held: the preview follows it. */
export function penHover(ctx: TabContext, event: PointerEvent): void {
  const pen = drawnPen(ctx);
  if (!pen || event.buttons !== 0 || dragActive() || ctx.ui.getState().tool !== "pen") return;
  ctx.ui.setState({ pen: { ...pen, cursor: penPoint(ctx, event, pen.anchors) } });
}

/** Enter finishes the path; other keys are left to the path tools. */
export function penKey(ctx: TabContext, event: KeyboardEvent): boolean {
  if (event.key !== "Enter" || !drawnPen(ctx)) return false;
  finishPen(ctx);
  return true;
}

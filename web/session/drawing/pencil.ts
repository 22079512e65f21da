// The pencil: a freehand stroke collected while the button is down, simplified into
// curves by the shape operations' stroke fitting and placed as a stroked "Pencil".

import { parsePath, type Point } from "../geometry";
import { hostToWorld, worldToHost } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { canEdit } from "../editing/apply";
import { startDrag } from "../editing/drag";
import { hostPointOf } from "../editing/measure";
import { containerAt, type Inserted } from "./insert";
import { LAYER_NAMES, STROKE_PAINT } from "./templates";
import { placeVectorLayer } from "./vector";
import { CLOSE_DISTANCE } from "./pen";

export const DRAW_PENCIL_LABEL = "Draw with pencil";
/** A stroke closes only with at least this many points. */
export const CLOSING_POINTS = 12;
/** The fitting tolerance in host pixels; in canvas units it is this divided by the scale. */
export const PENCIL_TOLERANCE = 2;

/** Whether a stroke (canvas points) closes: enough points and its end within 8 host pixels of its start. */
export function strokeCloses(points: readonly Point[], scale: number): boolean {
  if (points.length < CLOSING_POINTS) return false;
  const a = points[0];
  const b = points[points.length - 1];
  return Math.hypot(b.x - a.x, b.y - a.y) * scale <= CLOSE_DISTANCE;
}

/** The stroke as a "Pencil" vector ("Draw with pencil") in the container under its first point. */
export async function insertStroke(ctx: TabContext, points: readonly Point[]): Promise<Inserted | null> {
  if (points.length < 2) return null;
  const { viewport } = ctx.ui.getState();
  const { fitStroke } = await import("../geometry/boolean");
  const data = fitStroke([...points], PENCIL_TOLERANCE / viewport.scale, strokeCloses(points, viewport.scale));
  const path = data ? parsePath(data) : [];
  if (path.length === 0) return null;
  return placeVectorLayer(ctx, { path, paint: STROKE_PAINT, name: LAYER_NAMES.pencil }, containerAt(ctx, worldToHost(viewport, points[0])), DRAW_PENCIL_LABEL);
}

/** A press of the pencil tool; the tool stays the pencil. */
export function pencilPress(ctx: TabContext, event: PointerEvent): void {
  if (!canEdit(ctx)) return;
  const { ui } = ctx;
  const at = (e: { clientX: number; clientY: number }) => hostToWorld(ui.getState().viewport, hostPointOf(ctx, e));
  const points: Point[] = [at(event)];
  const show = () => ui.setState({ pen: { anchors: points.map((p) => ({ ...p, in: null, out: null })), cursor: null, freehand: true } });
  event.preventDefault();
  show();
  startDrag(event, {
    move(e) {
      points.push(at(e));
      show();
    },
    up(_e, moved) {
      ui.setState({ pen: null });
      if (moved) void insertStroke(ctx, points);
    },
    cancel() {
      ui.setState({ pen: null });
    },
  }, 0);
}

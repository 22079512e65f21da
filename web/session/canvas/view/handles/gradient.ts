// The gradient line of a fill over the selection box, where its stops and angle handle
// sit, and the drag that turns the angle or slides a stop while the fill's editor is open.

import type { TabContext } from "../../../design/context";
import { startDrag } from "../../../editing/drag";
import { hostPointOf } from "../../../editing/measure";
import type { Point, Rect } from "../../viewport";

export const ANGLE_HANDLE_BEYOND = 0.06;
export const ANGLE_SNAP = 15;
export const GRADIENT_MERGE_KEY = "gradient:";

export interface GradientStop {
  at: number;
  colour: string;
}

export interface GradientFill {
  type: string;
  angle: number;
  stops: GradientStop[];
}

export interface GradientLine {
  start: Point;
  end: Point;
}

const radians = (deg: number) => (deg * Math.PI) / 180;

export function gradientLine(fill: Pick<GradientFill, "type" | "angle">, box: Rect): GradientLine {
  const a = radians(fill.type === "radial" ? 90 : fill.angle);
  const d = { x: Math.sin(a), y: -Math.cos(a) };
  const c = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const half = fill.type === "linear"
    ? (Math.abs(box.width * Math.sin(a)) + Math.abs(box.height * Math.cos(a))) / 2
    : Math.hypot(box.width / 2, box.height / 2);
  const start = fill.type === "linear" ? { x: c.x - d.x * half, y: c.y - d.y * half } : c;
  return { start, end: { x: c.x + d.x * half, y: c.y + d.y * half } };
}

export function pointOnLine(line: GradientLine, percent: number): Point {
  const t = percent / 100;
  return { x: line.start.x + (line.end.x - line.start.x) * t, y: line.start.y + (line.end.y - line.start.y) * t };
}

/** The point projected onto the line, clamped to its ends, in percent with two decimals. */
export function percentOnLine(line: GradientLine, p: Point): number {
  const vx = line.end.x - line.start.x;
  const vy = line.end.y - line.start.y;
  const length = vx * vx + vy * vy;
  if (length === 0) return 0;
  const t = Math.min(1, Math.max(0, ((p.x - line.start.x) * vx + (p.y - line.start.y) * vy) / length));
  return Math.round(t * 10000) / 100;
}

/** The angle of a point around the box centre (0 up, clockwise), in 15° steps with `snap`, whole degrees 0–359. */
export function angleAt(box: Rect, p: Point, snap: boolean): number {
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  let deg = (Math.atan2(p.x - cx, -(p.y - cy)) * 180) / Math.PI;
  if (snap) deg = Math.round(deg / ANGLE_SNAP) * ANGLE_SNAP;
  return ((Math.round(deg) % 360) + 360) % 360;
}

/** Beyond the end by 6 % of the line's length. */
export function angleHandleAt(line: GradientLine): Point {
  return { x: line.end.x + (line.end.x - line.start.x) * ANGLE_HANDLE_BEYOND, y: line.end.y + (line.end.y - line.start.y) * ANGLE_HANDLE_BEYOND };
}

/** The gradient a fill holds: the editor's fills carry it under `gradient`, bare gradients are their own. */
export function gradientOf(fill: unknown): GradientFill | null {
  const f = fill as { gradient?: unknown } | null;
  const g = (f && typeof f === "object" && "gradient" in f ? f.gradient : f) as GradientFill | null;
  return g && typeof g === "object" && Array.isArray(g.stops) && typeof g.angle === "number" ? g : null;
}

function withGradient(fill: unknown, next: GradientFill): unknown {
  const f = fill as Record<string, unknown>;
  return f && typeof f === "object" && "gradient" in f ? { ...f, gradient: next } : next;
}

export type GradientHandleTarget = { kind: "angle" } | { kind: "stop"; index: number };

/** Drags the angle handle or one stop; every change goes to the editor under one merge key per drag. */
export function startGradientDrag(ctx: TabContext, event: PointerEvent, target: GradientHandleTarget, box: Rect): void {
  const { ui } = ctx;
  const key = `${GRADIENT_MERGE_KEY}${event.timeStamp}`;
  event.preventDefault();
  startDrag(event, {
    move(e) {
      const edit = ui.getState().gradientEdit;
      const g = edit ? gradientOf(edit.fill) : null;
      if (!edit || !g) return;
      const p = hostPointOf(ctx, e);
      let next: GradientFill;
      if (target.kind === "angle") {
        const { direction: _written, ...rest } = g as GradientFill & { direction?: unknown };
        next = { ...rest, angle: angleAt(box, p, e.shiftKey) };
      } else {
        const at = percentOnLine(gradientLine(g, box), p);
        next = { ...g, stops: g.stops.map((s, i) => (i === target.index ? { ...s, at } : s)) };
      }
      const fill = withGradient(edit.fill, next);
      ui.setState({ gradientEdit: { ...edit, fill } });
      edit.onChange(fill, key);
    },
    up() {},
    cancel() {},
  }, 0);
}

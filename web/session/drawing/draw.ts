// The drawing gestures of the box tools (frame, rectangle, ellipse, text, image, polygon,
// star) and of the line and arrow: a drag with no threshold shown as a draft, then one
// insert; Escape leaves no trace.

import { hostRectToWorld, hostToWorld, type Point, type Rect } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import type { Operation } from "../../document/model";
import { classEngineOf, canEdit } from "../editing/apply";
import { startDrag } from "../editing/drag";
import { editingHandlers } from "../editing/handlers";
import { hostPointOf, worldBoxOf } from "../editing/measure";
import { insetProps } from "../editing/move";
import { isLocked } from "../editing/queries";
import { containerAt, insert, laysOutInFlow, type InsertContainer, type Inserted } from "./insert";
import {
  buildTemplate, CLICK_SIZE, FILL_PAINT, clickBox, dragBox, element, isClick, LAYER_NAMES, literal, sizeRule, STROKE_PAINT,
  type BoxTool, type TemplateTool,
} from "./templates";
import { arrowPath, placeVectorLayer, shapePath } from "./vector";

/** A line or arrow click (or a stroke under 2 host pixels) is this long, in canvas units, to the right. */
export const CLICK_LINE = 200;

/** The layers of a non-flex container that a frame drawn over them takes in: absolute, unlocked, wholly inside. */
export function adoptOps(ctx: TabContext, container: InsertContainer, frame: Rect, frameId: string): Operation[] {
  const doc = ctx.session.store.document();
  const engine = classEngineOf(ctx);
  const node = doc.nodes.get(container.id);
  if (!engine || !node || node.kind !== "element") return [];
  const win = container.element.ownerDocument.defaultView;
  const ops: Operation[] = [];
  for (const id of node.childIds) {
    const child = doc.nodes.get(id);
    const el = ctx.surface.elementFor(id);
    if (child?.kind !== "element" || !el || !win || isLocked(doc, id)) continue;
    if (win.getComputedStyle(el).position !== "absolute") continue;
    const box = worldBoxOf(ctx, el);
    const inside = box.x >= frame.x && box.y >= frame.y && box.x + box.width <= frame.x + frame.width && box.y + box.height <= frame.y + frame.height;
    if (!inside) continue;
    const left = Math.round(box.x - frame.x);
    const top = Math.round(box.y - frame.y);
    const at = { left, top, right: Math.round(frame.width - left - box.width), bottom: Math.round(frame.height - top - box.height) };
    const classes = engine.write(child.className.classes, insetProps(engine.read(child.className.classes).props.inset, at));
    ops.push({ op: "move", id, parentId: frameId, index: ops.filter((o) => o.op === "move").length });
    ops.push({ op: "patch", id, set: { className: { ...child.className, classes } } });
  }
  return ops;
}

/** Inserts what a box tool makes for a host box (a click when under 2 by 2); the tool's result or null. */
export function insertBox(ctx: TabContext, tool: BoxTool, drawn: Rect, container: InsertContainer | null): Inserted | null {
  const { viewport, imageSrc } = ctx.ui.getState();
  const click = isClick(drawn);
  const box = click ? clickBox(tool, drawn, viewport.scale) : drawn;
  const world = hostRectToWorld(viewport, box);
  const size = sizeRule(tool, world, click);
  if (tool === "polygon" || tool === "star") {
    const shaped = { x: world.x, y: world.y, width: size.width ?? 1, height: size.height ?? 1 };
    return placeVectorLayer(ctx, { path: shapePath(tool, shaped), paint: FILL_PAINT, name: LAYER_NAMES[tool], classes: ["text-neutral-300"] }, container);
  }
  const template = tool as TemplateTool;
  const adopting = tool === "frame" && container !== null && !click && drawn.width >= CLICK_SIZE && !laysOutInFlow(container.element);
  const frame = { x: Math.round(world.x), y: Math.round(world.y), width: size.width ?? 0, height: size.height ?? 0 };
  return insert(ctx, {
    name: LAYER_NAMES[template],
    box,
    size,
    container,
    adopt: adopting && container ? (id) => adoptOps(ctx, container, frame, id) : undefined,
    build: (props, place, engine) => buildTemplate(template, place, (classes) => engine.write(classes, props), { src: imageSrc ?? "" }),
  });
}

/** After a drawn layer: back to the select tool, and a new text starts its editing on the next frame. */
function afterInsert(ctx: TabContext, tool: string, made: Inserted): void {
  ctx.ui.setState({ tool: "select" });
  if (tool !== "text") return;
  const win = ctx.surface.elementFor(made.rootId)?.ownerDocument.defaultView ?? window;
  win.requestAnimationFrame(() => editingHandlers(ctx.ui).editText?.(made.rootId));
}

/** The drawing gesture of a box tool. */
export function drawBox(ctx: TabContext, tool: BoxTool, event: PointerEvent): void {
  if (!canEdit(ctx)) return;
  const { ui } = ctx;
  const from = hostPointOf(ctx, event);
  const container = containerAt(ctx, from);
  let box: Rect = { ...from, width: 0, height: 0 };
  event.preventDefault();
  startDrag(event, {
    move(e) {
      box = dragBox(from, hostPointOf(ctx, e), e.shiftKey);
      ui.setState({ draft: box });
    },
    up() {
      ui.setState({ draft: null });
      const made = insertBox(ctx, tool, box, container);
      if (made) afterInsert(ctx, tool, made);
    },
    cancel() {
      ui.setState({ draft: null });
    },
  }, 0);
}

/** The end turned to the nearest multiple of 45° around the start, at the same length. */
export function snap45(from: Point, to: Point): Point {
  const length = Math.hypot(to.x - from.x, to.y - from.y);
  const angle = Math.round(Math.atan2(to.y - from.y, to.x - from.x) / (Math.PI / 4)) * (Math.PI / 4);
  const tidy = (v: number) => (Math.abs(v) < 1e-9 ? 0 : v);
  return { x: from.x + tidy(length * Math.cos(angle)), y: from.y + tidy(length * Math.sin(angle)) };
}

const percent = (start: number, end: number): [string, string] => (Math.abs(end - start) < 1 ? ["50%", "50%"] : end > start ? ["0%", "100%"] : ["100%", "0%"]);

/** Inserts the line from `start` to `end` (host pixels) as an `svg` holding a `line` drawn in percentages. */
export function insertLine(ctx: TabContext, start: Point, end: Point, container: InsertContainer | null): Inserted | null {
  const { scale } = ctx.ui.getState().viewport;
  const span = (a: number, b: number) => (Math.abs(b - a) < 1 ? [a - 0.5, 1] : [Math.min(a, b), Math.max(1, Math.abs(b - a))]);
  const [x, width] = span(start.x, end.x);
  const [y, height] = span(start.y, end.y);
  const size = { width: Math.max(1, Math.round(width / scale)), height: Math.max(1, Math.round(height / scale)) };
  const [x1, x2] = percent(start.x, end.x);
  const [y1, y2] = percent(start.y, end.y);
  return insert(ctx, {
    name: LAYER_NAMES.line,
    box: { x, y, width, height },
    size,
    container,
    build(props, place, engine) {
      const svgId = place.ids.next();
      const lineId = place.ids.next();
      const classes = engine.write(["overflow-visible", "text-neutral-900"], props);
      return [
        element(svgId, place, "svg", classes, [literal("data-name", LAYER_NAMES.line), literal("fill", "none")], [lineId]),
        element(lineId, { component: place.component, parentId: svgId }, "line", [], [
          literal("x1", x1), literal("y1", y1), literal("x2", x2), literal("y2", y2),
          literal("stroke", "currentColor"), literal("strokeWidth", 2), literal("strokeLinecap", "round"),
        ]),
      ];
    },
  });
}

/** Inserts the arrow from `start` to `end` (host pixels): a stroked vector in canvas coordinates. */
export function insertArrow(ctx: TabContext, start: Point, end: Point, container: InsertContainer | null): Inserted | null {
  const { viewport } = ctx.ui.getState();
  const path = arrowPath(hostToWorld(viewport, start), hostToWorld(viewport, end));
  return placeVectorLayer(ctx, { path, paint: STROKE_PAINT, name: LAYER_NAMES.arrow, classes: ["text-neutral-900"] }, container);
}

/** The end of a line or arrow: a click or a stroke under 2 host pixels becomes 200 units to the right. */
export function lineEnd(start: Point, end: Point | null, scale: number): Point {
  if (!end || Math.hypot(end.x - start.x, end.y - start.y) < CLICK_SIZE) return { x: start.x + CLICK_LINE * scale, y: start.y };
  return end;
}

/** The line and arrow gesture. */
export function drawLine(ctx: TabContext, tool: "line" | "arrow", event: PointerEvent): void {
  if (!canEdit(ctx)) return;
  const { ui } = ctx;
  const from = hostPointOf(ctx, event);
  const container = containerAt(ctx, from);
  let to: Point | null = null;
  event.preventDefault();
  startDrag(event, {
    move(e) {
      const p = hostPointOf(ctx, e);
      to = e.shiftKey ? snap45(from, p) : p;
      ui.setState({ draftLine: { x1: from.x, y1: from.y, x2: to.x, y2: to.y } });
    },
    up(_e, moved) {
      ui.setState({ draftLine: null });
      const { viewport } = ui.getState();
      const end = lineEnd(from, moved ? to : null, viewport.scale);
      const made = tool === "line" ? insertLine(ctx, from, end, container) : insertArrow(ctx, from, end, container);
      if (made) ui.setState({ tool: "select" });
    },
    cancel() {
      ui.setState({ draftLine: null });
    },
  }, 0);
}

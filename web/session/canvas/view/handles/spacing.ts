// Spacing handles of one selected flex frame: where its padding strips and gaps sit in
// host pixels, where their handles go, and the drag that previews a new padding or gap
// in the inline style and writes it into the classes as one "Padding" or "Gap" entry.

import type { DesignDocument } from "../../../../document/model";
import type { TabContext } from "../../../design/context";
import { applyEdit, classEngineOf } from "../../../editing/apply";
import { startDrag } from "../../../editing/drag";
import { isLockedForEditing, layerElementOf } from "../../../editing/queries";
import { classPatch } from "../../../styles/patches";
import type { CanvasSurface } from "../../surface";
import type { UiState } from "../../ui-store";
import type { Point, Rect } from "../../viewport";

export const SPACING_MIN_BOX = 48;
export const HANDLE_LENGTH = 16;
export const HANDLE_THICKNESS = 4;
export const HANDLE_EDGE_DISTANCE = 10;
export const PADDING_LABEL = "Padding";
export const GAP_LABEL = "Gap";

export type Side = "top" | "right" | "bottom" | "left";
export const SIDES: readonly Side[] = ["top", "right", "bottom", "left"];

export type SpacingTarget = { kind: "padding"; side: Side } | { kind: "gap" };

export interface PaddingStrip {
  side: Side;
  box: Rect;
  /** Design pixels. */
  value: number;
}

export interface SpacingGeometry {
  id: string;
  axis: "x" | "y";
  padding: PaddingStrip[];
  gaps: Rect[];
  gap: number;
}

export interface SpacingHandle {
  key: string;
  target: SpacingTarget;
  centre: Point;
  along: "x" | "y";
  value: number;
}

export type Sides = Record<Side, number>;

/** The padding strips inside the border: top and bottom across the width, left and right along the content height. */
export function paddingStrips(box: Rect, border: Sides, padding: Sides, scale: number): PaddingStrip[] {
  const inner = {
    x: box.x + border.left * scale, y: box.y + border.top * scale,
    width: box.width - (border.left + border.right) * scale, height: box.height - (border.top + border.bottom) * scale,
  };
  const t = padding.top * scale;
  const b = padding.bottom * scale;
  const middle = Math.max(0, inner.height - t - b);
  const boxes: Record<Side, Rect> = {
    top: { x: inner.x, y: inner.y, width: inner.width, height: t },
    right: { x: inner.x + inner.width - padding.right * scale, y: inner.y + t, width: padding.right * scale, height: middle },
    bottom: { x: inner.x, y: inner.y + inner.height - b, width: inner.width, height: b },
    left: { x: inner.x, y: inner.y + t, width: padding.left * scale, height: middle },
  };
  return SIDES.map((side) => ({ side, box: boxes[side], value: padding[side] }));
}

/** Boxes between neighbouring children along the axis, across the content box; overlapping neighbours make none. */
export function gapBoxes(children: readonly Rect[], axis: "x" | "y", content: Rect): Rect[] {
  const start = (r: Rect) => (axis === "x" ? r.x : r.y);
  const end = (r: Rect) => (axis === "x" ? r.x + r.width : r.y + r.height);
  const sorted = [...children].sort((a, b) => start(a) - start(b));
  const out: Rect[] = [];
  for (let i = 1; i < sorted.length; i++) {
    const from = end(sorted[i - 1]);
    const to = start(sorted[i]);
    if (to < from - 0.5) continue;
    out.push(axis === "x"
      ? { x: from, y: content.y, width: Math.max(0, to - from), height: content.height }
      : { x: content.x, y: from, width: content.width, height: Math.max(0, to - from) });
  }
  return out;
}

export function spacingHandles(g: SpacingGeometry): SpacingHandle[] {
  const handles: SpacingHandle[] = g.padding.map((strip) => {
    const { box, side } = strip;
    const thick = side === "top" || side === "bottom" ? box.height : box.width;
    const inset = Math.max(thick / 2, HANDLE_EDGE_DISTANCE);
    const centre = side === "top" ? { x: box.x + box.width / 2, y: box.y + inset }
      : side === "bottom" ? { x: box.x + box.width / 2, y: box.y + box.height - inset }
      : side === "left" ? { x: box.x + inset, y: box.y + box.height / 2 }
      : { x: box.x + box.width - inset, y: box.y + box.height / 2 };
    return { key: `padding-${side}`, target: { kind: "padding", side }, centre, along: side === "top" || side === "bottom" ? "x" : "y", value: strip.value };
  });
  g.gaps.forEach((box, i) => handles.push({
    key: `gap-${i}`, target: { kind: "gap" }, centre: { x: box.x + box.width / 2, y: box.y + box.height / 2 },
    along: g.axis === "x" ? "y" : "x", value: g.gap,
  }));
  return handles;
}

/** Whether a handle drags along x (left and right padding, gaps of a row). */
export function dragsAlongX(target: SpacingTarget, axis: "x" | "y"): boolean {
  return target.kind === "gap" ? axis === "x" : target.side === "left" || target.side === "right";
}

export const handleCursorOf = (target: SpacingTarget, axis: "x" | "y") => (dragsAlongX(target, axis) ? "ew-resize" : "ns-resize");

/** The value for a pointer travel in host pixels: inwards counts for padding, along the axis for gaps; never below 0. */
export function spacingValue(target: SpacingTarget, axis: "x" | "y", start: number, travel: Point, scale: number): number {
  let change: number;
  if (target.kind === "gap") change = axis === "x" ? travel.x : travel.y;
  else change = { top: travel.y, left: travel.x, bottom: -travel.y, right: -travel.x }[target.side];
  return Math.max(0, Math.round(start + change / scale));
}

/** The padding sides a drag sets: the side, with Option its opposite too, with Option and Shift all four. */
export function affectedSides(side: Side, alt: boolean, shift: boolean): Side[] {
  if (alt && shift) return [...SIDES];
  if (!alt) return [side];
  const opposite: Record<Side, Side> = { top: "bottom", bottom: "top", left: "right", right: "left" };
  return [side, opposite[side]];
}

const px = (v: string) => {
  const n = parseFloat(v);
  return Number.isFinite(n) ? n : 0;
};

const sidesOf = (style: CSSStyleDeclaration, name: (side: Side) => string): Sides =>
  ({ top: px(style.getPropertyValue(name("top"))), right: px(style.getPropertyValue(name("right"))), bottom: px(style.getPropertyValue(name("bottom"))), left: px(style.getPropertyValue(name("left"))) });

type SpacingState = Pick<UiState, "selection" | "editingText" | "altHeld" | "readOnly" | "tool" | "gesture" | "spacingDrag" | "viewport">;

/** The spacing geometry of the one selected flex frame, when its handles may show now. */
export function readSpacing(surface: CanvasSurface, doc: DesignDocument, ui: SpacingState): SpacingGeometry | null {
  if (ui.selection.length !== 1 || ui.editingText !== null || ui.altHeld || ui.readOnly !== null || ui.tool !== "select") return null;
  if (ui.gesture && !ui.spacingDrag) return null;
  const id = ui.selection[0];
  const node = layerElementOf(doc, id);
  if (!node || isLockedForEditing(doc, id)) return null;
  const element = surface.elementFor(node.id);
  const win = element?.ownerDocument.defaultView;
  if (!element || !win) return null;
  const style = win.getComputedStyle(element);
  if (style.display !== "flex" && style.display !== "inline-flex") return null;
  const box = surface.hostBox(element);
  if (box.width < SPACING_MIN_BOX || box.height < SPACING_MIN_BOX) return null;
  const scale = ui.viewport.scale;
  const axis = style.flexDirection.startsWith("row") ? "x" : "y";
  const border = sidesOf(style, (s) => `border-${s}-width`);
  const padding = sidesOf(style, (s) => `padding-${s}`);
  const strips = paddingStrips(box, border, padding, scale);
  const children: Rect[] = [];
  for (const child of element.children) {
    const cs = win.getComputedStyle(child);
    if (cs.display === "none" || cs.position === "absolute" || cs.position === "fixed") continue;
    children.push(surface.hostBox(child));
  }
  const top = strips[0].box;
  const content = {
    x: box.x + (border.left + padding.left) * scale, y: top.y + top.height,
    width: box.width - (border.left + border.right + padding.left + padding.right) * scale, height: strips[1].box.height,
  };
  const gap = px(axis === "x" ? style.columnGap : style.rowGap);
  return { id, axis, padding: strips, gaps: gapBoxes(children, axis, content), gap };
}

export function spacingGeometry(ctx: TabContext): SpacingGeometry | null {
  return readSpacing(ctx.surface, ctx.session.store.document(), ctx.ui.getState());
}

const targetName = (t: SpacingTarget) => (t.kind === "gap" ? "gap" : `padding-${t.side}`);

/** Drags a padding side or the gap of one layer; a release after a drag records one entry. */
export function startSpacingDrag(ctx: TabContext, event: PointerEvent, id: string, target: SpacingTarget, axis: "x" | "y", startValue: number): void {
  const { ui } = ctx;
  const node = layerElementOf(ctx.session.store.document(), id);
  const element = node ? (ctx.surface.elementFor(node.id) as HTMLElement | null) : null;
  if (!element) return;
  const inline = element.getAttribute("style");
  const resetStyle = () => (inline === null ? element.removeAttribute("style") : element.setAttribute("style", inline));
  let value = startValue;
  let sides: Side[] = target.kind === "padding" ? [target.side] : [];
  event.preventDefault();
  ui.setState({ spacingDrag: { target: targetName(target), value } });
  const end = () => {
    resetStyle();
    ui.setState({ spacingDrag: null, dragCursor: null });
  };
  startDrag(event, {
    move(e) {
      const scale = ui.getState().viewport.scale;
      value = spacingValue(target, axis, startValue, { x: e.clientX - event.clientX, y: e.clientY - event.clientY }, scale);
      resetStyle();
      if (target.kind === "padding") {
        sides = affectedSides(target.side, e.altKey, e.shiftKey);
        for (const s of sides) element.style.setProperty(`padding-${s}`, `${value}px`);
      } else element.style.setProperty(axis === "x" ? "column-gap" : "row-gap", `${value}px`);
      ui.setState({ spacingDrag: { target: targetName(target), value }, dragCursor: handleCursorOf(target, axis) });
    },
    up(_e, moved) {
      end();
      if (moved) writeSpacing(ctx, id, target, axis, sides, value);
    },
    cancel: end,
  });
}

/** Writes the dragged value into the layer's classes. */
export function writeSpacing(ctx: TabContext, id: string, target: SpacingTarget, axis: "x" | "y", sides: readonly Side[], value: number): boolean {
  const doc = ctx.session.store.document();
  const engine = classEngineOf(ctx);
  const node = layerElementOf(doc, id);
  if (!engine || !node) return false;
  const props = engine.read(node.className.classes).props;
  let write: Record<string, unknown>;
  if (target.kind === "padding") {
    const padding: Record<string, unknown> = { ...(props.padding ?? {}) };
    for (const s of sides) padding[s] = value;
    write = { padding };
  } else {
    const own = axis === "x" ? "columnGap" : "rowGap";
    write = props[own] !== undefined ? { [own]: value } : { gap: value };
  }
  const ops = classPatch(node, engine.write(node.className.classes, write));
  return applyEdit(ctx, target.kind === "padding" ? PADDING_LABEL : GAP_LABEL, ops);
}

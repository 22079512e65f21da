// Resizing one layer by a handle: the box the handle drags to, its preview in inline
// styles, and the one "Resize" that writes the new size with the sizing rules.

import { flushSync } from "react-dom";
import type { ClassEngine, StyleProps, WriteProps } from "../../document/class-engine";
import type { DesignDocument, Operation } from "../../document/model";
import type { Rect } from "../canvas/viewport";
import { handleCursor, type HandleName } from "../canvas/view/geometry";
import type { TabContext } from "../design/context";
import { applyEdit, classEngineOf } from "./apply";
import { startDrag } from "./drag";
import { editingHandlers } from "./handlers";
import { measureSnapTargets, worldBoxOf } from "./measure";
import { insetProps, moveKind, offsetsOf, type Insets } from "./move";
import { elementOf, findItem, isTextLayer, isVectorPart, layerElementOf, positionInParent, rootElementOfItem } from "./queries";
import { resizeSnap } from "./snap-step";

export const RESIZE_LABEL = "Resize";
export const RESIZE_TEXT_LABEL = "Resize text";
/** The size written for a dimension whose value is not known. */
export const UNKNOWN_SIZE = 100;

export interface ResizeKeys {
  shiftKey: boolean;
  altKey: boolean;
}

/** The box a handle drags the start box to, by (dx, dy) canvas units. */
export function resizeBox(start: Rect, handle: HandleName, dx: number, dy: number, keys: ResizeKeys): Rect {
  const factor = keys.altKey ? 2 : 1;
  let width = start.width;
  let height = start.height;
  if (handle.includes("w")) width -= dx * factor;
  if (handle.includes("e")) width += dx * factor;
  if (handle.includes("n")) height -= dy * factor;
  if (handle.includes("s")) height += dy * factor;
  width = Math.max(1, width);
  height = Math.max(1, height);
  if (keys.shiftKey && start.width > 0 && start.height > 0) {
    const r = start.width / start.height;
    const horizontal = handle === "e" || handle === "w";
    const vertical = handle === "n" || handle === "s";
    if (horizontal) height = width / r;
    else if (vertical) width = height * r;
    else if (width / r >= height) height = width / r;
    else width = height * r;
    width = Math.max(1, width);
    height = Math.max(1, height);
  }
  let x = start.x;
  let y = start.y;
  if (keys.altKey) {
    x = start.x + (start.width - width) / 2;
    y = start.y + (start.height - height) / 2;
  } else {
    if (handle.includes("w")) x = start.x + start.width - width;
    if (handle.includes("n")) y = start.y + start.height - height;
  }
  return { x, y, width, height };
}

export interface FlexParent {
  flex: boolean;
  row: boolean;
}

function flexParentOf(engine: ClassEngine, doc: DesignDocument, id: string): FlexParent {
  const where = positionInParent(doc, id);
  const parent = where ? elementOf(doc, where.parentId) : undefined;
  if (!parent) return { flex: false, row: false };
  const p = engine.read(parent.className.classes).props;
  const flex = p.display === "flex" || p.display === "inline-flex";
  return { flex, row: flex && !String(p.flexDirection ?? "row").startsWith("col") };
}

/** Fixed sizing: each changed dimension as a number; in a flex parent that also ends growing along or stretching across. */
export function fixedSizing(props: StyleProps, size: { width?: number; height?: number }, parent: FlexParent): WriteProps {
  const out: WriteProps = {};
  for (const dim of ["width", "height"] as const) {
    if (!(dim in size)) continue;
    const value = size[dim];
    out[dim] = Math.round(value ?? UNKNOWN_SIZE);
    if (!parent.flex) continue;
    const along = (dim === "width") === parent.row;
    if (along && props.flexGrow !== undefined) out.flexGrow = undefined;
    if (!along && props.alignSelf === "stretch") out.alignSelf = undefined;
  }
  return out;
}

export type TextMode = "auto-width" | "auto-height" | "fixed";

export function textModeOf(props: StyleProps): TextMode {
  const w = props.width;
  if (props.whiteSpace === "nowrap" && (w === undefined || w === "fit" || w === "auto")) return "auto-width";
  if (typeof props.height === "number") return "fixed";
  return "auto-height";
}

/** Text sizing: the fixed rule, and auto-width text that changed gets a fixed width and wraps from then on. */
export function textSizing(props: StyleProps, size: { width?: number; height?: number }, parent: FlexParent, boxWidth: number): WriteProps {
  const out = fixedSizing(props, size, parent);
  if (textModeOf(props) === "auto-width" && (size.width !== undefined || size.height !== undefined)) {
    out.width = Math.round(size.width ?? boxWidth);
    out.whiteSpace = undefined;
  }
  return out;
}

/** The sizing a double-click on a handle of a text layer switches to. */
export function textModeProps(handle: HandleName, width: number): WriteProps {
  if (handle === "n" || handle === "s") return { width: Math.round(width), height: undefined, whiteSpace: undefined };
  return { width: "fit", height: undefined, whiteSpace: "nowrap" };
}

export interface ResizeStart {
  box: Rect;
  /** An absolutely placed layer's offsets in its offset parent. */
  insets: Insets | null;
}

const changed = (a: number, b: number) => Math.round(a) !== Math.round(b);

export function resizeOps(ctx: TabContext, id: string, start: ResizeStart, end: Rect): Operation[] {
  const doc = ctx.session.store.document();
  const engine = classEngineOf(ctx);
  const size: { width?: number; height?: number } = {};
  if (changed(end.width, start.box.width)) size.width = end.width;
  if (changed(end.height, start.box.height)) size.height = end.height;
  const dx = end.x - start.box.x;
  const dy = end.y - start.box.y;
  const found = findItem(doc, id);
  if (found) {
    const { item } = found;
    const ops: Operation[] = [];
    const next = {
      ...item, x: Math.round(item.x + dx), y: Math.round(item.y + dy),
      width: Math.round(end.width), height: Math.round(end.height),
    };
    if (next.x !== item.x || next.y !== item.y || next.width !== item.width || next.height !== item.height) {
      ops.push({ op: "item", pageId: found.page.id, index: found.index, set: next });
    }
    const root = rootElementOfItem(doc, item);
    if (root && engine) {
      const props = engine.read(root.className.classes).props;
      const write: WriteProps = {};
      if (size.width !== undefined && typeof props.width === "number") write.width = Math.round(size.width);
      if (size.height !== undefined && typeof props.height === "number") write.height = Math.round(size.height);
      const classes = Object.keys(write).length > 0 ? engine.write(root.className.classes, write) : root.className.classes;
      if (classes !== root.className.classes) ops.push({ op: "patch", id: root.id, set: { className: { ...root.className, classes } } });
    }
    return ops;
  }
  const element = elementOf(doc, id);
  if (!element || !engine) return [];
  const props = engine.read(element.className.classes).props;
  const parent = flexParentOf(engine, doc, id);
  const write = isTextLayer(doc, id) ? textSizing(props, size, parent, end.width) : fixedSizing(props, size, parent);
  if (start.insets && (dx !== 0 || dy !== 0 || size.width !== undefined || size.height !== undefined)) {
    const right = end.x + end.width - (start.box.x + start.box.width);
    const bottom = end.y + end.height - (start.box.y + start.box.height);
    const moved = { left: start.insets.left + dx, top: start.insets.top + dy, right: start.insets.right - right, bottom: start.insets.bottom - bottom };
    if (changed(end.x, start.box.x) || changed(end.y, start.box.y)) Object.assign(write, insetProps(props.inset, moved));
  }
  if (Object.keys(write).length === 0) return [];
  const classes = engine.write(element.className.classes, write);
  if (classes === element.className.classes || classes.join(" ") === element.className.classes.join(" ")) return [];
  return [{ op: "patch", id, set: { className: { ...element.className, classes } } }];
}

export function commitResize(ctx: TabContext, id: string, start: ResizeStart, end: Rect): boolean {
  return applyEdit(ctx, RESIZE_LABEL, resizeOps(ctx, id, start, end));
}

/** A double-click on a handle of a selected text layer: auto height for `n` and `s`, else auto width. */
export function resizeTextMode(ctx: TabContext, id: string, handle: HandleName): boolean {
  const doc = ctx.session.store.document();
  const engine = classEngineOf(ctx);
  const element = elementOf(doc, id);
  if (!engine || !element || findItem(doc, id) || !isTextLayer(doc, id)) return false;
  const el = ctx.surface.elementFor(id);
  const width = el ? worldBoxOf(ctx, el).width : UNKNOWN_SIZE;
  const classes = engine.write(element.className.classes, textModeProps(handle, width));
  if (classes.join(" ") === element.className.classes.join(" ")) return false;
  return applyEdit(ctx, RESIZE_TEXT_LABEL, [{ op: "patch", id, set: { className: { ...element.className, classes } } }]);
}

interface Saved {
  element: HTMLElement | SVGElement;
  style: string;
}

const save = (element: HTMLElement | SVGElement): Saved => ({ element, style: element.getAttribute("style") ?? "" });
const restore = (s: Saved) => {
  if (s.style) s.element.setAttribute("style", s.style);
  else s.element.removeAttribute("style");
};

/** Drags one handle of one layer. */
export function resizeLayer(ctx: TabContext, event: PointerEvent, id: string, handle: HandleName): void {
  const doc = ctx.session.store.document();
  if (isVectorPart(doc, id)) {
    editingHandlers(ctx.ui).resizeVectorPart?.(id, handle, event);
    return;
  }
  const element = ctx.surface.elementFor(id) as HTMLElement | SVGElement | null;
  if (!element) return;
  const { ui } = ctx;
  const scale = ui.getState().viewport.scale;
  const item = findItem(doc, id) !== undefined;
  const absolute = !item && moveKind(ctx, id, element) === "absolute";
  const text = !item && isTextLayer(doc, id);
  const start: ResizeStart = { box: worldBoxOf(ctx, element), insets: absolute ? offsetsOf(element) : null };
  const targets = measureSnapTargets(ctx, [id], [element]);
  const saved = [save(element)];
  const inner = item ? (element.firstElementChild as HTMLElement | null) : null;
  if (inner) saved.push(save(inner));
  ui.setState({ dragCursor: handleCursor(handle) });
  let end = start.box;

  const undoPreview = () => {
    saved.forEach(restore);
    ui.setState({ gesture: false, guides: [], gaps: [], dragCursor: null });
  };
  const stop = startDrag(event, {
    move(e) {
      if (!element.isConnected || !layerElementOf(ctx.session.store.document(), id)) {
        stop();
        undoPreview();
        return;
      }
      const raw = resizeBox(start.box, handle, (e.clientX - event.clientX) / scale, (e.clientY - event.clientY) / scale, e);
      const snapped = resizeSnap(e, raw, handle, targets, scale);
      end = snapped.box;
      for (const el of inner ? [element, inner] : [element]) {
        el.style.width = `${end.width}px`;
        if (text && (handle === "e" || handle === "w")) el.style.whiteSpace = "normal";
        else el.style.height = `${end.height}px`;
      }
      if (item || absolute) element.style.translate = `${end.x - start.box.x}px ${end.y - start.box.y}px`;
      flushSync(() => ui.setState({ gesture: true, guides: snapped.marks.guides, gaps: snapped.marks.gaps }));
    },
    up(_e, moved) {
      undoPreview();
      if (moved && element.isConnected) commitResize(ctx, id, start, end);
    },
    cancel: undoPreview,
  });
}

export type SizeMode = "hug" | "fill" | "fixed";

/** How a dimension is sized as its classes read. */
export function sizeModeOf(props: StyleProps, dim: "width" | "height", parent: FlexParent): SizeMode {
  const v = props[dim];
  if (v === "full") return "fill";
  if (parent.flex) {
    const along = (dim === "width") === parent.row;
    if (along && typeof props.flexGrow === "number" && props.flexGrow > 0) return "fill";
    if (!along && props.alignSelf === "stretch") return "fill";
  }
  if (typeof v === "number") return "fixed";
  return "hug";
}

/** What setting a dimension to hug or fill writes. */
export function sizeModeProps(mode: "hug" | "fill", dim: "width" | "height", parent: FlexParent): WriteProps {
  if (mode === "hug") return { [dim]: "fit" };
  if (!parent.flex) return { [dim]: "full" };
  const along = (dim === "width") === parent.row;
  return along ? { flexGrow: 1, [dim]: undefined } : { alignSelf: "stretch", [dim]: undefined };
}

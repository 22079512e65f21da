// Path-edit mode of one tab: entering on a vector's shape, the press routing over
// handles, anchors, segments and the anchor marquee, double-click smoothing, deleting
// points, and writing every change back as one history entry (refitting the svg's
// viewBox when the shape is its only child). During a drag the path lives in the UI
// store's `pathEdit`, drawn by the path overlay; the document only changes on release.

import type { Sides } from "../../document/class-engine/slots";
import type { DesignDocument, ElementNode, Operation } from "../../document/model";
import { toasts } from "../../shell/kit/toasts";
import type { PathEdit } from "../canvas/ui-store";
import type { Rect } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { applyEdit, classEngineOf } from "../editing/apply";
import { startDrag } from "../editing/drag";
import { handleHit } from "../editing/handles";
import { hostPointOf } from "../editing/measure";
import { insetProps, offsetsOf, shiftInsets } from "../editing/move";
import { elementOf, isLockedForEditing, layerElementOf, type FoundItem } from "../editing/queries";
import { resizeBox } from "../editing/resize";
import { deleteOps } from "../editing/delete";
import {
  applyToPoint, changedAttrs, conjugate, invert, literalAttrs, localToHostMatrix, mapPoints, multiply, parseTransform, parseViewBox,
  pathBounds, printPath, svgMappingOf, translation, type AnchorRef, type Matrix, type Path, type Point,
} from "../geometry";
import {
  MARQUEE_ZONE, anchorAt, anchorUnder, anchorsBox, anchorsIn, deleteAnchors, existingRefs, hasRef, hitPath, insertAnchor, isSmooth,
  moveAnchors, moveHandle, sameRef, toggleSmooth, transformAnchors, type HandleSide,
} from "./path-ops";
import { refitView, printViewBox } from "./refit";
import { PATH_LIKE_TAGS, pathOfShape, shapesUnder, svgOf, writeShapeOp } from "./shape-io";

export const PATH_EDIT_LABELS = {
  convert: "Convert to path",
  movePoints: "Move points",
  moveHandle: "Move handle",
  addPoint: "Add point",
  scalePoints: "Scale points",
  toggleSmooth: "Toggle smooth point",
  deletePoints: "Delete points",
  deletePath: "Delete path",
} as const;

export const NO_SHAPE_NOTICE = "This svg has no shape to edit";

const docOf = (ctx: TabContext) => ctx.session.store.document();

/** The canvas item whose frame's root an element is. */
function itemOfRoot(doc: DesignDocument, rootId: string): FoundItem | undefined {
  for (const page of doc.pages) {
    const index = page.items.findIndex((item) => doc.components.get(item.component)?.rootId === rootId);
    if (index >= 0) return { page, index, item: page.items[index] };
  }
  return undefined;
}

function setPathEdit(ctx: TabContext, next: PathEdit | null): void {
  ctx.ui.setState({ pathEdit: next });
}

/** Edits a path of the vector a layer belongs to: the clicked shape, else the first on the chain, else the first. */
export function enterPathEdit(ctx: TabContext, id: string, chain: readonly string[] = []): boolean {
  const doc = docOf(ctx);
  const start = layerElementOf(doc, id);
  const svg = svgOf(doc, start);
  if (!svg || isLockedForEditing(doc, svg.id)) return false;
  const shapes = shapesUnder(doc, svg);
  if (shapes.length === 0) {
    toasts.info(NO_SHAPE_NOTICE);
    return true;
  }
  const shape = shapes.find((s) => s.id === id) ?? chain.map((c) => shapes.find((s) => s.id === c)).find((s) => s) ?? shapes[0];
  if (!PATH_LIKE_TAGS.has(shape.tag)) {
    const change = writeShapeOp(shape, pathOfShape(shape));
    if (!applyEdit(ctx, PATH_EDIT_LABELS.convert, [change])) return true;
  }
  const now = elementOf(docOf(ctx), shape.id);
  if (!now) return true;
  ctx.ui.setState({ pathEdit: { svgId: svg.id, pathId: shape.id, path: pathOfShape(now), selected: [] }, selection: [], tool: "select" });
  return true;
}

/** Ends path editing; the svg becomes the selection when it still exists. */
export function endPathEdit(ctx: TabContext): void {
  const edit = ctx.ui.getState().pathEdit;
  if (!edit) return;
  const alive = docOf(ctx).nodes.has(edit.svgId);
  ctx.ui.setState({ pathEdit: null, marquee: null, ...(alive ? { selection: [edit.svgId] } : {}) });
}

/** After a history change: the path read again, vanished anchors dropped; editing ends when the shape went away. */
export function reloadPathEdit(ctx: TabContext): void {
  const edit = ctx.ui.getState().pathEdit;
  if (!edit) return;
  const shape = elementOf(docOf(ctx), edit.pathId);
  if (!shape || !PATH_LIKE_TAGS.has(shape.tag)) {
    endPathEdit(ctx);
    return;
  }
  const path = pathOfShape(shape);
  setPathEdit(ctx, { ...edit, path, selected: existingRefs(path, edit.selected) });
}

/** The view refit and the svg's new size and place, when this shape is the svg's only child and it has a viewBox. */
function refitOps(ctx: TabContext, doc: DesignDocument, svg: ElementNode, shape: ElementNode, path: Path): Operation[] {
  const view = parseViewBox(literalAttrs(svg).viewBox);
  const children = svg.childIds.filter((c) => doc.nodes.get(c)?.kind === "element");
  if (!view || children.length !== 1 || children[0] !== shape.id) return [];
  const own = parseTransform(String(literalAttrs(shape).transform ?? ""));
  const bounds = pathBounds(mapPoints(path, (p) => applyToPoint(own, p)));
  const mapping = svgMappingOf(ctx, svg, "canvas");
  if (!bounds || !mapping) return [];
  const fit = refitView(view, bounds, { x: mapping[0], y: mapping[3] });
  if (!fit) return [];
  const ops: Operation[] = [];
  const attrs = literalAttrs(svg);
  const set: Record<string, string | number> = { viewBox: printViewBox(fit.viewBox) };
  const sizedByAttrs = attrs.width !== undefined || attrs.height !== undefined;
  if (sizedByAttrs) Object.assign(set, { width: fit.width, height: fit.height });
  let classes = svg.className.classes;
  const engine = classEngineOf(ctx);
  const element = ctx.surface.elementFor(svg.id);
  const found = svg.parentId === null ? itemOfRoot(doc, svg.id) : undefined;
  if (engine) {
    const write: Record<string, unknown> = sizedByAttrs ? {} : { width: fit.width, height: fit.height };
    if (!found && isPlacedAbsolutely(element)) Object.assign(write, shiftedInset(engine.read(classes).props.inset, element!, fit.dx, fit.dy));
    if (Object.keys(write).length > 0) classes = engine.write(classes, write);
  }
  ops.push({ op: "patch", id: svg.id, set: { attrs: changedAttrs(svg.attrs, { set, remove: [] }), ...(classes !== svg.className.classes ? { className: { ...svg.className, classes } } : {}) } });
  if (found) {
    const item = found.item;
    const next = { ...item, x: Math.round((item.x + fit.dx) * 100) / 100, y: Math.round((item.y + fit.dy) * 100) / 100 };
    if (item.width !== undefined) next.width = fit.width;
    if (item.height !== undefined) next.height = fit.height;
    ops.push({ op: "item", pageId: found.page.id, index: found.index, set: next });
  }
  return ops;
}

function isPlacedAbsolutely(element: Element | null): boolean {
  const win = element?.ownerDocument.defaultView;
  const position = element && win ? win.getComputedStyle(element).position : "";
  return position === "absolute" || position === "fixed";
}

/** The inset moved by (dx, dy): from the written pixel sides when they are numbers, else from the rendered offsets. */
function shiftedInset(used: Sides | undefined, element: Element, dx: number, dy: number): Record<string, unknown> {
  const sides = used ?? {};
  const numeric = (["left", "right", "top", "bottom"] as const).filter((k) => typeof sides[k] === "number");
  if (numeric.length > 0 && numeric.length === Object.keys(sides).filter((k) => sides[k as keyof Sides] !== undefined).length) {
    const inset: Record<string, number> = {};
    const by = { left: dx, right: -dx, top: dy, bottom: -dy };
    for (const k of numeric) inset[k] = Math.round(((sides[k] as number) + by[k]) * 100) / 100;
    return { inset };
  }
  const at = offsetsOf(element);
  return at ? insetProps(used, shiftInsets(at, dx, dy)) : {};
}

/** Writes the edited path back as one entry labelled `label`, with the anchor selection to keep. */
export function commitPath(ctx: TabContext, label: string, path: Path, selected: readonly AnchorRef[]): boolean {
  const edit = ctx.ui.getState().pathEdit;
  if (!edit) return false;
  const doc = docOf(ctx);
  const shape = elementOf(doc, edit.pathId);
  const svg = elementOf(doc, edit.svgId);
  if (!shape || !svg) return false;
  setPathEdit(ctx, { ...edit, path, selected: [...selected] });
  const ops = [writeShapeOp(shape, path), ...refitOps(ctx, doc, svg, shape, path)];
  return applyEdit(ctx, label, ops);
}

/** The path's local-to-host matrix now; null when the shape is not drawn or its transforms flatten it. */
function hostMatrix(ctx: TabContext, edit: PathEdit): Matrix | null {
  const m = localToHostMatrix(ctx, edit.pathId, true);
  return m && invert(m) ? m : null;
}

/** The pointer's client travel as a change of path coordinates. */
function localTravel(inverse: Matrix, from: Point, to: Point): Point {
  return { x: inverse[0] * (to.x - from.x) + inverse[2] * (to.y - from.y), y: inverse[1] * (to.x - from.x) + inverse[3] * (to.y - from.y) };
}

/** Drags from the press with a path made from the start path and the travel; Escape puts the start path back. */
function dragPath(ctx: TabContext, event: PointerEvent, inverse: Matrix, label: string, build: (travel: Point, e: PointerEvent) => Path, threshold?: number): void {
  const start = ctx.ui.getState().pathEdit!;
  const from = { x: event.clientX, y: event.clientY };
  let last = start.path;
  startDrag(event, {
    move(e) {
      last = build(localTravel(inverse, from, { x: e.clientX, y: e.clientY }), e);
      const now = ctx.ui.getState().pathEdit;
      if (now) setPathEdit(ctx, { ...now, path: last });
    },
    up(_e, moved) {
      if (moved) commitPath(ctx, label, last, ctx.ui.getState().pathEdit?.selected ?? start.selected);
    },
    cancel() {
      const now = ctx.ui.getState().pathEdit;
      if (now) setPathEdit(ctx, { ...now, path: start.path });
    },
  }, threshold);
}

function marquee(ctx: TabContext, event: PointerEvent, m: Matrix): void {
  const edit = ctx.ui.getState().pathEdit!;
  const origin = hostPointOf(ctx, event);
  const base = event.shiftKey ? edit.selected : [];
  startDrag(event, {
    move(e) {
      const p = hostPointOf(ctx, e);
      const box: Rect = { x: Math.min(origin.x, p.x), y: Math.min(origin.y, p.y), width: Math.abs(p.x - origin.x), height: Math.abs(p.y - origin.y) };
      const now = ctx.ui.getState().pathEdit;
      if (!now) return;
      const inside = anchorsIn(now.path, m, box).filter((r) => !hasRef(base, r));
      ctx.ui.setState({ marquee: box, pathEdit: { ...now, selected: [...base, ...inside] } });
    },
    up(_e, moved) {
      ctx.ui.setState({ marquee: null });
      const now = ctx.ui.getState().pathEdit;
      if (!moved && !event.shiftKey && now) setPathEdit(ctx, { ...now, selected: [] });
    },
    cancel() {
      const now = ctx.ui.getState().pathEdit;
      ctx.ui.setState({ marquee: null, ...(now ? { pathEdit: { ...now, selected: edit.selected } } : {}) });
    },
  });
}

const within = (box: Rect, p: Point, margin: number) =>
  p.x >= box.x - margin && p.x <= box.x + box.width + margin && p.y >= box.y - margin && p.y <= box.y + box.height + margin;

/** The press while a path is edited; false when it lands far from the svg and path editing should end. */
export function pathEditorPress(ctx: TabContext, event: PointerEvent): boolean {
  const edit = ctx.ui.getState().pathEdit;
  if (!edit) return false;
  const m = hostMatrix(ctx, edit);
  const inverse = m ? invert(m) : null;
  if (!m || !inverse) return true;
  const p = hostPointOf(ctx, event);
  event.preventDefault();
  const hit = hitPath(edit.path, edit.selected, m, p);
  if (hit?.kind === "handle") {
    const anchor = anchorAt(edit.path, hit.ref)!;
    const smooth = isSmooth(anchor);
    const handle = anchor[hit.side]!;
    dragPath(ctx, event, inverse, PATH_EDIT_LABELS.moveHandle, (d, e) =>
      moveHandle(edit.path, hit.ref, hit.side as HandleSide, { x: handle.x + d.x, y: handle.y + d.y }, smooth, e.altKey));
    return true;
  }
  if (hit?.kind === "anchor") {
    let selected = edit.selected;
    if (event.shiftKey) selected = hasRef(selected, hit.ref) ? selected.filter((r) => !sameRef(r, hit.ref)) : [...selected, hit.ref];
    else if (!hasRef(selected, hit.ref)) selected = [hit.ref];
    setPathEdit(ctx, { ...edit, selected });
    if (!hasRef(selected, hit.ref)) return true;
    dragPath(ctx, event, inverse, PATH_EDIT_LABELS.movePoints, (d) => moveAnchors(edit.path, selected, d.x, d.y));
    return true;
  }
  const box = edit.selected.length >= 2 ? anchorsBox(edit.path, edit.selected, m) : null;
  const handle = box && box.width > 0 && box.height > 0 ? handleHit(box, p) : null;
  if (box && handle) {
    const start = box;
    dragPath(ctx, event, inverse, PATH_EDIT_LABELS.scalePoints, (_d, e) => {
      const to = resizeBox(start, handle, e.clientX - event.clientX, e.clientY - event.clientY, { shiftKey: e.shiftKey, altKey: e.altKey });
      const change = multiply(translation(to.x, to.y), multiply([to.width / start.width, 0, 0, to.height / start.height, 0, 0], translation(-start.x, -start.y)));
      const local = conjugate(m, change);
      return local ? transformAnchors(edit.path, edit.selected, local) : edit.path;
    });
    return true;
  }
  if (hit?.kind === "segment") {
    const added = insertAnchor(edit.path, hit.ref, hit.t);
    commitPath(ctx, PATH_EDIT_LABELS.addPoint, added.path, [added.ref]);
    const now = ctx.ui.getState().pathEdit;
    if (!now) return true;
    const base = now.path;
    dragPath(ctx, event, inverse, PATH_EDIT_LABELS.movePoints, (d) => moveAnchors(base, [added.ref], d.x, d.y));
    return true;
  }
  const svgBox = ctx.surface.hostBoxOf(edit.svgId);
  if (svgBox && within(svgBox, p, MARQUEE_ZONE)) {
    marquee(ctx, event, m);
    return true;
  }
  return false;
}

/** A double-click on an anchor toggles it between smooth and corner. */
export function toggleAnchor(ctx: TabContext, event: MouseEvent): void {
  const edit = ctx.ui.getState().pathEdit;
  if (!edit) return;
  const m = hostMatrix(ctx, edit);
  const ref = m ? anchorUnder(edit.path, m, hostPointOf(ctx, event)) : null;
  if (ref) commitPath(ctx, PATH_EDIT_LABELS.toggleSmooth, toggleSmooth(edit.path, ref), edit.selected);
}

/** Removes the selected anchors; with nothing left the shape goes, or the whole svg when it was its only shape. */
export function deleteSelectedPoints(ctx: TabContext): boolean {
  const edit = ctx.ui.getState().pathEdit;
  if (!edit || edit.selected.length === 0) return false;
  const next = deleteAnchors(edit.path, edit.selected);
  if (next.length > 0) return commitPath(ctx, PATH_EDIT_LABELS.deletePoints, next, []);
  const doc = docOf(ctx);
  const svg = elementOf(doc, edit.svgId);
  const only = svg ? shapesUnder(doc, svg).length === 1 : false;
  const target = only && svg ? (svg.parentId === null ? itemOfRoot(doc, svg.id)?.item.id ?? svg.id : svg.id) : edit.pathId;
  ctx.ui.setState({ pathEdit: null, marquee: null, selection: [] });
  return applyEdit(ctx, PATH_EDIT_LABELS.deletePath, deleteOps(doc, [target]));
}

/** Keys while a path is edited: Enter ends it, Delete and Backspace remove the selected anchors. */
export function pathKey(ctx: TabContext, event: KeyboardEvent): boolean {
  if (!ctx.ui.getState().pathEdit || event.type !== "keydown") return false;
  if (event.key === "Enter") {
    endPathEdit(ctx);
    return true;
  }
  if (event.key === "Delete" || event.key === "Backspace") return deleteSelectedPoints(ctx);
  return false;
}

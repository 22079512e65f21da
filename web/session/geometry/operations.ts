// The shape operations on the selection: union, subtract, intersect, exclude and flatten combine layers into
// one vector in place of the back-most; outline stroke turns strokes into filled outlines.
import { parse as parseColour } from "culori";
import type { DesignDocument, ElementNode, Literal, NodeId, Operation } from "../../document/model";
import { selectLayers } from "../canvas/ui-store";
import { hostRectToWorld } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { designServices } from "../design/services";
import { applyEdit, classEngineOf } from "../editing/apply";
import { deleteOps } from "../editing/delete";
import { documentIds } from "../editing/duplicate";
import { findItem, inDocumentOrder, isSvgOrInside, itemOfComponent, layerElementOf, topLevelOf } from "../editing/queries";
import { booleanPaths, outlineStroke, type FillRule, type StrokeParams } from "./boolean";
import { COMBINE_LABELS, OUTLINE_STROKE_LABEL, type CombineOperation } from "./labels";
import { localToSvgMatrix, svgChainOf, svgMappingOf } from "./mapping";
import { applyToPoint, multiply } from "./matrix";
import { mapPoints, parsePath, printPath } from "./path";
import { replaceByVector, type Paint } from "./place";
import { PRESENTATION_DEFAULTS, PRESENTATION_NAMES, numericValue, resolvedPresentation } from "./presentation";
import { GEOMETRY_ATTRS, SHAPE_TAGS, changedAttrs, literalAttrs, shapeToPathData } from "./shapes";

export { COMBINE_LABELS, OUTLINE_STROKE_LABEL, type CombineOperation };

export const SELECT_ONE_TO_FLATTEN = "Select a layer to flatten";
export const SELECT_TWO_OR_MORE = "Select two layers or more";
export const RESULT_IS_EMPTY = "The result is empty";
export const SELECT_STROKED_SHAPE = "Select a shape with a stroke";

/** What a layer that is not a vector is filled with when it has no background of its own. */
export const STROKE_PAINT: Paint = { fill: "none", stroke: "currentColor", strokeWidth: 2, strokeLinecap: "round", strokeLinejoin: "round" };

/** Definitions are never drawn where they are written. */
const NOT_DRAWN = new Set(["defs", "clipPath", "mask", "pattern", "marker", "symbol", "linearGradient", "radialGradient", "filter"]);
const OUTLINE_SKIPS = new Set(["defs", "clipPath", "mask", "pattern", "marker", "symbol"]);
const STROKE_ATTRS = ["strokeWidth", "strokeLinecap", "strokeLinejoin", "strokeMiterlimit", "strokeDasharray", "strokeDashoffset", "strokeOpacity"];

export interface Operand {
  /** The `svg` for a vector, else the element itself. */
  id: NodeId;
  /** The layer to replace or delete: the frame when the element is a frame's root. */
  layer: string;
  element: Element | null;
  /** Canvas coordinates. */
  d: string;
  fillRule: FillRule;
  paint: Paint;
}

/** The shapes drawn inside an element, in document order, skipping what `skip` names. */
function shapesUnder(doc: DesignDocument, id: NodeId, skip: ReadonlySet<string>): ElementNode[] {
  const out: ElementNode[] = [];
  const visit = (nid: NodeId) => {
    const node = doc.nodes.get(nid);
    if (!node) return;
    if (node.kind === "element") {
      if (skip.has(node.tag)) return;
      if (SHAPE_TAGS.has(node.tag)) out.push(node);
    }
    if ("childIds" in node) node.childIds.forEach(visit);
  };
  visit(id);
  return out;
}

/** currentColor paints with the colour the element computes, so the new vector keeps its look. */
function concretePaint(paint: Paint, element: Element | null): Paint {
  if (!element) return paint;
  const colour = element.ownerDocument.defaultView?.getComputedStyle(element).color;
  if (!colour) return paint;
  const out: Paint = { ...paint };
  for (const key of ["fill", "stroke"]) if (out[key] === "currentColor") out[key] = colour;
  return out;
}

function resolvedPaint(doc: DesignDocument, id: NodeId): Paint {
  const paint: Paint = {};
  for (const name of PRESENTATION_NAMES) {
    if (name === "opacity") continue;
    const r = resolvedPresentation(doc, id, name);
    if (r.set) paint[name] = r.value;
  }
  return paint;
}

function vectorOperand(ctx: TabContext, doc: DesignDocument, svg: ElementNode): Operand | null {
  const mapping = svgMappingOf(ctx, svg, "canvas");
  const shapes = shapesUnder(doc, svg.id, NOT_DRAWN);
  if (!mapping || shapes.length === 0) return null;
  const parts: string[] = [];
  for (const shape of shapes) {
    const d = shapeToPathData(shape.tag, literalAttrs(shape));
    const local = localToSvgMatrix(doc, shape.id, true);
    if (d === null || !local) continue;
    const m = multiply(mapping, local);
    parts.push(printPath(mapPoints(parsePath(d), (p) => applyToPoint(m, p)), 3));
  }
  const first = shapes[0];
  const rule = resolvedPresentation(doc, first.id, "fillRule").value === "evenodd" ? "evenodd" : "nonzero";
  const root = svg.parentId === null ? itemOfComponent(doc, svg.component) : undefined;
  return {
    id: svg.id, layer: root ? root.item.id : svg.id, element: ctx.surface.elementFor(svg.id), d: parts.filter(Boolean).join(" "),
    fillRule: rule, paint: concretePaint(resolvedPaint(doc, first.id), ctx.surface.elementFor(first.id)),
  };
}

const isVisibleColour = (text: string) => {
  const c = text && text !== "none" ? parseColour(text) : undefined;
  return !!c && (c.alpha === undefined || c.alpha > 0);
};

function boxOperand(ctx: TabContext, doc: DesignDocument, element: ElementNode, layer: string): Operand | null {
  const el = ctx.surface.elementFor(element.id);
  if (!el) return null;
  const box = hostRectToWorld(ctx.ui.getState().viewport, ctx.surface.hostBox(el));
  const style = el.ownerDocument.defaultView!.getComputedStyle(el);
  const radiusText = style.borderTopLeftRadius.split(" ")[0] ?? "0";
  // Browsers give a full rounding as a huge length (or "infinity"): no corner rounds past half the smaller side.
  const radius = /infinity/i.test(radiusText) ? Math.max(box.width, box.height) : parseFloat(radiusText) || 0;
  const r = Math.min(radius, box.width / 2, box.height / 2);
  const d = shapeToPathData("rect", { x: box.x, y: box.y, width: box.width, height: box.height, rx: r, ry: r });
  if (d === null) return null;
  const background = style.backgroundColor;
  const paint = isVisibleColour(background) ? { fill: background } : { ...STROKE_PAINT };
  return { id: element.id, layer, element: el, d, fillRule: "nonzero", paint };
}

/** The operands of the selection, once each, back to front. */
export function selectionOperands(ctx: TabContext): Operand[] {
  const doc = ctx.session.store.document();
  const byId = new Map<NodeId, Operand>();
  for (const id of topLevelOf(doc, ctx.ui.getState().selection)) {
    const element = layerElementOf(doc, id);
    if (!element) continue;
    const layer = findItem(doc, id) ? id : element.parentId === null ? itemOfComponent(doc, element.component)?.item.id ?? id : id;
    const chain = isSvgOrInside(doc, element.id) ? svgChainOf(doc, element.id) : null;
    const key = chain ? chain.svg.id : element.id;
    if (byId.has(key)) continue;
    const operand = chain ? vectorOperand(ctx, doc, chain.svg) : boxOperand(ctx, doc, element, layer);
    if (operand) byId.set(key, operand);
  }
  return inDocumentOrder(doc, [...byId.keys()]).map((id) => byId.get(id)!);
}

const notice = (text: string) => designServices().notices.info(text);

/** Combines the selected layers into one vector in place of the back-most; false when nothing was recorded. */
export function combineSelection(ctx: TabContext, operation: CombineOperation): boolean {
  const engine = classEngineOf(ctx);
  if (!engine) return false;
  const operands = selectionOperands(ctx);
  if (operation === "flatten" ? operands.length < 1 : operands.length < 2) {
    notice(operation === "flatten" ? SELECT_ONE_TO_FLATTEN : SELECT_TWO_OR_MORE);
    return false;
  }
  const d = operation === "flatten" ? operands.map((o) => o.d).join(" ") : booleanPaths(operation, operands);
  const path = parsePath(d);
  if (path.length === 0) {
    notice(RESULT_IS_EMPTY);
    return false;
  }
  const doc = ctx.session.store.document();
  const [first, ...rest] = operands;
  const label = COMBINE_LABELS[operation];
  const placed = replaceByVector(ctx, engine, doc, first.layer, { path, paint: first.paint, name: label });
  if (!placed) return false;
  const ops: Operation[] = [...placed.ops, ...deleteOps(doc, rest.map((o) => o.layer))];
  if (!applyEdit(ctx, label, ops)) return false;
  selectLayers(ctx.ui, [placed.id]);
  return true;
}

/** "4, 2" or "4 2" as lengths; "none" and unreadable text as no dashes. */
export function parseDashes(value: Literal): number[] {
  if (typeof value === "number") return [value];
  if (value === "none" || typeof value !== "string") return [];
  const parts = value.trim().split(/[\s,]+/).filter(Boolean).map(Number);
  return parts.every(Number.isFinite) ? parts : [];
}

export function strokeOf(doc: DesignDocument, id: NodeId): StrokeParams {
  const value = (name: Parameters<typeof resolvedPresentation>[2]) => resolvedPresentation(doc, id, name).value;
  const pick = <T extends string>(v: Literal, allowed: readonly T[], fallback: T): T => (allowed.includes(v as T) ? (v as T) : fallback);
  return {
    width: numericValue(value("strokeWidth"), 1),
    cap: pick(value("strokeLinecap"), ["butt", "round", "square"] as const, "butt"),
    join: pick(value("strokeLinejoin"), ["miter", "round", "bevel"] as const, "miter"),
    miterLimit: numericValue(value("strokeMiterlimit"), PRESENTATION_DEFAULTS.strokeMiterlimit),
    dash: parseDashes(value("strokeDasharray")),
    dashOffset: numericValue(value("strokeDashoffset"), 0),
  };
}

const attrOf = (name: string, value: Literal) => ({ name, value: { kind: "literal" as const, value } });

/** Turns the strokes of the selected shapes into filled outlines; false when nothing was recorded. */
export function outlineStrokeOfSelection(ctx: TabContext): boolean {
  const doc = ctx.session.store.document();
  const shapes: ElementNode[] = [];
  const seen = new Set<NodeId>();
  for (const id of topLevelOf(doc, ctx.ui.getState().selection)) {
    const element = layerElementOf(doc, id);
    if (!element) continue;
    for (const shape of shapesUnder(doc, element.id, OUTLINE_SKIPS)) {
      if (seen.has(shape.id) || resolvedPresentation(doc, shape.id, "stroke").value === "none") continue;
      seen.add(shape.id);
      shapes.push(shape);
    }
  }
  if (shapes.length === 0) {
    notice(SELECT_STROKED_SHAPE);
    return false;
  }
  const ops: Operation[] = [];
  const results: NodeId[] = [];
  const ids = documentIds(doc);
  // Outlines already inserted per parent, by their source's index, so later indexes account for them.
  const inserted = new Map<NodeId, number[]>();
  for (const shape of shapes) {
    const attrs = literalAttrs(shape);
    const data = shapeToPathData(shape.tag, attrs);
    const outline = data === null ? null : outlineStroke(data, strokeOf(doc, shape.id));
    if (!outline) continue;
    const stroke = resolvedPresentation(doc, shape.id, "stroke").value;
    const strokeOpacity = resolvedPresentation(doc, shape.id, "strokeOpacity");
    const paint: Paint = { fill: stroke, fillRule: "nonzero", stroke: "none" };
    if (strokeOpacity.set) paint.fillOpacity = strokeOpacity.value;
    // A line encloses nothing, so whatever its fill says it draws none.
    const filled = shape.tag !== "line" && resolvedPresentation(doc, shape.id, "fill").value !== "none";
    const parent = shape.parentId === null ? undefined : doc.nodes.get(shape.parentId);
    const index = parent && "childIds" in parent ? parent.childIds.indexOf(shape.id) : -1;
    if (!filled || !parent || index < 0) {
      const remove = [...STROKE_ATTRS, ...GEOMETRY_ATTRS, "d", ...(paint.fillOpacity === undefined ? ["fillOpacity"] : [])];
      const next = changedAttrs(shape.attrs, { set: { d: outline, ...paint } as Record<string, string | number>, remove });
      ops.push({ op: "patch", id: shape.id, set: { tag: "path", attrs: next } });
      results.push(shape.id);
      continue;
    }
    ops.push({ op: "patch", id: shape.id, set: { attrs: changedAttrs(shape.attrs, { set: { stroke: "none" }, remove: STROKE_ATTRS }) } });
    const kept = ["transform", "opacity", "clipPath", "mask"].filter((n) => attrs[n] !== undefined).map((n) => attrOf(n, attrs[n]));
    const id = ids.next();
    const before = inserted.get(parent.id) ?? [];
    const at = index + 1 + before.filter((i) => i < index).length;
    inserted.set(parent.id, [...before, index]);
    const node: ElementNode = {
      id, parentId: parent.id, component: shape.component, kind: "element", tag: "path", className: { classes: [], parts: [] },
      attrs: [attrOf("d", outline), ...Object.entries(paint).map(([n, v]) => attrOf(n, v)), ...kept], childIds: [],
    };
    ops.push({ op: "insert", component: shape.component, parentId: parent.id, index: at, nodes: [node] });
    results.push(id);
  }
  if (ops.length === 0 || !applyEdit(ctx, OUTLINE_STROKE_LABEL, ops)) return false;
  selectLayers(ctx.ui, results);
  return true;
}

// Grouping and ungrouping the selected layers: group, frame selection and wrap in auto
// layout put the selection into a new container; ungroup moves a container's children
// out and removes it.

import type { DesignDocument, ElementNode, NodeId, Operation } from "../../document/model";
import { applyOps } from "../../document/ops";
import { selectLayers } from "../canvas/ui-store";
import { hostRectToWorld, unionRect, type Rect } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { applyEdit } from "../editing/apply";
import { documentIds } from "../editing/duplicate";
import { elementOf, inDocumentOrder, isSvgOrInside, isVectorPart, layerElementOf, positionInParent, topLevelOf } from "../editing/queries";
import { pushDownGroup } from "../geometry";

export const GROUP_LABEL = "Group";
export const FRAME_SELECTION_LABEL = "Frame selection";
export const ADD_AUTO_LAYOUT_LABEL = "Add auto layout";
export const WRAP_LABEL = "Wrap in auto layout";
export const UNGROUP_LABEL = "Ungroup";

const GROUP_CLASSES = ["flex"];
const FRAME_CLASSES = ["relative"];
const AUTO_LAYOUT_CLASSES = ["flex", "gap-4"];

const docOf = (ctx: TabContext) => ctx.session.store.document();
const selected = (ctx: TabContext) => topLevelOf(docOf(ctx), ctx.ui.getState().selection);

export interface Wrapped {
  ops: Operation[];
  container: NodeId;
}

/**
 * Puts the layers, which must share one parent, into a new container at the smallest of
 * their places: a bare `g` in or under an `svg`, else a `div` with the classes.
 */
export function wrapOps(doc: DesignDocument, ids: readonly string[], classes: readonly string[]): Wrapped | null {
  const layers = inDocumentOrder(doc, topLevelOf(doc, ids));
  if (layers.length === 0) return null;
  const places = layers.map((id) => positionInParent(doc, id));
  if (places.some((p) => p === undefined)) return null;
  const parentId = places[0]!.parentId;
  if (places.some((p) => p!.parentId !== parentId)) return null;
  const parent = doc.nodes.get(parentId)!;
  const svg = isSvgOrInside(doc, parentId);
  const container = documentIds(doc).next();
  const node: ElementNode = {
    id: container, parentId, component: parent.component, kind: "element", tag: svg ? "g" : "div",
    className: { classes: svg ? [] : [...classes], parts: [] }, attrs: [], childIds: [],
  };
  const index = Math.min(...places.map((p) => p!.index));
  const ops: Operation[] = [{ op: "insert", component: parent.component, parentId, index, nodes: [node] }];
  layers.forEach((id, i) => ops.push({ op: "move", id, parentId: container, index: i }));
  return { ops, container };
}

function wrapSelection(ctx: TabContext, label: string, classes: readonly string[]): boolean {
  const made = wrapOps(docOf(ctx), ctx.ui.getState().selection, classes);
  if (!made || !applyEdit(ctx, label, made.ops)) return false;
  selectLayers(ctx.ui, [made.container]);
  return true;
}

export const groupSelection = (ctx: TabContext) => wrapSelection(ctx, GROUP_LABEL, GROUP_CLASSES);
export const frameSelection = (ctx: TabContext) => wrapSelection(ctx, FRAME_SELECTION_LABEL, FRAME_CLASSES);

/** Row when the layers spread further across than down, measured against the largest of them; else column. */
export function wrapDirection(boxes: readonly Rect[]): "flex-row" | "flex-col" {
  const union = unionRect(boxes);
  if (!union) return "flex-col";
  const widest = Math.max(...boxes.map((b) => b.width));
  const tallest = Math.max(...boxes.map((b) => b.height));
  return union.width - widest > union.height - tallest ? "flex-row" : "flex-col";
}

/** A layer's box in canvas units, or none while it is not rendered. */
export function worldBoxOfLayer(ctx: TabContext, id: string): Rect | null {
  const box = ctx.surface.hostBoxOf(id);
  return box ? hostRectToWorld(ctx.ui.getState().viewport, box) : null;
}

/**
 * One layer with children gets auto layout itself (unless it has it); any other selection
 * is wrapped in a new auto-layout container running the way the layers lie.
 */
export function wrapInAutoLayout(ctx: TabContext): boolean {
  const doc = docOf(ctx);
  const layers = selected(ctx);
  if (layers.length === 0) return false;
  const only = layers.length === 1 ? layerElementOf(doc, layers[0]) : undefined;
  if (only && only.childIds.length > 0) {
    const own = only.className.classes;
    if (own.includes("flex")) return false;
    const classes = [...own, ...["flex", "gap-4", "flex-col"].filter((c) => !own.includes(c))];
    return applyEdit(ctx, ADD_AUTO_LAYOUT_LABEL, [{ op: "patch", id: only.id, set: { className: { ...only.className, classes } } }]);
  }
  const boxes = layers.map((id) => worldBoxOfLayer(ctx, id)).filter((b): b is Rect => b !== null);
  return wrapSelection(ctx, WRAP_LABEL, [...AUTO_LAYOUT_CLASSES, wrapDirection(boxes)]);
}

export interface Ungrouped {
  ops: Operation[];
  children: NodeId[];
}

/**
 * Each container's children move into its parent right after it and the container goes.
 * A vector part other than `g` stays; a `g` first hands its transform and presentation
 * down to its children. A container without children is left alone, as there is nothing
 * to take out of it.
 */
export function ungroupOps(doc: DesignDocument, ids: readonly string[]): Ungrouped {
  const ops: Operation[] = [];
  const children: NodeId[] = [];
  let now = doc;
  for (const id of topLevelOf(doc, ids)) {
    const element = elementOf(now, id);
    const where = positionInParent(now, id);
    if (!element || !where || element.childIds.length === 0) continue;
    if (isVectorPart(now, id) && element.tag !== "g") continue;
    const step: Operation[] = element.tag === "g" ? pushDownGroup(now, id) : [];
    element.childIds.forEach((child, i) => step.push({ op: "move", id: child, parentId: where.parentId, index: where.index + 1 + i }));
    step.push({ op: "remove", id });
    children.push(...element.childIds);
    ops.push(...step);
    now = applyOps(now, step).doc;
  }
  return { ops, children };
}

export function ungroupSelection(ctx: TabContext): boolean {
  const made = ungroupOps(docOf(ctx), ctx.ui.getState().selection);
  if (!applyEdit(ctx, UNGROUP_LABEL, made.ops)) return false;
  selectLayers(ctx.ui, made.children);
  return true;
}

// The structure actions on the selected layers that the keys and menus run: delete,
// show or hide, lock, flip, opacity, stacking order, nudge, archive, making or detaching
// components and resetting overrides. Each builds its operations from the current document and
// records them as one history entry.

import { diffOps } from "../../document/diff";
import { detachInstance, makeComponent } from "../../document/edits";
import type { Attr, DesignDocument, ElementNode, Operation } from "../../document/model";
import { applyOps } from "../../document/ops";
import { archiveItems } from "../../document/pages";
import { selectLayers } from "../canvas/ui-store";
import type { TabContext } from "../design/context";
import { applyEdit, classEngineOf, stylePatch, tryEdit } from "../editing/apply";
import { deleteOps } from "../editing/delete";
import { moveKind } from "../editing/move";
import { moveRequestOps } from "./align";
import {
  findItem, isLockedForEditing, itemOfComponent, layerElementOf, nextFreeComponentName, positionInParent,
  selectableParent, topLevelOf, isVectorPart,
} from "../editing/queries";
import { editingHandlers } from "../editing/handlers";

export const DELETE_LABEL = "Delete";
export { deleteOps };
export const VISIBILITY_LABEL = "Show or hide";
export const LOCK_LABEL = "Lock or unlock";
export const FLIP_LABELS = { x: "Flip horizontal", y: "Flip vertical" } as const;
export const OPACITY_LABEL = "Change opacity";
export const ORDER_LABEL = "Change layer order";
export const NUDGE_LABEL = "Nudge";
export const ARCHIVE_LABEL = "Move to Archive";
export const CREATE_COMPONENT_LABEL = "Create component";
export const DETACH_LABEL = "Detach instance";
export const RESET_OVERRIDES_LABEL = "Reset overrides";

const HIDDEN_CLASS = "hidden";
const LOCK_ATTR = "data-locked";
const FLIP_CLASSES = { x: "-scale-x-100", y: "-scale-y-100" } as const;

const docOf = (ctx: TabContext) => ctx.session.store.document();
const selected = (ctx: TabContext) => topLevelOf(docOf(ctx), ctx.ui.getState().selection);

/** Deletes the selection; the first layer's selectable parent is selected after, unless it is a frame or was selected. */
export function deleteSelection(ctx: TabContext): boolean {
  const doc = docOf(ctx);
  const selection = ctx.ui.getState().selection;
  if (selection.length === 0) return false;
  const parent = selectableParent(doc, selection[0]);
  const keep = parent !== undefined && !selection.includes(parent) && !findItem(doc, parent);
  if (!applyEdit(ctx, DELETE_LABEL, deleteOps(doc, selection))) return false;
  selectLayers(ctx.ui, keep ? [parent] : []);
  return true;
}

/** The layer elements of the ids, once each. */
function layerElements(doc: DesignDocument, ids: readonly string[]): ElementNode[] {
  const out = new Map<string, ElementNode>();
  for (const id of ids) {
    const el = layerElementOf(doc, id);
    if (el) out.set(el.id, el);
  }
  return [...out.values()];
}

/** All or none: when one of them lacks the class, all get it; otherwise all lose it. */
export function toggleClassOps(doc: DesignDocument, ids: readonly string[], name: string): Operation[] {
  const elements = layerElements(doc, ids);
  const add = elements.some((el) => !el.className.classes.includes(name));
  return elements.flatMap((el): Operation[] => {
    const has = el.className.classes.includes(name);
    if (has === add) return [];
    const classes = add ? [...el.className.classes, name] : el.className.classes.filter((c) => c !== name);
    return [{ op: "patch", id: el.id, set: { className: { ...el.className, classes } } }];
  });
}

/** The lock attribute, all or none like the classes. */
export function toggleLockOps(doc: DesignDocument, ids: readonly string[]): Operation[] {
  const elements = layerElements(doc, ids);
  const locked = (el: ElementNode) => el.attrs.some((a) => a.name === LOCK_ATTR);
  const add = elements.some((el) => !locked(el));
  const lock: Attr = { name: LOCK_ATTR, value: { kind: "literal", value: "true" } };
  return elements.flatMap((el): Operation[] => {
    if (locked(el) === add) return [];
    const attrs = add ? [...el.attrs, lock] : el.attrs.filter((a) => a.name !== LOCK_ATTR);
    return [{ op: "patch", id: el.id, set: { attrs } }];
  });
}

export function toggleVisibility(ctx: TabContext): boolean {
  return applyEdit(ctx, VISIBILITY_LABEL, toggleClassOps(docOf(ctx), selected(ctx), HIDDEN_CLASS));
}

export function toggleLock(ctx: TabContext): boolean {
  return applyEdit(ctx, LOCK_LABEL, toggleLockOps(docOf(ctx), selected(ctx)));
}

export function flipSelection(ctx: TabContext, axis: "x" | "y"): boolean {
  return applyEdit(ctx, FLIP_LABELS[axis], toggleClassOps(docOf(ctx), selected(ctx), FLIP_CLASSES[axis]));
}

/** A digit key's opacity: 0 is full, any other digit tenths. */
export const opacityOfDigit = (digit: number): number => (digit === 0 ? 1 : digit / 10);

/** Writes the digit's opacity to every selected layer through the class engine. */
export function setOpacity(ctx: TabContext, digit: number): boolean {
  const engine = classEngineOf(ctx);
  if (!engine) return false;
  const doc = docOf(ctx);
  const opacity = opacityOfDigit(digit);
  const ops = layerElements(doc, selected(ctx)).flatMap((el) => stylePatch(engine, doc, el.id, { opacity }) ?? []);
  return applyEdit(ctx, OPACITY_LABEL, ops);
}

export type StackDirection = "forward" | "front" | "backward" | "back";

/** The list a layer is ordered in: its page's items or its parent's children. */
function orderList(doc: DesignDocument, id: string): { key: string; ids: string[]; item: boolean } | undefined {
  const found = findItem(doc, id);
  if (found) return { key: `page:${found.page.id}`, ids: found.page.items.map((it) => it.id), item: true };
  const where = positionInParent(doc, id);
  const parent = where ? doc.nodes.get(where.parentId) : undefined;
  return parent && "childIds" in parent ? { key: parent.id, ids: [...parent.childIds], item: false } : undefined;
}

/** The moves of the stacking order, done one layer after another so that the selected layers keep their order. */
export function stackOps(doc: DesignDocument, ids: readonly string[], direction: StackDirection): Operation[] {
  const layers = topLevelOf(doc, ids);
  const chosen = new Set(layers);
  const lists = new Map<string, string[]>();
  const listOf = (id: string) => {
    const own = orderList(doc, id);
    if (!own) return undefined;
    if (!lists.has(own.key)) lists.set(own.key, own.ids);
    return { ...own, ids: lists.get(own.key)! };
  };
  const entries = layers.map((id) => ({ id, list: listOf(id) })).filter((e) => e.list !== undefined);
  const descending = direction === "forward" || direction === "back";
  entries.sort((a, b) => {
    const ia = a.list!.ids.indexOf(a.id);
    const ib = b.list!.ids.indexOf(b.id);
    return descending ? ib - ia : ia - ib;
  });
  const ops: Operation[] = [];
  for (const { id, list } of entries) {
    const order = list!.ids;
    const index = order.indexOf(id);
    const last = order.length - 1;
    const target = direction === "forward" ? Math.min(index + 1, last) : direction === "front" ? last : direction === "backward" ? Math.max(index - 1, 0) : 0;
    if (target === index) continue;
    if ((direction === "forward" || direction === "backward") && chosen.has(order[target])) continue;
    order.splice(index, 1);
    order.splice(target, 0, id);
    if (list!.item) {
      const found = findItem(doc, id)!;
      ops.push({ op: "item", pageId: found.page.id, index, set: null }, { op: "item", pageId: found.page.id, index: target, set: found.item });
    } else {
      ops.push({ op: "move", id, parentId: doc.nodes.get(id)!.parentId!, index: target });
    }
  }
  return ops;
}

export function stackSelection(ctx: TabContext, direction: StackDirection): boolean {
  return applyEdit(ctx, ORDER_LABEL, stackOps(docOf(ctx), ctx.ui.getState().selection, direction));
}

/**
 * Moves the selection by canvas units: frames by their place, absolutely placed layers by their
 * insets; one layer placed by its parent's layout steps one place in its parent instead.
 */
export function nudgeSelection(ctx: TabContext, dx: number, dy: number): boolean {
  const doc = docOf(ctx);
  const ids = selected(ctx).filter((id) => !isLockedForEditing(doc, id));
  const nudgeParts = editingHandlers(ctx.ui).nudgeVectorParts;
  if (nudgeParts && ids.length > 0 && ids.every((id) => isVectorPart(doc, id))) return nudgeParts(ids, dx, dy);
  const ops: Operation[] = [];
  for (const id of ids) {
    const kind = moveKind(ctx, id, ctx.surface.elementFor(id));
    if (kind !== "flow") ops.push(...moveRequestOps(ctx, [{ id, dx, dy }]));
    else if (ids.length === 1) {
      const where = positionInParent(doc, id);
      const parent = where ? doc.nodes.get(where.parentId) : undefined;
      const to = where ? where.index + Math.sign(dx + dy) : -1;
      if (where && parent && "childIds" in parent && to >= 0 && to < parent.childIds.length && to !== where.index) {
        ops.push({ op: "move", id, parentId: where.parentId, index: to });
      }
    }
  }
  return applyEdit(ctx, NUDGE_LABEL, ops);
}

/** The frames among the selection, and the first frame showing each selected inner layer, go to the Archive page. */
export function moveToArchive(ctx: TabContext): boolean {
  const doc = docOf(ctx);
  const ids = new Set<string>();
  for (const id of ctx.ui.getState().selection) {
    if (findItem(doc, id)) ids.add(id);
    else {
      const component = doc.nodes.get(id)?.component;
      const shown = component ? itemOfComponent(doc, component) : undefined;
      if (shown) ids.add(shown.item.id);
    }
  }
  if (ids.size === 0) return false;
  if (!applyEdit(ctx, ARCHIVE_LABEL, diffOps(doc, archiveItems(doc, ids)))) return false;
  selectLayers(ctx.ui, []);
  return true;
}

/** The first selected layer becomes a component under the next free name from "Component"; while overrides are edited, their handler makes it. */
export function createComponent(ctx: TabContext): boolean {
  if (ctx.overrides) return ctx.overrides.createComponent(selected(ctx));
  const first = ctx.ui.getState().selection[0];
  if (first === undefined) return false;
  const doc = docOf(ctx);
  const id = layerElementOf(doc, first)?.id ?? first;
  return tryEdit(ctx, CREATE_COMPONENT_LABEL, () => makeComponent(doc, id, nextFreeComponentName(doc, "Component")));
}

/** Each selected instance is replaced by a copy of its component's tree, one after another. */
export function detachSelection(ctx: TabContext): boolean {
  if (ctx.overrides) return ctx.overrides.detach(selected(ctx));
  const doc = docOf(ctx);
  const instances = ctx.ui.getState().selection.filter((id) => doc.nodes.get(id)?.kind === "instance");
  if (instances.length === 0) return false;
  return tryEdit(ctx, DETACH_LABEL, () => {
    const ops: Operation[] = [];
    let now = doc;
    for (const id of instances) {
      const step = detachInstance(now, id);
      ops.push(...step);
      now = applyOps(now, step).doc;
    }
    return ops;
  });
}

/** The literal props of the selected instances go, so that they fall back to their component's defaults. */
export function resetOverridesOps(doc: DesignDocument, ids: readonly string[]): Operation[] {
  return ids.flatMap((id): Operation[] => {
    const node = doc.nodes.get(id);
    if (node?.kind !== "instance") return [];
    const props = node.props.filter((p) => p.value.kind !== "literal");
    return props.length === node.props.length ? [] : [{ op: "patch", id, set: { props } }];
  });
}

export function resetOverrides(ctx: TabContext): boolean {
  return applyEdit(ctx, RESET_OVERRIDES_LABEL, resetOverridesOps(docOf(ctx), ctx.ui.getState().selection));
}

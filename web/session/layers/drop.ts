// Where a dragged row of the layer tree may land, as the operations that put it there.

import type { DesignDocument, Operation } from "../../document/model";
import { hasChildren } from "../../document/model";
import { canHoldChildren, findItem, isDescendantOf, rootElementOfItem } from "../editing/queries";

export type DropPosition = "before" | "after" | "inside";

export const REORDER_LABEL = "Reorder";

/** The layer that receives layers dropped inside a row: a frame's root element, or the layer itself. */
function containerOf(doc: DesignDocument, target: string): string | undefined {
  const found = findItem(doc, target);
  if (found) {
    const root = rootElementOfItem(doc, found.item);
    return root && canHoldChildren(doc, root.id) ? root.id : undefined;
  }
  return canHoldChildren(doc, target) ? target : undefined;
}

/** The operations of dropping `dragged` at `position` of `target`; empty when that drop is not allowed. */
export function dropOps(doc: DesignDocument, dragged: string, target: string, position: DropPosition): Operation[] {
  if (dragged === target) return [];
  const frame = findItem(doc, dragged);
  if (frame) {
    if (position === "inside") return [];
    const other = findItem(doc, target);
    if (!other || other.page.id !== frame.page.id) return [];
    const rest = frame.page.items.filter((it) => it.id !== dragged);
    const index = rest.findIndex((it) => it.id === target) + (position === "after" ? 1 : 0);
    return [
      { op: "item", pageId: frame.page.id, index: frame.index, set: null },
      { op: "item", pageId: frame.page.id, index, set: frame.item },
    ];
  }
  const node = doc.nodes.get(dragged);
  if (!node || node.parentId === null) return [];
  if (target !== dragged && isDescendantOf(doc, target, dragged)) return [];
  if (position === "inside") {
    const container = containerOf(doc, target);
    const holder = container ? doc.nodes.get(container) : undefined;
    if (!holder || !hasChildren(holder) || holder.id === dragged || isDescendantOf(doc, holder.id, dragged)) return [];
    const index = holder.childIds.filter((c) => c !== dragged).length;
    return [{ op: "move", id: dragged, parentId: holder.id, index }];
  }
  if (findItem(doc, target)) return [];
  const targetNode = doc.nodes.get(target);
  const parent = targetNode?.parentId != null ? doc.nodes.get(targetNode.parentId) : undefined;
  if (!parent || !hasChildren(parent)) return [];
  const index = parent.childIds.filter((c) => c !== dragged).indexOf(target) + (position === "after" ? 1 : 0);
  return [{ op: "move", id: dragged, parentId: parent.id, index }];
}

/** Whether the drop leaves everything where it is, so that it needs no history entry. */
export function dropChangesNothing(doc: DesignDocument, ops: readonly Operation[]): boolean {
  if (ops.length === 2 && ops[0].op === "item" && ops[1].op === "item") return ops[0].index === ops[1].index;
  if (ops.length === 1 && ops[0].op === "move") {
    const { id, parentId, index } = ops[0];
    const node = doc.nodes.get(id);
    const parent = doc.nodes.get(parentId);
    return node?.parentId === parentId && !!parent && hasChildren(parent) && parent.childIds.indexOf(id) === index;
  }
  return ops.length === 0;
}

// Duplicating layers: a frame becomes a new item showing a copy of its component under
// the next free name; any other layer gets a copy with fresh ids right after itself.
// Moving with Option and the Duplicate action both build their batch here.

import { createIdSource, type IdSource } from "../../document/ids";
import type { Component, DesignDocument, Item, Node, NodeId, Operation, OrderEntry } from "../../document/model";
import { hasChildren } from "../../document/model";
import { subtreeNodes } from "../../document/walk";
import { findItem, inDocumentOrder, nextFreeComponentName, positionInParent } from "./queries";

/** Where the copy of a frame goes instead of beside its source. */
export type Spot = { x: number; y: number };

/** Space between a frame and its copy. */
export const DUPLICATE_GAP = 40;

export interface Duplicated {
  ops: Operation[];
  /** The ids of the copies (items for frames, nodes otherwise), in the order of their sources. */
  copies: string[];
  /** Source id → copy id. */
  copyOf: Map<string, string>;
}

export function documentIds(doc: DesignDocument): IdSource {
  const items = new Set<string>();
  for (const p of doc.pages) {
    items.add(p.id);
    for (const it of p.items) items.add(it.id);
  }
  return createIdSource((id) => doc.nodes.has(id) || items.has(id));
}

/**
 * A copy of the subtree at `rootId` with fresh ids, as an insert takes it (root first). Its nodes belong to
 * `component`, its root to `parentId`; `edit` may change the root copy.
 */
export function copySubtree(doc: DesignDocument, rootId: NodeId, component: string, parentId: NodeId | null, ids: IdSource): Node[] {
  const nodes = subtreeNodes(doc.nodes, rootId);
  const fresh = new Map(nodes.map((n) => [n.id, ids.next()]));
  const map = (id: NodeId) => fresh.get(id) ?? id;
  return nodes.map((n, i) => {
    const copy = structuredClone(n) as Node;
    copy.id = map(n.id);
    copy.component = component;
    copy.parentId = i === 0 ? parentId : n.parentId === null ? null : map(n.parentId);
    if (hasChildren(copy)) copy.childIds = copy.childIds.map(map);
    if (copy.kind === "instance") copy.props = copy.props.map((p) => (p.value.kind === "node" ? { ...p, value: { kind: "node", id: map(p.value.id) } } : p));
    return copy;
  });
}

function duplicateItem(
  doc: DesignDocument, item: Item, pageId: string, at: number, spot: Spot | undefined, taken: Set<string>, ids: IdSource,
  order: OrderEntry[],
): { ops: Operation[]; copy: Item } | null {
  const source = doc.components.get(item.component);
  if (!source || source.locked) return null;
  const name = nextFreeComponentName(doc, item.component, taken);
  taken.add(name);
  const ops: Operation[] = [];
  const defaults: Node[][] = [];
  const props = source.props.map((p) => {
    if (typeof p.default !== "object") return structuredClone(p);
    const copied = copySubtree(doc, p.default.instance, name, null, ids);
    defaults.push(copied);
    return { ...structuredClone(p), default: { instance: copied[0].id } };
  });
  const component: Component = { ...structuredClone(source), name, props, rootId: null };
  ops.push({ op: "component", name, set: component });
  if (source.rootId !== null) ops.push({ op: "insert", component: name, parentId: null, index: 0, nodes: copySubtree(doc, source.rootId, name, null, ids) });
  for (const nodes of defaults) ops.push({ op: "insert", component: name, parentId: null, index: -1, nodes });
  const after = order.findIndex((e) => e.kind === "component" && e.name === item.component);
  order.splice(after < 0 ? order.length : after + 1, 0, { kind: "component", name });
  const copy: Item = {
    ...structuredClone(item), id: ids.next(), component: name,
    x: spot ? spot.x : item.x + (item.width ?? 0) + DUPLICATE_GAP, y: spot ? spot.y : item.y,
  };
  ops.push({ op: "item", pageId, index: at, set: copy });
  return { ops, copy };
}

/**
 * The batch that duplicates these layers, and the copies. Frames may be given a spot each; a copy of a node may
 * be changed by `editCopy` (its root node) before it is inserted.
 */
export function duplicateLayers(
  doc: DesignDocument, ids: readonly string[], options: { spots?: Map<string, Spot>; editCopy?: (root: Node, sourceId: string) => Node } = {},
): Duplicated {
  const source = documentIds(doc);
  const out: Duplicated = { ops: [], copies: [], copyOf: new Map() };
  const taken = new Set<string>();
  const order = [...doc.order];
  const appended = new Map<string, number>();
  const inserted = new Map<NodeId, number[]>();
  const nodeOps: Operation[] = [];
  for (const id of inDocumentOrder(doc, ids)) {
    const found = findItem(doc, id);
    if (found) {
      const at = found.page.items.length + (appended.get(found.page.id) ?? 0);
      const made = duplicateItem(doc, found.item, found.page.id, at, options.spots?.get(id), taken, source, order);
      if (!made) continue;
      appended.set(found.page.id, (appended.get(found.page.id) ?? 0) + 1);
      out.ops.push(...made.ops);
      out.copies.push(made.copy.id);
      out.copyOf.set(id, made.copy.id);
      continue;
    }
    const node = doc.nodes.get(id);
    const where = positionInParent(doc, id);
    if (!node || !where) continue;
    const parent = doc.nodes.get(where.parentId)!;
    const nodes = copySubtree(doc, id, parent.component, where.parentId, source);
    if (options.editCopy) nodes[0] = options.editCopy(nodes[0], id);
    const before = inserted.get(where.parentId) ?? [];
    const index = where.index + 1 + before.filter((i) => i <= where.index).length;
    before.push(where.index);
    inserted.set(where.parentId, before);
    nodeOps.push({ op: "insert", component: parent.component, parentId: where.parentId, index, nodes });
    out.copies.push(nodes[0].id);
    out.copyOf.set(id, nodes[0].id);
  }
  if (taken.size > 0) out.ops.push({ op: "order", set: order });
  out.ops.push(...nodeOps);
  return out;
}

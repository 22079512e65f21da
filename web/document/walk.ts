// Walks over the node tree and the renames that touch every part of a document.

import type {
  Component,
  DesignDocument,
  Item,
  Node,
  NodeId,
  OrderEntry,
  Page,
  Slot,
} from "./model";
import { hasChildren } from "./model";
import { MapWriter } from "./shared-map";

/** Anything nodes can be looked up in: a document's map or a working copy. */
export interface NodeLookup {
  get(id: NodeId): Node | undefined;
}

/** The children of a node; empty for kinds without children. */
export function childIdsOf(node: Node): readonly NodeId[] {
  return hasChildren(node) ? node.childIds : [];
}

/** The prop-value subtrees an instance holds, in prop order. */
export function propValueIds(node: Node): NodeId[] {
  if (node.kind !== "instance") return [];
  const ids: NodeId[] = [];
  for (const p of node.props) if (p.value.kind === "node") ids.push(p.value.id);
  return ids;
}

/**
 * The nodes of a subtree, depth first in pre-order: a node, its prop-value nodes in
 * prop order, then its children; each id once, missing ids skipped.
 */
export function subtreeNodes(nodes: NodeLookup, id: NodeId): Node[] {
  const out: Node[] = [];
  const seen = new Set<NodeId>();
  const stack: NodeId[] = [id];
  while (stack.length > 0) {
    const next = stack.pop()!;
    if (seen.has(next)) continue;
    const node = nodes.get(next);
    if (!node) continue;
    seen.add(next);
    out.push(node);
    const kids = childIdsOf(node);
    for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
    if (node.kind !== "instance") continue;
    const held = propValueIds(node);
    for (let i = held.length - 1; i >= 0; i--) stack.push(held[i]);
  }
  return out;
}

/** Where a node sits in its component. */
export function slotOf(doc: DesignDocument, node: Node): Slot {
  if (node.parentId === null) {
    const root = doc.components.get(node.component)?.rootId;
    return root === node.id ? { kind: "root", index: 0 } : { kind: "default", index: -1 };
  }
  const parent = doc.nodes.get(node.parentId);
  const index = parent ? childIdsOf(parent).indexOf(node.id) : -1;
  return index >= 0 ? { kind: "child", index } : { kind: "prop", index: -1 };
}

/** The parentless nodes of every component: its root first, then the others in map order. */
export function topNodesByComponent(doc: DesignDocument): Map<string, Node[]> {
  const tops = new Map<string, Node[]>();
  for (const node of doc.nodes.values()) {
    if (node.parentId !== null) continue;
    const comp = doc.components.get(node.component);
    if (comp?.rootId === node.id) continue;
    let list = tops.get(node.component);
    if (!list) tops.set(node.component, (list = []));
    list.push(node);
  }
  const out = new Map<string, Node[]>();
  for (const [name, comp] of doc.components) {
    const list: Node[] = [];
    const root = comp.rootId === null ? undefined : doc.nodes.get(comp.rootId);
    if (root && root.parentId === null && root.component === name) list.push(root);
    list.push(...(tops.get(name) ?? []));
    out.set(name, list);
  }
  return out;
}

/** The top nodes of one component: its root, then its other parentless nodes. */
export function topNodes(doc: DesignDocument, name: string): Node[] {
  return topNodesByComponent(doc).get(name) ?? [];
}

/** The nodes of one component: each top node followed by its subtree. */
export function componentNodes(doc: DesignDocument, name: string): Node[] {
  return nodesUnder(doc, topNodes(doc, name));
}

function nodesUnder(doc: DesignDocument, tops: Node[]): Node[] {
  const out: Node[] = [];
  const seen = new Set<NodeId>();
  for (const top of tops) {
    for (const n of subtreeNodes(doc.nodes, top.id)) {
      if (seen.has(n.id)) continue;
      seen.add(n.id);
      out.push(n);
    }
  }
  return out;
}

/** The nodes of the document: those of every component, in statement order. */
export function documentNodes(doc: DesignDocument): Node[] {
  const tops = topNodesByComponent(doc);
  const out: Node[] = [];
  for (const entry of doc.order) {
    if (entry.kind !== "component") continue;
    out.push(...nodesUnder(doc, tops.get(entry.name) ?? []));
  }
  return out;
}

/** The names of the components some instance uses. */
export function usedComponents(doc: DesignDocument): Set<string> {
  const used = new Set<string>();
  for (const node of doc.nodes.values()) if (node.kind === "instance") used.add(node.of);
  return used;
}

/**
 * Renames components everywhere: keys and names, order entries, every node's
 * component, every instance's `of` and every item's component. Entries whose old
 * and new names are equal or whose old component is missing are left out.
 */
export function renameComponents(
  doc: DesignDocument,
  map: ReadonlyMap<string, string> | Record<string, string>,
): { doc: DesignDocument; changed: NodeId[] } {
  const entries = map instanceof Map ? [...map] : Object.entries(map);
  const renames = new Map<string, string>();
  for (const [from, to] of entries) {
    if (from !== to && doc.components.has(from)) renames.set(from, to);
  }
  if (renames.size === 0) return { doc, changed: [] };
  const to = (name: string) => renames.get(name) ?? name;

  const components = new Map<string, Component>();
  for (const [name, comp] of doc.components) {
    const next = to(name);
    components.set(next, next === name ? comp : { ...comp, name: next });
  }

  const order: OrderEntry[] = doc.order.map((e) =>
    e.kind === "component" && renames.has(e.name) ? { ...e, name: to(e.name) } : e,
  );

  const changed: NodeId[] = [];
  const nodes = new MapWriter(doc.nodes);
  for (const [id, node] of doc.nodes) {
    const comp = to(node.component);
    const of = node.kind === "instance" ? to(node.of) : undefined;
    if (comp === node.component && (node.kind !== "instance" || of === node.of)) continue;
    const next = { ...node, component: comp } as Node;
    if (next.kind === "instance") next.of = of!;
    nodes.set(id, next);
    changed.push(id);
  }

  let pagesChanged = false;
  const pages: Page[] = doc.pages.map((page) => {
    let itemsChanged = false;
    const items: Item[] = page.items.map((item) => {
      if (!renames.has(item.component)) return item;
      itemsChanged = true;
      return { ...item, component: to(item.component) };
    });
    if (!itemsChanged) return page;
    pagesChanged = true;
    return { ...page, items };
  });

  return {
    doc: {
      ...doc,
      components,
      order,
      nodes: nodes.finish(),
      pages: pagesChanged ? pages : doc.pages,
    },
    changed,
  };
}

// A whole imported design pasted into the open one: its components come in under free names with
// fresh node ids, its frames land on the current page to the right of what is there, all as one
// "Paste" entry.

import type { Component, DesignDocument, Item, Node, NodeId, Operation, OrderEntry } from "../../document/model";
import { selectLayers } from "../canvas/ui-store";
import type { TabContext } from "../design/context";
import { documentIds } from "../editing/duplicate";
import { applyEdit } from "../editing/apply";
import { nextFreeComponentName, pageOf } from "../editing/queries";

const GAP = 40;

function preorder(doc: DesignDocument, rootId: NodeId, seen: Set<NodeId>): Node[] {
  const out: Node[] = [];
  const walk = (id: NodeId) => {
    const node = doc.nodes.get(id);
    if (!node || seen.has(id)) return;
    seen.add(id);
    out.push(node);
    if ("childIds" in node) for (const child of node.childIds) walk(child);
  };
  walk(rootId);
  return out;
}

/** Places the design's frames on the tab's current page; whether anything was placed. */
export function placeImportedDesign(ctx: TabContext, imported: DesignDocument, label: string): boolean {
  const doc = ctx.session.store.document();
  const page = pageOf(doc, ctx.ui.getState().pageId) ?? doc.pages[0];
  const items = imported.pages.flatMap((p) => p.items);
  if (!page || items.length === 0) return false;
  const ids = documentIds(doc);
  const taken = new Set<string>();
  const renamed = new Map<string, string>();
  for (const name of imported.components.keys()) {
    const free = nextFreeComponentName(doc, name, taken);
    taken.add(free);
    renamed.set(name, free);
  }
  const fresh = new Map<NodeId, NodeId>();
  for (const id of imported.nodes.keys()) fresh.set(id, ids.next());
  const map = (id: NodeId) => fresh.get(id) ?? id;
  const copy = (n: Node): Node => {
    const c = structuredClone(n) as Node;
    c.id = map(n.id);
    c.component = renamed.get(n.component) ?? n.component;
    c.parentId = n.parentId === null ? null : map(n.parentId);
    if ("childIds" in c) c.childIds = c.childIds.map(map);
    if (c.kind === "instance") {
      c.of = renamed.get(c.of) ?? c.of;
      c.props = c.props.map((p) => (p.value.kind === "node" ? { ...p, value: { kind: "node", id: map(p.value.id) } } : p));
    }
    return c;
  };
  const ops: Operation[] = [];
  for (const [name, component] of imported.components) {
    const to = renamed.get(name)!;
    const props = component.props.map((p) => (typeof p.default === "object" && p.default !== null && "instance" in p.default ? { ...p, default: { instance: map(p.default.instance) } } : p));
    const set: Component = { ...structuredClone(component), name: to, props, rootId: null };
    ops.push({ op: "component", name: to, set });
    const seen = new Set<NodeId>();
    if (component.rootId !== null) ops.push({ op: "insert", component: to, parentId: null, index: 0, nodes: preorder(imported, component.rootId, seen).map(copy) });
    for (const node of imported.nodes.values()) {
      if (node.component !== name || node.parentId !== null || seen.has(node.id)) continue;
      ops.push({ op: "insert", component: to, parentId: null, index: -1, nodes: preorder(imported, node.id, seen).map(copy) });
    }
  }
  const order: OrderEntry[] = [...doc.order, ...imported.order.filter((e) => e.kind === "component").map((e) => ({ ...e, name: renamed.get((e as { name: string }).name) ?? (e as { name: string }).name }) as OrderEntry)];
  ops.push({ op: "order", set: order });
  const right = Math.max(0, ...page.items.map((i) => i.x + (i.width ?? 400)));
  const left = Math.min(...items.map((i) => i.x));
  const top = Math.min(...items.map((i) => i.y));
  const placed: Item[] = items.map((item) => ({
    ...structuredClone(item), id: ids.next(), component: renamed.get(item.component) ?? item.component,
    x: item.x - left + (page.items.length ? right + GAP : 0), y: item.y - top,
  }));
  placed.forEach((item, i) => ops.push({ op: "item", pageId: page.id, index: page.items.length + i, set: item }));
  if (!applyEdit(ctx, label, ops)) return false;
  selectLayers(ctx.ui, placed.map((i) => i.id));
  return true;
}

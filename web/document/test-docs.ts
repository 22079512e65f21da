// Small hand-built documents for the tests of the document core.

import type { Component, DesignDocument, ElementNode, InstanceProp, Item, Node, NodeId, Page } from "./model";
import { emptyDocument } from "./model";

export const el = (id: NodeId, component: string, parentId: NodeId | null, childIds: NodeId[] = [], tag = "div"): ElementNode => ({
  id, parentId, component, kind: "element", tag, className: { classes: [], parts: [] }, attrs: [], childIds,
});

export const text = (id: NodeId, component: string, parentId: NodeId | null, value = id): Node => ({
  id, parentId, component, kind: "text", value,
});

export const inst = (
  id: NodeId, component: string, parentId: NodeId | null, of: string, props: InstanceProp[] = [], childIds: NodeId[] = [],
): Node => ({ id, parentId, component, kind: "instance", of, props, childIds });

export const comp = (name: string, rootId: NodeId | null, extra: Partial<Component> = {}): Component => ({
  name, props: [], variantMaps: [], rootId, ...extra,
});

export const item = (id: string, component: string, x = 0, y = 0, extra: Partial<Item> = {}): Item => ({
  id, component, props: {}, x, y, ...extra,
});

export const page = (id: string, items: Item[] = [], extra: Partial<Page> = {}): Page => ({
  id, name: id, kind: "canvas", items, ...extra,
});

/** A document of these components and nodes, the order listing the components. */
export function makeDoc(components: Component[], nodes: Node[], pages: Page[] = []): DesignDocument {
  return {
    ...emptyDocument(),
    components: new Map(components.map((c) => [c.name, c])),
    order: components.map((c) => ({ kind: "component" as const, name: c.name })),
    nodes: new Map(nodes.map((n) => [n.id, n])),
    pages,
  };
}

/** Card: root r with children a (holding text t) and b; Page p1 shows Card. */
export function cardDoc(): DesignDocument {
  return makeDoc(
    [comp("Card", "r")],
    [el("r", "Card", null, ["a", "b", "c"]), el("a", "Card", "r", ["t"]), text("t", "Card", "a"), el("b", "Card", "r"), el("c", "Card", "r")],
    [page("p1", [item("i1", "Card")])],
  );
}

/** The document with every id replaced (by `prefix` and a count), as a fresh read of the same source gives. */
export function reid(doc: DesignDocument, prefix = "z"): DesignDocument {
  let n = 0;
  const map = new Map<string, string>();
  const id = (x: string) => {
    let y = map.get(x);
    if (!y) map.set(x, (y = `${prefix}${n++}`));
    return y;
  };
  const nodes = new Map<NodeId, Node>();
  for (const node of doc.nodes.values()) {
    const next = { ...node, id: id(node.id), parentId: node.parentId && id(node.parentId) } as Node;
    if ("childIds" in next) (next as { childIds: NodeId[] }).childIds = next.childIds.map(id);
    if (next.kind === "instance") next.props = next.props.map((p) => (p.value.kind === "node" ? { ...p, value: { kind: "node", id: id(p.value.id) } } : p));
    nodes.set(next.id, next);
  }
  const components = new Map(
    [...doc.components].map(([k, c]) => [
      k,
      { ...c, rootId: c.rootId && id(c.rootId), props: c.props.map((p) => (typeof p.default === "object" ? { ...p, default: { instance: id(p.default.instance) } } : p)) },
    ]),
  );
  return {
    ...doc,
    nodes,
    components,
    pages: doc.pages.map((p) => ({ ...p, id: id(p.id), items: p.items.map((it) => ({ ...it, id: id(it.id) })) })),
    order: doc.order.map((e) => (e.kind === "raw" ? { ...e, id: id(e.id) } : e)),
  };
}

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

// Giving a freshly read design the ids of the layers it shares with the previous
// version, and the previous objects wherever nothing changed.

import type { Component, DesignDocument, InstanceProp, Item, Node, NodeId, Page } from "../model";
import { deepEqual } from "../equal";
import { newId } from "../ids";
import type { Pairing } from "./match";
import { pairDocuments, pairPlaces } from "./match";

function allIds(doc: DesignDocument): Set<string> {
  const ids = new Set<string>(doc.nodes.keys());
  for (const p of doc.pages) {
    ids.add(p.id);
    for (const it of p.items) ids.add(it.id);
  }
  for (const e of doc.order) if (e.kind === "raw") ids.add(e.id);
  return ids;
}

/** The ids a document uses for nodes, pages, items and raw statements. */
export const documentIds = allIds;

function sameOrPrevious<K, V>(fresh: Map<K, V>, previous: ReadonlyMap<K, V>): ReadonlyMap<K, V> {
  if (fresh.size !== previous.size) return fresh;
  const a = fresh.entries();
  for (const [k, v] of previous) {
    const next = a.next();
    if (next.done || next.value[0] !== k || next.value[1] !== v) return fresh;
  }
  return previous;
}

export interface Adopted {
  doc: DesignDocument;
  pairing: Pairing;
}

export function adoptWithPairing(fresh: DesignDocument, previous: DesignDocument, reserved: Iterable<string> = []): Adopted {
  const pairing = pairDocuments(previous, fresh);
  const taken = allIds(previous);
  for (const id of reserved) taken.add(id);
  const map = new Map<string, string>();
  const give = (back: Map<string, string>) => (id: string) => {
    const known = map.get(id);
    if (known !== undefined) return known;
    const prev = back.get(id);
    let next = prev ?? id;
    if (prev === undefined && taken.has(id)) next = newId((c) => taken.has(c) || c === id);
    taken.add(next);
    map.set(id, next);
    return next;
  };
  const invert = (m: Map<string, string>) => new Map([...m].map(([b, a]) => [a, b]));
  // Paired ids first, so that an unpaired id never takes one a partner will need.
  for (const [a, b] of pairing.back) map.set(a, b);
  for (const [a, b] of invert(pairing.pages)) map.set(a, b);
  for (const [a, b] of invert(pairing.items)) map.set(a, b);
  for (const [a, b] of invert(pairing.raw)) map.set(a, b);
  for (const id of map.values()) taken.add(id);
  const id = give(new Map());

  const nodes = new Map<NodeId, Node>();
  for (const node of fresh.nodes.values()) {
    let next = { ...node, id: id(node.id), parentId: node.parentId === null ? null : id(node.parentId) } as Node;
    if ("childIds" in next) next = { ...next, childIds: next.childIds.map(id) } as Node;
    if (next.kind === "instance") {
      next.props = next.props.map((p): InstanceProp => (p.value.kind === "node" ? { ...p, value: { kind: "node", id: id(p.value.id) } } : p));
    }
    const old = previous.nodes.get(next.id);
    nodes.set(next.id, old && deepEqual(old, next) ? old : next);
  }
  const components = new Map<string, Component>();
  for (const [name, comp] of fresh.components) {
    const next: Component = {
      ...comp,
      rootId: comp.rootId === null ? null : id(comp.rootId),
      props: comp.props.map((p) => (typeof p.default === "object" ? { ...p, default: { instance: id(p.default.instance) } } : p)),
    };
    const old = previous.components.get(name);
    components.set(name, old && deepEqual(old, next) ? old : next);
  }
  const prevPages = new Map(previous.pages.map((p) => [p.id, p]));
  const prevItems = new Map<string, Item>();
  for (const p of previous.pages) for (const it of p.items) prevItems.set(it.id, it);
  const pages = fresh.pages.map((page): Page => {
    const items = page.items.map((it) => {
      const next = { ...it, id: id(it.id) };
      const old = prevItems.get(next.id);
      return old && deepEqual(old, next) ? old : next;
    });
    const next = { ...page, id: id(page.id), items };
    const old = prevPages.get(next.id);
    return old && deepEqual(old, next) ? old : next;
  });
  const order = fresh.order.map((e) => (e.kind === "raw" ? { ...e, id: id(e.id) } : e));
  const doc: DesignDocument = {
    format: fresh.format,
    head: deepEqual(fresh.head, previous.head) ? previous.head : fresh.head,
    theme: deepEqual(fresh.theme, previous.theme) ? previous.theme : fresh.theme,
    components: sameOrPrevious(components, previous.components),
    order: deepEqual(order, previous.order) ? previous.order : order,
    pages: pages.length === previous.pages.length && pages.every((p, i) => p === previous.pages[i]) ? previous.pages : pages,
    nodes: sameOrPrevious(nodes, previous.nodes),
  };
  return { doc, pairing };
}

/**
 * `fresh` with the ids of the layers, pages, items and raw statements it shares with
 * `previous`; unpaired ids that `previous` or `reserved` use are replaced by new ones,
 * and parts equal to the previous ones are the previous objects themselves.
 */
export function adoptIds(fresh: DesignDocument, previous: DesignDocument, reserved: Iterable<string> = []): DesignDocument {
  return (isBare(previous) && adoptIntoBare(fresh, previous, reserved)) || adoptWithPairing(fresh, previous, reserved).doc;
}

/** A document without layers, components or frames: a new design, before anything was drawn or loaded. */
function isBare(doc: DesignDocument): boolean {
  return doc.nodes.size === 0 && doc.components.size === 0 && doc.pages.every((p) => p.items.length === 0);
}

/**
 * What `adoptWithPairing` gives for a previous document that is bare, without pairing and copying every
 * layer: only pages and raw statements can pair, and when none of the fresh ids is taken already, every
 * layer, component and frame keeps its object. Null when an id is taken, so the full adoption renames it.
 */
function adoptIntoBare(fresh: DesignDocument, previous: DesignDocument, reserved: Iterable<string>): DesignDocument | null {
  const taken = allIds(previous);
  for (const id of reserved) taken.add(id);
  const { pages: pagePairs, raw: rawPairs } = pairPlaces(previous, fresh);
  const back = new Map<string, string>();
  for (const [b, a] of pagePairs) back.set(a, b);
  for (const [b, a] of rawPairs) back.set(a, b);
  const mapped = new Set(back.values());
  const free = (id: string) => back.has(id) || (!taken.has(id) && !mapped.has(id));
  const freeLayer = (id: string) => !back.has(id) && !taken.has(id) && !mapped.has(id);
  for (const id of fresh.nodes.keys()) if (!freeLayer(id)) return null;
  for (const page of fresh.pages) {
    if (!free(page.id)) return null;
    for (const it of page.items) if (!freeLayer(it.id)) return null;
  }
  for (const e of fresh.order) if (e.kind === "raw" && !free(e.id)) return null;
  const id = (x: string) => back.get(x) ?? x;

  const prevPages = new Map(previous.pages.map((p) => [p.id, p]));
  const pages = fresh.pages.map((page): Page => {
    const next = { ...page, id: id(page.id) };
    const old = prevPages.get(next.id);
    return old && deepEqual(old, next) ? old : next;
  });
  const order = fresh.order.map((e) => (e.kind === "raw" ? { ...e, id: id(e.id) } : e));
  return {
    format: fresh.format,
    head: deepEqual(fresh.head, previous.head) ? previous.head : fresh.head,
    theme: deepEqual(fresh.theme, previous.theme) ? previous.theme : fresh.theme,
    components: fresh.components.size === 0 ? previous.components : fresh.components,
    order: deepEqual(order, previous.order) ? previous.order : order,
    pages: pages.length === previous.pages.length && pages.every((p, i) => p === previous.pages[i]) ? previous.pages : pages,
    nodes: fresh.nodes.size === 0 ? previous.nodes : fresh.nodes,
  };
}

// Where a comment is pinned, in a form that survives edits: node ids change when a design is read
// again, so a screen is kept as its component ("i:Home") and a layer as its component and the
// child indices that lead to it from the component's root ("n:Home:0.2"; the root itself "n:Home:").

import type { DesignDocument } from "../../document/model";
import { childIdsOf } from "../../document/walk";
import { findItem } from "../execute/state";

/** The stable anchor of a screen or layer; null for anything else, and for layers held in props rather than children. */
export function commentLayerKey(doc: DesignDocument, id: string): string | null {
  const item = findItem(doc, id);
  if (item) return `i:${item.item.component}`;
  let node = doc.nodes.get(id);
  if (!node) return null;
  const component = node.component;
  const root = doc.components.get(component)?.rootId;
  const path: number[] = [];
  for (let depth = 0; node.id !== root; depth++) {
    if (node.parentId === null || depth > 10_000) return null;
    const parent = doc.nodes.get(node.parentId);
    const index = parent ? childIdsOf(parent).indexOf(node.id) : -1;
    if (!parent || index < 0) return null;
    path.unshift(index);
    node = parent;
  }
  return `n:${component}:${path.join(".")}`;
}

/** The screen or layer an anchor points at now; null when it is gone (the comment's layer is then reported gone). */
export function commentLayerOfKey(doc: DesignDocument, key: string): string | null {
  if (key.startsWith("i:")) {
    const component = key.slice(2);
    for (const page of doc.pages) for (const item of page.items) if (item.component === component) return item.id;
    return null;
  }
  const m = /^n:([^:]+):((?:\d+(?:\.\d+)*)?)$/.exec(key);
  if (!m) return null;
  let at = doc.components.get(m[1])?.rootId ?? null;
  for (const step of m[2] ? m[2].split(".").map(Number) : []) {
    const node = at === null ? undefined : doc.nodes.get(at);
    if (!node) return null;
    at = childIdsOf(node)[step] ?? null;
  }
  return at !== null && doc.nodes.has(at) ? at : null;
}

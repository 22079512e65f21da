// Replace, Move and Copy: the helpers that rearrange layers, screens and pages.

import type { Component, DesignDocument, Item, Node, NodeId, Operation } from "../../document/model";
import { hasChildren } from "../../document/model";
import { propValueIds, subtreeNodes } from "../../document/walk";
import { makeRef, type Ref } from "../execute/boundary";
import { HelperError } from "../execute/errors";
import { apply, asScreen, describeNode, findItem, record, resolveLayer, resolveTarget, warn, type RunState } from "../execute/state";
import { update } from "./change";
import { assumedHeight, componentName, findEmptySpace, freeName, freshId, optionsOf, readTsx } from "./shared";

const VOID_TAGS = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"]);

function indexIn(doc: DesignDocument, node: Node): number {
  if (!node.parentId) return 0;
  const parent = doc.nodes.get(node.parentId);
  if (!parent) return 0;
  if (hasChildren(parent)) {
    const i = parent.childIds.indexOf(node.id);
    if (i >= 0) return i;
  }
  return -1;
}

function isPropSlot(doc: DesignDocument, node: Node): boolean {
  return indexIn(doc, node) === -1;
}

/** The nodes of a subtree with fresh ids, moved into `component`; the first node is the root. */
export function cloneSubtree(state: RunState, rootId: NodeId, component: string, parentId: NodeId | null): Node[] {
  const nodes = subtreeNodes(state.doc.nodes, rootId);
  const drawn = new Set<string>();
  const ids = new Map(nodes.map((n) => [n.id, freshId(state.doc, drawn)] as const));
  const mapId = (id: string) => ids.get(id) ?? id;
  return nodes.map((n, i) => {
    const copy = { ...n, id: mapId(n.id), component, parentId: i === 0 ? parentId : n.parentId ? mapId(n.parentId) : null } as Node;
    if (hasChildren(copy)) (copy as { childIds: NodeId[] }).childIds = (n as { childIds: NodeId[] }).childIds.map(mapId);
    if (copy.kind === "instance" && propValueIds(n).length) copy.props = copy.props.map((p) => (p.value.kind === "node" ? { ...p, value: { kind: "node", id: mapId(p.value.id) } } : p));
    return copy;
  });
}

function layerTarget(state: RunState, helper: string, target: unknown): Node {
  const node = resolveLayer(state, helper, target);
  const c = state.doc.components.get(node.component);
  if (c?.locked) throw new HelperError(`${c.name} uses code outside the TSX subset, so it is read-only: ${c.locked.diagnostics.map((d) => d.message).join(" ")}`);
  return node;
}

export function replace(state: RunState, target: unknown, tsx: unknown, options: unknown = undefined): Ref {
  const opts = optionsOf("Replace", options);
  if (opts.force === true) state.largeChangeAllowed = true;
  const old = layerTarget(state, "Replace", target);
  if (isPropSlot(state.doc, old)) throw new HelperError("Replace works on layers in the tree. To change a TSX prop such as an icon, Replace the instance that holds it.");
  const read = readTsx(state, "Replace", tsx, old.component, old.parentId, opts.autofix);
  // The new root takes the old root's id, so that references to it keep working.
  const taken = new Set(subtreeNodes(state.doc.nodes, old.id).map((n) => n.id));
  const nodes = read.nodes.map((n) => {
    const swap = (id: string | null) => (id === read.rootId ? old.id : id);
    const copy = { ...n, id: swap(n.id)!, parentId: n.id === read.rootId ? old.parentId : swap(n.parentId) } as Node;
    if (hasChildren(copy)) (copy as { childIds: NodeId[] }).childIds = (n as { childIds: NodeId[] }).childIds.map((c) => swap(c)!);
    return copy;
  });
  void taken;
  const index = indexIn(state.doc, old);
  const label = describeNode(state.doc, old);
  const ops: Operation[] = [{ op: "remove", id: old.id }, { op: "insert", component: old.component, parentId: old.parentId, index, nodes }];
  const c = state.doc.components.get(old.component);
  const missing = c ? read.maps.filter((m) => !c.variantMaps.some((v) => v.name === m.name)) : [];
  if (c && missing.length) ops.unshift({ op: "component", name: c.name, set: { ...c, variantMaps: [...c.variantMaps, ...missing] } });
  apply(state, ops);
  const root = state.doc.nodes.get(old.id)!;
  record(state, `Replaced ${label} with ${describeNode(state.doc, root)}`, old.component);
  return makeRef({ id: old.id, kind: root.kind, name: describeNode(state.doc, root) });
}

function indexArg(helper: string, value: unknown, count: number): number {
  if (value === undefined) return count;
  if (typeof value !== "number" || !Number.isInteger(value)) throw new HelperError(`${helper}: index is a whole number, the position among the parent's children`);
  return Math.max(0, Math.min(count, value));
}

function holder(state: RunState, helper: string, parent: unknown): Node {
  const node = layerTarget(state, helper, parent);
  if (!hasChildren(node)) throw new HelperError(`${helper}: ${describeNode(state.doc, node)} is text and cannot hold layers.`);
  if (node.kind === "element" && VOID_TAGS.has(node.tag)) throw new HelperError(`${helper}: <${node.tag}> cannot have children. Wrap it, or insert beside it.`);
  return node;
}

export function move(state: RunState, target: unknown, parent: unknown = undefined, index: unknown = undefined): void {
  const r = asScreen(state, resolveTarget(state, "Move", target));
  if (r.kind === "component") throw new HelperError(`Move: ${r.component.name} is a component; move its screens or its layers instead`);
  if (r.kind === "page") {
    const to = parent ?? index;
    const count = state.doc.pages.length;
    if (typeof to !== "number" || !Number.isInteger(to)) throw new HelperError(`Move: a page moves to a position, such as Move("${r.page.id}", 0)`);
    const at = Math.max(0, Math.min(count - 1, to));
    const from = state.doc.pages.indexOf(r.page);
    if (at === from) return;
    apply(state, [{ op: "page", index: from, set: null }, { op: "page", index: at, set: r.page }]);
    record(state, `Moved page “${r.page.name}” to position ${at + 1}`, "");
    return;
  }
  if (r.kind === "screen") {
    if (parent === undefined) throw new HelperError(`Move: a screen moves to a page, such as Move("${r.item.id}", "${state.pageId}")`);
    const p = resolveTarget(state, "Move", parent);
    if (p.kind !== "page") throw new HelperError("Move: a screen moves to a page; pass the page's id or name");
    if (p.page.kind === "components") throw new HelperError(`Move: "${p.page.name}" is the components page, which holds no screens`);
    if (p.page.id === r.page.id) return;
    const spot = findEmptySpace(p.page, { width: r.item.width ?? 400, height: r.item.height ?? assumedHeight(r.item.width) });
    apply(state, [
      { op: "item", pageId: r.page.id, index: r.page.items.indexOf(r.item), set: null },
      { op: "item", pageId: p.page.id, index: p.page.items.length, set: { ...r.item, ...spot } },
    ]);
    record(state, `Moved screen ${r.item.component} to “${p.page.name}”`, r.item.component);
    return;
  }
  const node = layerTarget(state, "Move", target);
  const c = state.doc.components.get(node.component);
  if (c?.rootId === node.id) throw new HelperError(`Move: ${describeNode(state.doc, node)} is the root of ${node.component}, so it cannot move. Move its children, or the screen.`);
  if (parent === undefined) throw new HelperError('Move: pass the new parent, such as Move(id, "Footer") or Move(id, parentId, 0)');
  const into = holder(state, "Move", parent);
  if (subtreeNodes(state.doc.nodes, node.id).some((n) => n.id === into.id)) throw new HelperError(`Move: ${describeNode(state.doc, into)} is inside ${describeNode(state.doc, node)}, so it cannot hold it`);
  const count = (into as { childIds: NodeId[] }).childIds.filter((id) => id !== node.id).length;
  const at = indexArg("Move", index, count);
  const label = describeNode(state.doc, node);
  if (into.component === node.component) {
    apply(state, [{ op: "move", id: node.id, parentId: into.id, index: at }]);
  } else {
    const nodes = cloneSubtree(state, node.id, into.component, into.id);
    const target = state.doc.components.get(into.component);
    const read = new Set(nodes.filter((n) => n.kind === "ref").map((n) => (n as { prop: string }).prop));
    for (const prop of read) if (!target?.props.some((p) => p.name === prop)) warn(state, `Move: ${label} reads the prop ${prop}, which ${into.component} does not have; add it with DefineProp or the layer shows nothing there.`);
    apply(state, [{ op: "remove", id: node.id }, { op: "insert", component: into.component, parentId: into.id, index: at, nodes }]);
  }
  record(state, `Moved ${label} into ${describeNode(state.doc, state.doc.nodes.get(into.id)!)}`, into.component);
}

export function copy(state: RunState, target: unknown, parent: unknown = undefined, options: unknown = undefined): Ref {
  if (parent !== undefined && parent !== null && typeof parent === "object" && !("id" in (parent as object))) {
    options = parent;
    parent = undefined;
  }
  const opts = optionsOf("Copy", options);
  const r = asScreen(state, resolveTarget(state, "Copy", target));
  if (r.kind === "page") throw new HelperError("Copy works on layers and screens; a page cannot be copied");
  if (r.kind === "screen") return copyScreen(state, r.item, r.page.id, parent);
  const node = layerTarget(state, "Copy", target);
  const c = state.doc.components.get(node.component);
  let into: Node;
  let at: number;
  if (parent === undefined || parent === null) {
    if (c?.rootId === node.id || !node.parentId) throw new HelperError(`Copy: ${describeNode(state.doc, node)} is the root of ${node.component}; pass a parent to copy it into, or copy the screen`);
    if (isPropSlot(state.doc, node)) throw new HelperError("Copy works on layers in the tree; this one is a prop's value");
    into = state.doc.nodes.get(node.parentId)!;
    at = indexIn(state.doc, node) + 1;
  } else {
    into = holder(state, "Copy", parent);
    at = indexArg("Copy", opts.index, (into as { childIds: NodeId[] }).childIds.length);
  }
  const nodes = cloneSubtree(state, node.id, into.component, into.id);
  apply(state, [{ op: "insert", component: into.component, parentId: into.id, index: at, nodes }]);
  const root = state.doc.nodes.get(nodes[0].id)!;
  record(state, `Copied ${describeNode(state.doc, root)} into ${describeNode(state.doc, into)}`, into.component);
  return makeRef({ id: root.id, kind: root.kind, name: describeNode(state.doc, root), parent: into.id });
}

function copyScreen(state: RunState, item: Item, pageId: string, to: unknown, named?: string): Ref {
  let page = state.doc.pages.find((p) => p.id === pageId)!;
  if (to !== undefined && to !== null) {
    const p = resolveTarget(state, "Copy", to);
    if (p.kind !== "page" || p.page.kind === "components") throw new HelperError("Copy: a screen is copied to a canvas page; pass the page's id or name");
    page = p.page;
  }
  const source = state.doc.components.get(item.component);
  if (!source?.rootId) throw new HelperError(`${item.component} has no root element yet`);
  const name = named ?? freeName(item.component, (n) => state.doc.components.has(n));
  const record0: Component = { ...source, name, rootId: null };
  const nodes = cloneSubtree(state, source.rootId, name, null);
  const spot = findEmptySpace(page, { width: item.width ?? 400, height: item.height ?? assumedHeight(item.width) }, item.id && page.items.includes(item) ? { near: item } : {});
  const copyItem: Item = { ...item, id: freshId(state.doc, new Set(nodes.map((n) => n.id))), component: name, ...spot };
  apply(state, [
    { op: "component", name, set: record0 },
    { op: "insert", component: name, parentId: null, index: 0, nodes },
    { op: "item", pageId: page.id, index: page.items.length, set: copyItem },
  ]);
  if (!named) record(state, `Copied screen ${item.component} as ${name}`, name);
  void findItem;
  return makeRef({ id: copyItem.id, kind: "screen", name, component: name, item: copyItem.id, root: nodes[0].id, page: page.id });
}

export function addState(state: RunState, screen: unknown, stateName: unknown, changes: unknown = undefined): Ref {
  const r = asScreen(state, resolveTarget(state, "AddState", screen));
  if (r.kind !== "screen") throw new HelperError("AddState works on a screen: pass its id or the value AddScreen returned");
  const suffix = componentName("AddState", stateName);
  const name = `${r.item.component}${suffix}`;
  if (state.doc.components.has(name)) throw new HelperError(`AddState: the design already has ${name}. Change it with Update, or pick another state name.`);
  if (changes !== undefined && (!changes || typeof changes !== "object" || Array.isArray(changes))) throw new HelperError('AddState: changes map layer names to Update changes, such as {"Submit": {classes: "opacity-50"}}');
  const ref = copyScreen(state, r.item, r.page.id, undefined, name);
  const root = state.doc.components.get(name)!.rootId!;
  const inCopy = subtreeNodes(state.doc.nodes, root);
  for (const [layer, change] of Object.entries((changes ?? {}) as Record<string, unknown>)) {
    const hit = inCopy.find((n) => n.kind === "element" && n.attrs.some((a) => a.name === "data-name" && a.value.kind === "literal" && a.value.value === layer));
    if (!hit) throw new HelperError(`AddState: ${r.item.component} has no layer named "${layer}"; the changes are keyed by data-name`);
    update(state, hit.id, change);
  }
  record(state, `Made the ${String(stateName)} state of ${r.item.component} as ${name}`, name);
  return ref;
}

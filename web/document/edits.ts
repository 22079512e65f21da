// Component edits offered by the panels and the design API. Each one edits a deep
// copy and hands back the difference as an ordinary, undoable batch; refusals are
// plain errors with a sentence for the user.

import type {
  ClassPart,
  Component,
  DesignDocument,
  ElementNode,
  Literal,
  Node,
  NodeId,
  Operation,
  OrderEntry,
  Page,
  Prop,
  VariantMap,
} from "./model";
import { hasChildren } from "./model";
import { diffOps } from "./diff";
import { newId } from "./ids";
import { isComponentsPage, mainSpot } from "./pages";
import { childIdsOf, subtreeNodes } from "./walk";

/** A document whose parts may be changed in place while an edit builds it. */
interface Draft extends DesignDocument {
  components: Map<string, Component>;
  nodes: Map<NodeId, Node>;
}

function draftOf(doc: DesignDocument): Draft {
  return {
    format: doc.format,
    head: structuredClone(doc.head),
    theme: structuredClone(doc.theme),
    components: new Map([...doc.components].map(([k, c]) => [k, structuredClone(c)])),
    order: structuredClone(doc.order),
    pages: structuredClone(doc.pages),
    nodes: new Map([...doc.nodes].map(([k, n]) => [k, structuredClone(n)])),
  };
}

const PROP_NAME = /^[A-Za-z_$][A-Za-z0-9_$]*$/;
const COMPONENT_NAME = /^[A-Z][A-Za-z0-9_$]*$/;

function editable(draft: Draft, name: string): Component {
  const comp = draft.components.get(name);
  if (!comp || comp.locked) throw new Error(`Component ${name} cannot be edited`);
  return comp;
}

function checkNewProp(comp: Component, name: string): void {
  if (!PROP_NAME.test(name)) throw new Error("Use a valid prop name");
  if (comp.props.some((p) => p.name === name)) throw new Error(`Prop ${name} already exists`);
}

function idMaker(doc: DesignDocument): () => string {
  const taken = new Set<string>(doc.nodes.keys());
  for (const p of doc.pages) {
    taken.add(p.id);
    for (const it of p.items) taken.add(it.id);
  }
  for (const e of doc.order) if (e.kind === "raw") taken.add(e.id);
  return () => {
    const id = newId((c) => taken.has(c));
    taken.add(id);
    return id;
  };
}

/**
 * Copies the subtrees under fresh ids into a component; the first root's copy may
 * take a given id. Returns the id map (old → new).
 */
function copySubtrees(draft: Draft, source: DesignDocument, rootIds: NodeId[], component: string, nextId: () => string, firstId?: NodeId): Map<NodeId, NodeId> {
  const ids = new Map<NodeId, NodeId>();
  const copies: Node[] = [];
  rootIds.forEach((rootId, r) => {
    for (const n of subtreeNodes(source.nodes, rootId)) {
      if (ids.has(n.id)) continue;
      ids.set(n.id, r === 0 && n.id === rootId && firstId ? firstId : nextId());
      copies.push(n);
    }
  });
  const remap = (id: NodeId) => ids.get(id) ?? id;
  for (const n of copies) {
    const copy = structuredClone(n) as Node;
    copy.id = remap(n.id);
    copy.component = component;
    copy.parentId = rootIds.includes(n.id) ? null : n.parentId === null ? null : remap(n.parentId);
    if (hasChildren(copy)) copy.childIds = copy.childIds.map(remap);
    if (copy.kind === "instance") {
      copy.props = copy.props.map((p) => (p.value.kind === "node" ? { ...p, value: { kind: "node", id: remap(p.value.id) } } : p));
    }
    draft.nodes.set(copy.id, copy);
  }
  return ids;
}

function deleteSubtree(draft: Draft, id: NodeId): void {
  for (const n of subtreeNodes(draft.nodes, id)) draft.nodes.delete(n.id);
}

const lowerFirst = (s: string) => s.charAt(0).toLowerCase() + s.slice(1);
const upperFirst = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

/** Turns a text layer (or a layer's first text child) into a string prop of its component. */
export function exposeText(doc: DesignDocument, id: NodeId, name: string): Operation[] {
  const draft = draftOf(doc);
  let node = draft.nodes.get(id);
  if (node && node.kind !== "text") {
    node = childIdsOf(node).map((c) => draft.nodes.get(c)).find((c) => c?.kind === "text");
  }
  if (!node || node.kind !== "text") throw new Error("Select a text layer");
  const comp = editable(draft, node.component);
  checkNewProp(comp, name);
  comp.props.push({ name, type: { kind: "string" }, optional: true, default: node.value });
  draft.nodes.set(node.id, { id: node.id, parentId: node.parentId, component: node.component, kind: "ref", prop: name });
  return diffOps(doc, draft);
}

/** Turns the literal source of an image into a string prop of its component. */
export function exposeImage(doc: DesignDocument, id: NodeId, name: string): Operation[] {
  const draft = draftOf(doc);
  const node = draft.nodes.get(id);
  if (!node || node.kind !== "element") throw new Error("Select an image element");
  const src = node.attrs.find((a) => a.name === "src");
  if (!src || src.value.kind !== "literal" || typeof src.value.value !== "string") {
    throw new Error("Select an image with a literal source");
  }
  const comp = editable(draft, node.component);
  checkNewProp(comp, name);
  comp.props.push({ name, type: { kind: "string" }, optional: true, default: src.value.value });
  src.value = { kind: "prop", prop: name };
  return diffOps(doc, draft);
}

/** Wraps a layer in a condition on a new boolean prop, shown by default. */
export function exposeVisibility(doc: DesignDocument, id: NodeId, name: string): Operation[] {
  const draft = draftOf(doc);
  const node = draft.nodes.get(id);
  if (!node) throw new Error("Select a layer");
  const comp = editable(draft, node.component);
  checkNewProp(comp, name);
  comp.props.push({ name, type: { kind: "boolean" }, optional: true, default: true });
  const nextId = idMaker(doc);
  const innerId = nextId();
  const inner = { ...node, id: innerId, parentId: id } as Node;
  for (const c of childIdsOf(node)) {
    const child = draft.nodes.get(c);
    if (child) draft.nodes.set(c, { ...child, parentId: innerId });
  }
  if (node.kind === "instance") {
    for (const p of node.props) {
      if (p.value.kind !== "node") continue;
      const value = draft.nodes.get(p.value.id);
      if (value && value.parentId === id) draft.nodes.set(value.id, { ...value, parentId: innerId });
    }
  }
  draft.nodes.set(id, { id, parentId: node.parentId, component: node.component, kind: "if", when: { prop: name, op: "truthy" }, childIds: [innerId] });
  draft.nodes.set(innerId, inner);
  return diffOps(doc, draft);
}

/** Moves a layer into a new component and leaves an instance of it in its place. */
export function makeComponent(doc: DesignDocument, id: NodeId, name: string): Operation[] {
  const draft = draftOf(doc);
  if (!COMPONENT_NAME.test(name) || draft.components.has(name)) throw new Error("Use a unique PascalCase component name");
  const node = draft.nodes.get(id);
  if (!node) throw new Error("Select a layer");
  const source = editable(draft, node.component);
  const nextId = idMaker(doc);

  const ids = copySubtrees(draft, doc, [id], name, nextId);
  const rootId = ids.get(id)!;
  // Defaults of "node" props are subtrees of their own; the copies need copies of them.
  const props: Prop[] = structuredClone(source.props).map((p) => {
    if (typeof p.default !== "object") return p;
    const copied = copySubtrees(draft, doc, [p.default.instance], name, nextId);
    return { ...p, default: { instance: copied.get(p.default.instance)! } };
  });
  const variantMaps: VariantMap[] = structuredClone(source.variantMaps);
  const root = draft.nodes.get(rootId)!;
  if (source.props.some((p) => p.name === "className") && root.kind === "element" &&
      !root.className.parts.some((part) => part.kind === "prop" && part.prop === "className")) {
    root.className.parts.push({ kind: "prop", prop: "className" });
  }
  draft.components.set(name, { name, props, variantMaps, rootId });
  const at = draft.order.findIndex((e) => e.kind === "component" && e.name === source.name);
  const entry: OrderEntry = { kind: "component", name };
  draft.order.splice(at < 0 ? draft.order.length : at + 1, 0, entry);

  deleteSubtree(draft, id);
  draft.nodes.set(id, {
    id, parentId: node.parentId, component: node.component, kind: "instance", of: name,
    props: source.props.map((p) => ({ name: p.name, value: { kind: "prop", prop: p.name } })),
    childIds: [],
  });

  let page: Page | undefined =
    draft.pages.find((p) => p.items.some((it) => it.component === source.name)) ?? draft.pages.find(isComponentsPage);
  if (!page) {
    page = { id: nextId(), name: "Components", kind: "components", items: [] };
    draft.pages.push(page);
  }
  const spot = mainSpot(draft, page);
  page.items.push({ id: nextId(), component: name, props: {}, x: spot.x, y: spot.y });
  return diffOps(doc, draft);
}

function truthy(v: Literal | undefined): boolean {
  return Boolean(v);
}

/** Replaces an instance by a copy of its component's tree with its prop values filled in. */
export function detachInstance(doc: DesignDocument, id: NodeId): Operation[] {
  const draft = draftOf(doc);
  const node = draft.nodes.get(id);
  if (!node || node.kind !== "instance") throw new Error("Select an instance");
  editable(draft, node.component);
  const of = editable(draft, node.of);
  if (of.rootId === null || !doc.nodes.has(of.rootId)) throw new Error("The component is empty");

  const values = new Map<string, Literal | undefined>();
  for (const p of of.props) values.set(p.name, typeof p.default === "object" ? undefined : p.default);
  for (const p of node.props) if (p.value.kind === "literal") values.set(p.name, p.value.value);
  const maps = new Map<string, VariantMap>();
  for (const c of doc.components.values()) for (const m of c.variantMaps) if (!maps.has(m.name)) maps.set(m.name, m);
  for (const m of of.variantMaps) maps.set(m.name, m);

  // The instance's own children and prop values give way to the copy.
  const gone = subtreeNodes(draft.nodes, id).map((n) => n.id);
  for (const g of gone) draft.nodes.delete(g);
  const ids = copySubtrees(draft, doc, [of.rootId], node.component, idMaker(doc), id);
  const root = draft.nodes.get(id)!;
  root.parentId = node.parentId;

  const resolve = (part: ClassPart): string => {
    const v = values.get(part.prop);
    if (part.kind === "prop") return v === undefined || typeof v === "boolean" ? "" : String(v);
    if (part.kind === "toggle") {
      const on = part.equals !== undefined ? String(v) === part.equals : truthy(v);
      return on ? part.on : part.off;
    }
    return maps.get(part.map)?.classes[String(v)] ?? "";
  };
  for (const copyId of ids.values()) {
    const n = draft.nodes.get(copyId)!;
    if (n.kind === "ref") {
      const v = values.get(n.prop);
      draft.nodes.set(copyId, { id: n.id, parentId: n.parentId, component: n.component, kind: "text", value: v === undefined ? "" : String(v) });
    } else if (n.kind === "element") {
      const el: ElementNode = n;
      const extra = el.className.parts.map(resolve).join(" ").split(/\s+/).filter(Boolean);
      el.className = { classes: [...el.className.classes, ...extra], parts: [] };
      el.attrs = el.attrs.flatMap((a) => {
        if (a.value.kind !== "prop") return [a];
        const v = values.get(a.value.prop);
        return v === undefined ? [] : [{ name: a.name, value: { kind: "literal" as const, value: v } }];
      });
    }
  }
  return diffOps(doc, draft);
}

/** Adds a variant prop with its options, an empty variant map and a variant class part on the root. */
export function addVariant(doc: DesignDocument, component: string, prop: string, options: string[]): Operation[] {
  const draft = draftOf(doc);
  const comp = editable(draft, component);
  checkNewProp(comp, prop);
  if (options.length === 0) throw new Error("A variant needs at least one option");
  comp.props.push({ name: prop, type: { kind: "variant", options: [...options] }, optional: true, default: options[0] });
  const map = lowerFirst(component) + upperFirst(prop);
  comp.variantMaps.push({ name: map, prop, classes: Object.fromEntries(options.map((o) => [o, ""])) });
  const root = comp.rootId === null ? undefined : draft.nodes.get(comp.rootId);
  if (root?.kind === "element") root.className.parts.push({ kind: "variant", map, prop });
  return diffOps(doc, draft);
}

export const edits = { exposeText, exposeImage, exposeVisibility, makeComponent, detachInstance, addVariant };

// Applying batches of operations to a document, with the batch that undoes them.

import type {
  Component,
  DesignDocument,
  Head,
  Item,
  Node,
  NodeId,
  NodePatch,
  Operation,
  OpErrorCode,
  OrderEntry,
  Page,
  PatchField,
  Theme,
} from "./model";
import { hasChildren } from "./model";
import { deepEqual } from "./equal";
import { MapWriter } from "./shared-map";
import { childIdsOf, propValueIds, renameComponents } from "./walk";

export class OpError extends Error {
  override readonly name = "OpError";
  readonly code: OpErrorCode;
  /** The operation that failed; absent for the check of component roots at the end. */
  readonly op?: Operation;

  constructor(code: OpErrorCode, message: string, op?: Operation) {
    super(message);
    this.code = code;
    this.op = op;
  }
}

export interface ApplyResult {
  doc: DesignDocument;
  inverse: Operation[];
}

export interface DetailedApplyResult extends ApplyResult {
  /** Nodes whose record differs by identity from the input (added, changed or removed). */
  changedIds: NodeId[];
  /** Whether components, pages, order, theme or head changed. */
  outside: boolean;
}

const PATCHABLE: Record<Node["kind"], readonly PatchField[]> = {
  element: ["tag", "className", "attrs"],
  instance: ["props"],
  text: ["value"],
  if: ["when"],
  ref: [],
  fragment: [],
  comment: [],
};
const PATCH_FIELDS: readonly PatchField[] = ["tag", "className", "attrs", "props", "value", "when"];

/** The patchable fields of a node kind. */
export function patchableFields(kind: Node["kind"]): readonly PatchField[] {
  return PATCHABLE[kind];
}

/** The fields named in a patch's `set`, ignoring names outside the patchable six. */
export function patchFieldsOf(set: NodePatch): PatchField[] {
  return PATCH_FIELDS.filter((f) => set[f] !== undefined);
}

function isIndex(index: unknown, length: number): boolean {
  return Number.isInteger(index) && (index as number) >= 0 && (index as number) <= length;
}

function indexError(index: number, length: number, op: Operation): OpError {
  return new OpError("bad-index", `Index ${index} is outside 0 to ${length}.`, op);
}

// A working copy of a document: the node and component maps are written through
// writers that share everything unchanged with the input.
class Working {
  readonly input: DesignDocument;
  nodes: MapWriter<NodeId, Node>;
  components: MapWriter<string, Component>;
  pages: Page[];
  order: OrderEntry[];
  theme: Theme;
  head: Head;
  touched = new Set<NodeId>();
  written = new Set<string>();

  constructor(doc: DesignDocument) {
    this.input = doc;
    this.nodes = new MapWriter(doc.nodes);
    this.components = new MapWriter(doc.components);
    this.pages = doc.pages;
    this.order = doc.order;
    this.theme = doc.theme;
    this.head = doc.head;
  }

  node(id: NodeId): Node | undefined {
    return this.nodes.get(id);
  }

  setNode(node: Node): void {
    this.nodes.set(node.id, node);
    this.touched.add(node.id);
  }

  deleteNode(id: NodeId): void {
    this.nodes.delete(id);
    this.touched.add(id);
  }

  setComponent(comp: Component): void {
    this.components.set(comp.name, comp);
    this.written.add(comp.name);
  }

  document(): DesignDocument {
    const nodes = this.nodes.finish();
    const components = this.components.finish();
    const d = this.input;
    if (
      nodes === d.nodes &&
      components === d.components &&
      this.pages === d.pages &&
      this.order === d.order &&
      this.theme === d.theme &&
      this.head === d.head
    ) {
      return d;
    }
    return {
      format: d.format,
      head: this.head,
      theme: this.theme,
      components,
      order: this.order,
      pages: this.pages,
      nodes,
    };
  }

  /** Continue from a document built elsewhere from this working state. */
  adopt(doc: DesignDocument, changed: NodeId[]): void {
    this.nodes = new MapWriter(doc.nodes);
    this.components = new MapWriter(doc.components);
    this.pages = doc.pages;
    this.order = doc.order;
    for (const id of changed) this.touched.add(id);
  }
}

function withComponentAndParent(node: Node, component: string, parentId: NodeId | null | undefined): Node {
  const parent = parentId === undefined ? node.parentId : parentId;
  if (node.component === component && node.parentId === parent) return node;
  return { ...node, component, parentId: parent };
}

function applyInsert(w: Working, op: Extract<Operation, { op: "insert" }>): Operation[] {
  const comp = w.components.get(op.component);
  if (!comp) throw new OpError("missing", `There is no component ${op.component}.`, op);
  if (!Array.isArray(op.nodes) || op.nodes.length === 0) {
    throw new OpError("bad-subtree", "An insert needs at least one node.", op);
  }
  const batch = new Map<NodeId, Node>();
  for (const n of op.nodes) {
    if (batch.has(n.id) || w.nodes.has(n.id)) {
      throw new OpError("taken", `The node id ${n.id} is already in use.`, op);
    }
    batch.set(n.id, n);
  }
  const first = op.nodes[0];
  const reached = new Set<NodeId>([first.id]);
  const stack: Node[] = [first];
  while (stack.length > 0) {
    const n = stack.pop()!;
    for (const c of childIdsOf(n)) {
      const child = batch.get(c);
      if (!child || child.parentId !== n.id || reached.has(c)) {
        throw new OpError("bad-subtree", `Node ${c} is not a well-formed child of ${n.id}.`, op);
      }
      reached.add(c);
      stack.push(child);
    }
    for (const c of propValueIds(n)) {
      const value = batch.get(c);
      if (!value || (value.parentId !== n.id && value.parentId !== null) || reached.has(c)) {
        throw new OpError("bad-subtree", `Node ${c} is not a well-formed child of ${n.id}.`, op);
      }
      reached.add(c);
      stack.push(value);
    }
  }
  if (reached.size !== batch.size) {
    throw new OpError("bad-subtree", "Some inserted nodes are not in the subtree of the first.", op);
  }

  if (op.parentId === null) {
    if (op.index !== -1) {
      if (op.index !== 0) throw new OpError("bad-index", "A component root is inserted at index 0.", op);
      if (comp.rootId !== null && comp.rootId !== first.id) {
        throw new OpError("taken", `Component ${op.component} already has a root.`, op);
      }
      if (comp.rootId !== first.id) w.setComponent({ ...comp, rootId: first.id });
    }
  } else {
    const parent = w.node(op.parentId);
    if (!parent) throw new OpError("missing", `There is no node ${op.parentId}.`, op);
    if (!hasChildren(parent)) throw new OpError("bad-parent", `A ${parent.kind} node has no children.`, op);
    if (parent.component !== op.component) {
      throw new OpError("bad-parent", `Node ${op.parentId} belongs to another component.`, op);
    }
    if (op.index === -1) {
      if (parent.kind !== "instance") {
        throw new OpError("bad-parent", "Only an instance holds prop value nodes.", op);
      }
    } else {
      if (!isIndex(op.index, parent.childIds.length)) throw indexError(op.index, parent.childIds.length, op);
      const childIds = parent.childIds.slice();
      childIds.splice(op.index, 0, first.id);
      w.setNode({ ...parent, childIds });
    }
  }
  op.nodes.forEach((n, i) => w.setNode(withComponentAndParent(n, op.component, i === 0 ? op.parentId : undefined)));
  return [{ op: "remove", id: first.id }];
}

// What a removal takes with a node, and what its inverse needs besides the insert.
interface Taken {
  /** In the order of `subtreeNodes`; an instance that named values it does not own comes without those names. */
  nodes: Node[];
  /** Patches that give those instances back the props they had. */
  restore: Operation[];
}

// Child lists always agree with their children's parentId, but an instance's props can
// lag behind: within one batch a value is removed, inserted under another instance and
// only then cleared from the old instance's props, if ever (the old instance may go
// instead). So an instance takes with it only the values that are its own, by their
// parentId; a parentless value, which a sound document allows, is its own unless an
// instance taken before it already claimed it. A name left behind has no node to be
// inserted with, so the insert of the inverse leaves it out and a patch puts it back.
function takenSubtree(w: Working, id: NodeId): Taken {
  const nodes: Node[] = [];
  const restore: Operation[] = [];
  const seen = new Set<NodeId>();
  const claimed = new Set<NodeId>();
  const stack: NodeId[] = [id];
  while (stack.length > 0) {
    const next = stack.pop()!;
    if (seen.has(next)) continue;
    const node = w.node(next);
    if (!node) continue;
    seen.add(next);
    let record = node;
    if (node.kind === "instance") {
      const props = node.props.filter((p) => {
        if (p.value.kind !== "node") return true;
        const value = w.node(p.value.id);
        const own = value !== undefined && (value.parentId === node.id || value.parentId === null) && !claimed.has(value.id);
        if (own) claimed.add(value.id);
        return own;
      });
      if (props.length !== node.props.length) {
        record = { ...node, props };
        restore.push({ op: "patch", id: node.id, set: { props: node.props } });
      }
    }
    nodes.push(record);
    const kids = childIdsOf(record);
    for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
    const held = propValueIds(record);
    for (let i = held.length - 1; i >= 0; i--) stack.push(held[i]);
  }
  return { nodes, restore };
}

function applyRemove(w: Working, op: Extract<Operation, { op: "remove" }>): Operation[] {
  const node = w.node(op.id);
  if (!node) throw new OpError("missing", `There is no node ${op.id}.`, op);
  let index = -1;
  if (node.parentId === null) {
    const comp = w.components.get(node.component);
    if (comp && comp.rootId === node.id) {
      index = 0;
      w.setComponent({ ...comp, rootId: null });
    }
  } else {
    const parent = w.node(node.parentId);
    const at = parent ? childIdsOf(parent).indexOf(node.id) : -1;
    if (parent && hasChildren(parent) && at >= 0) {
      index = at;
      const childIds = parent.childIds.slice();
      childIds.splice(at, 1);
      w.setNode({ ...parent, childIds });
    }
  }
  const { nodes: subtree, restore } = takenSubtree(w, node.id);
  for (const n of subtree) w.deleteNode(n.id);
  return [{ op: "insert", component: node.component, parentId: node.parentId, index, nodes: subtree }, ...restore];
}

function applyMove(w: Working, op: Extract<Operation, { op: "move" }>): Operation[] {
  const node = w.node(op.id);
  if (!node) throw new OpError("missing", `There is no node ${op.id}.`, op);
  const oldParent = node.parentId === null ? undefined : w.node(node.parentId);
  const oldIndex = oldParent ? childIdsOf(oldParent).indexOf(node.id) : -1;
  if (!oldParent || !hasChildren(oldParent) || oldIndex < 0) {
    throw new OpError("bad-parent", `Node ${op.id} is not in a child list, so it cannot move.`, op);
  }
  const target = w.node(op.parentId);
  if (!target) throw new OpError("missing", `There is no node ${op.parentId}.`, op);
  if (!hasChildren(target)) throw new OpError("bad-parent", `A ${target.kind} node has no children.`, op);

  const cycle = () => new OpError("cycle", `Node ${op.id} cannot move inside itself.`, op);
  let cur: Node | undefined = target;
  let steps = 0;
  while (cur) {
    if (cur.id === node.id) throw cycle();
    if (++steps > w.nodes.size) throw cycle();
    if (cur.parentId === null) {
      const isRoot = w.components.get(cur.component)?.rootId === cur.id;
      if (!isRoot && takenSubtree(w, node.id).nodes.some((n) => n.id === target.id)) throw cycle();
      break;
    }
    cur = w.node(cur.parentId);
  }

  const inverse: Operation[] = [{ op: "move", id: op.id, parentId: oldParent.id, index: oldIndex }];
  if (target.id === oldParent.id) {
    const without = oldParent.childIds.filter((c) => c !== node.id);
    if (!isIndex(op.index, without.length)) throw indexError(op.index, without.length, op);
    without.splice(op.index, 0, node.id);
    if (!deepEqual(without, oldParent.childIds)) w.setNode({ ...oldParent, childIds: without });
    return inverse;
  }
  if (!isIndex(op.index, target.childIds.length)) throw indexError(op.index, target.childIds.length, op);
  w.setNode({ ...oldParent, childIds: oldParent.childIds.filter((c) => c !== node.id) });
  const childIds = target.childIds.slice();
  childIds.splice(op.index, 0, node.id);
  w.setNode({ ...target, childIds });
  if (target.component !== node.component) {
    // The records as they are, names of values held elsewhere included: only the component changes.
    for (const { id } of takenSubtree(w, node.id).nodes) {
      const n = w.node(id)!;
      w.setNode(n.id === node.id ? { ...n, component: target.component, parentId: target.id } : { ...n, component: target.component });
    }
  } else {
    w.setNode({ ...(w.node(node.id) as Node), parentId: target.id });
  }
  return inverse;
}

function applyPatch(w: Working, op: Extract<Operation, { op: "patch" }>): Operation[] {
  const node = w.node(op.id);
  if (!node) throw new OpError("missing", `There is no node ${op.id}.`, op);
  const set = (op.set ?? {}) as NodePatch;
  const fields = patchFieldsOf(set);
  const allowed = PATCHABLE[node.kind];
  for (const f of fields) {
    if (!allowed.includes(f)) throw new OpError("bad-field", `A ${node.kind} node has no field ${f}.`, op);
  }
  const record = node as unknown as Record<string, unknown>;
  const old: Record<string, unknown> = {};
  let differs = false;
  for (const f of fields) {
    old[f] = record[f];
    if (!deepEqual(record[f], set[f])) differs = true;
  }
  if (differs) {
    const next: Record<string, unknown> = { ...node };
    for (const f of fields) next[f] = set[f];
    w.setNode(next as unknown as Node);
  }
  return [{ op: "patch", id: op.id, set: old as NodePatch }];
}

function applyComponent(w: Working, op: Extract<Operation, { op: "component" }>): Operation[] {
  const old = w.components.get(op.name);
  if (op.set === null) {
    if (!old) throw new OpError("missing", `There is no component ${op.name}.`, op);
    let instances = 0;
    const ofComponent: Node[] = [];
    for (const n of w.nodes.entries()) {
      const node = n[1];
      if (node.kind === "instance" && node.of === op.name && node.component !== op.name) instances++;
      if (node.component === op.name) ofComponent.push(node);
    }
    let items = 0;
    for (const p of w.pages) for (const it of p.items) if (it.component === op.name) items++;
    if (instances > 0 || items > 0) {
      throw new OpError(
        "bad-component",
        `Component ${op.name} is still used by ${instances} instances and ${items} canvas items.`,
        op,
      );
    }
    const inverse: Operation[] = [{ op: "component", name: op.name, set: old }];
    const root = old.rootId === null ? undefined : w.node(old.rootId);
    const tops: Node[] = [];
    if (root && root.parentId === null && root.component === op.name) tops.push(root);
    for (const n of ofComponent) if (n.parentId === null && n !== root) tops.push(n);
    const covered = new Set<NodeId>();
    const restore: Operation[] = [];
    for (const top of tops) {
      if (covered.has(top.id)) continue;
      const taken = takenSubtree(w, top.id);
      const subtree = taken.nodes.filter((n) => !covered.has(n.id));
      for (const n of subtree) covered.add(n.id);
      inverse.push({ op: "insert", component: op.name, parentId: null, index: top === root ? 0 : -1, nodes: subtree });
      restore.push(...taken.restore);
    }
    inverse.push(...restore, { op: "order", set: w.order });
    for (const n of ofComponent) w.deleteNode(n.id);
    w.components.delete(op.name);
    w.written.delete(op.name);
    w.order = w.order.filter((e) => !(e.kind === "component" && e.name === op.name));
    return inverse;
  }
  if (op.set.name !== op.name) {
    throw new OpError("bad-component", `The record of ${op.name} is named ${op.set.name}.`, op);
  }
  if (old) {
    if (old !== op.set) w.setComponent(op.set);
    return [{ op: "component", name: op.name, set: old }];
  }
  w.setComponent(op.set);
  w.order = [...w.order, { kind: "component", name: op.name }];
  return [{ op: "component", name: op.name, set: null }];
}

function applyRename(w: Working, op: Extract<Operation, { op: "rename" }>): Operation[] {
  if (!w.components.has(op.from)) throw new OpError("missing", `There is no component ${op.from}.`, op);
  if (op.to !== op.from) {
    if (w.components.has(op.to)) throw new OpError("taken", `A component named ${op.to} already exists.`, op);
    let referred = false;
    for (const [, n] of w.nodes.entries()) if (n.kind === "instance" && n.of === op.to) referred = true;
    for (const p of w.pages) for (const it of p.items) if (it.component === op.to) referred = true;
    if (referred) throw new OpError("bad-component", `Instances or items already refer to ${op.to}.`, op);
    const { doc, changed } = renameComponents(w.document(), new Map([[op.from, op.to]]));
    w.adopt(doc, changed);
    if (w.written.delete(op.from)) w.written.add(op.to);
    w.written.add(op.to);
  }
  return [{ op: "rename", from: op.to, to: op.from }];
}

function checkItems(w: Working, items: Item[], skipPage: number, op: Operation): void {
  const others = new Set<string>();
  w.pages.forEach((p, i) => {
    if (i !== skipPage) for (const it of p.items) others.add(it.id);
  });
  const seen = new Set<string>();
  for (const it of items) {
    if (others.has(it.id) || seen.has(it.id)) throw new OpError("taken", `The item id ${it.id} is already in use.`, op);
    seen.add(it.id);
    if (!w.components.has(it.component)) {
      throw new OpError("missing", `Item ${it.id} renders a missing component ${it.component}.`, op);
    }
  }
}

function applyPage(w: Working, op: Extract<Operation, { op: "page" }>): Operation[] {
  const at = Number.isInteger(op.index) ? w.pages[op.index] : undefined;
  if (op.set === null) {
    if (!at) throw new OpError("missing", `There is no page at index ${op.index}.`, op);
    w.pages = w.pages.filter((_, i) => i !== op.index);
    return [{ op: "page", index: op.index, set: at }];
  }
  if (at && at.id === op.set.id) {
    if (at !== op.set) {
      checkItems(w, op.set.items, op.index, op);
      w.pages = w.pages.map((p, i) => (i === op.index ? op.set! : p));
    }
    return [{ op: "page", index: op.index, set: at }];
  }
  if (w.pages.some((p) => p.id === op.set!.id)) {
    throw new OpError("taken", `A page with the id ${op.set.id} already exists.`, op);
  }
  if (!isIndex(op.index, w.pages.length)) throw indexError(op.index, w.pages.length, op);
  checkItems(w, op.set.items, -1, op);
  const pages = w.pages.slice();
  pages.splice(op.index, 0, op.set);
  w.pages = pages;
  return [{ op: "page", index: op.index, set: null }];
}

function applyItem(w: Working, op: Extract<Operation, { op: "item" }>): Operation[] {
  const pageIndex = w.pages.findIndex((p) => p.id === op.pageId);
  if (pageIndex < 0) throw new OpError("missing", `There is no page ${op.pageId}.`, op);
  const page = w.pages[pageIndex];
  const at = Number.isInteger(op.index) ? page.items[op.index] : undefined;
  const putPage = (items: Item[]) => {
    w.pages = w.pages.map((p, i) => (i === pageIndex ? { ...page, items } : p));
  };
  if (op.set === null) {
    if (!at) throw new OpError("missing", `There is no item at index ${op.index}.`, op);
    putPage(page.items.filter((_, i) => i !== op.index));
    return [{ op: "item", pageId: op.pageId, index: op.index, set: at }];
  }
  const set = op.set;
  const taken = (id: string, except?: Item) =>
    w.pages.some((p) => p.items.some((it) => it.id === id && it !== except));
  if (at && at.id === set.id) {
    if (at !== set) {
      if (!w.components.has(set.component)) {
        throw new OpError("missing", `Item ${set.id} renders a missing component ${set.component}.`, op);
      }
      putPage(page.items.map((it, i) => (i === op.index ? set : it)));
    }
    return [{ op: "item", pageId: op.pageId, index: op.index, set: at }];
  }
  if (!isIndex(op.index, page.items.length)) throw indexError(op.index, page.items.length, op);
  if (taken(set.id)) throw new OpError("taken", `The item id ${set.id} is already in use.`, op);
  if (!w.components.has(set.component)) {
    throw new OpError("missing", `Item ${set.id} renders a missing component ${set.component}.`, op);
  }
  const items = page.items.slice();
  items.splice(op.index, 0, set);
  putPage(items);
  return [{ op: "item", pageId: op.pageId, index: op.index, set: null }];
}

function applyOrder(w: Working, op: Extract<Operation, { op: "order" }>): Operation[] {
  const names = new Set<string>();
  const raws = new Set<string>();
  for (const e of op.set) {
    if (e.kind === "component") {
      if (names.has(e.name) || !w.components.has(e.name)) {
        throw new OpError("bad-component", "The order must list each component once.", op);
      }
      names.add(e.name);
    } else {
      if (raws.has(e.id)) throw new OpError("bad-component", "The order must list each component once.", op);
      raws.add(e.id);
    }
  }
  if (names.size !== w.components.size) {
    throw new OpError("bad-component", "The order must list every component.", op);
  }
  const old = w.order;
  if (!deepEqual(old, op.set)) w.order = op.set;
  return [{ op: "order", set: old }];
}

// Shapes that fail here are not operations at all, so they get the unknown-op error
// instead of an exception from deep inside or a broken record in the document.
type Rec = Record<string, unknown>;
const isObj = (v: unknown): v is Rec => typeof v === "object" && v !== null && !Array.isArray(v);
const isStr = (v: unknown) => typeof v === "string";
const isNum = (v: unknown) => typeof v === "number" && Number.isFinite(v);
const isArr = (v: unknown, each: (x: unknown) => boolean = () => true) => Array.isArray(v) && v.every(each);
const isLiteral = (v: unknown) => isStr(v) || isNum(v) || typeof v === "boolean";
const isClassName = (v: unknown) => isObj(v) && isArr(v.classes, isStr) && isArr(v.parts, isObj);
const isCondition = (v: unknown): boolean =>
  isObj(v) && isStr(v.prop) && ["truthy", "falsy", "eq", "neq"].includes(v.op as string) &&
  (v.and === undefined || isArr(v.and, isCondition)) && (v.or === undefined || isArr(v.or, isCondition));
const isValue = (v: unknown) => isObj(v) && isStr(v.kind);
const isNamedValue = (v: unknown) => isObj(v) && isStr(v.name) && isValue(v.value);

function isNode(v: unknown): boolean {
  if (!isObj(v) || !isStr(v.id) || !(v.parentId === null || v.parentId === undefined || isStr(v.parentId))) return false;
  switch (v.kind) {
    case "element":
      return isStr(v.tag) && isClassName(v.className) && isArr(v.attrs, isNamedValue) && isArr(v.childIds, isStr);
    case "instance":
      return isStr(v.of) && isArr(v.props, isNamedValue) && isArr(v.childIds, isStr);
    case "if":
      return isCondition(v.when) && isArr(v.childIds, isStr);
    case "fragment":
      return isArr(v.childIds, isStr);
    case "text":
      return isStr(v.value);
    case "ref":
      return isStr(v.prop);
    case "comment":
      return isStr(v.text);
    default:
      return false;
  }
}

function isPatch(v: unknown): boolean {
  if (!isObj(v)) return false;
  return (v.tag === undefined || isStr(v.tag)) && (v.className === undefined || isClassName(v.className)) &&
    (v.attrs === undefined || isArr(v.attrs, isNamedValue)) && (v.props === undefined || isArr(v.props, isNamedValue)) &&
    (v.value === undefined || isStr(v.value)) && (v.when === undefined || isCondition(v.when));
}

const isComponent = (v: unknown) =>
  isObj(v) && isStr(v.name) && isArr(v.props, (p) => isObj(p) && isStr(p.name) && isObj(p.type)) &&
  isArr(v.variantMaps, (m) => isObj(m) && isStr(m.name) && isObj(m.classes)) && (v.rootId === null || isStr(v.rootId));
const isItem = (v: unknown) =>
  isObj(v) && isStr(v.id) && isStr(v.component) && isObj(v.props) && Object.values(v.props).every(isLiteral) && isNum(v.x) && isNum(v.y) &&
  (v.width === undefined || isNum(v.width)) && (v.height === undefined || isNum(v.height));
const isPage = (v: unknown) => isObj(v) && isStr(v.id) && isStr(v.name) && (v.kind === "canvas" || v.kind === "components") && isArr(v.items, isItem);
const isOrderEntry = (v: unknown) => isObj(v) && ((v.kind === "component" && isStr(v.name)) || (v.kind === "raw" && isStr(v.id) && isStr(v.source)));
const isTheme = (v: unknown) => isObj(v) && isArr(v.tokens, isObj) && isArr(v.modes, isObj) && isStr(v.extraCss);
const isHead = (v: unknown) => isObj(v) && isStr(v.title) && isStr(v.lang) && isArr(v.fonts, isObj) && isArr(v.extra, isStr);

function wellShaped(op: Operation): boolean {
  const o = op as unknown as Rec;
  switch (op.op) {
    case "insert":
      return isStr(o.component) && (o.parentId === null || isStr(o.parentId)) && isNum(o.index) && isArr(o.nodes, isNode);
    case "remove":
      return isStr(o.id);
    case "move":
      return isStr(o.id) && isStr(o.parentId) && isNum(o.index);
    case "patch":
      return isStr(o.id) && isPatch(o.set);
    case "component":
      return isStr(o.name) && (o.set === null || isComponent(o.set));
    case "rename":
      return isStr(o.from) && isStr(o.to);
    case "page":
      return isNum(o.index) && (o.set === null || isPage(o.set));
    case "item":
      return isStr(o.pageId) && isNum(o.index) && (o.set === null || isItem(o.set));
    case "order":
      return isArr(o.set, isOrderEntry);
    case "theme":
      return isTheme(o.set);
    case "head":
      return isHead(o.set);
    default:
      return false;
  }
}

function applyOne(w: Working, op: Operation): Operation[] {
  if (!isObj(op) || !wellShaped(op)) {
    throw new OpError("bad-field", `Unknown op ${JSON.stringify(op)}.`, op);
  }
  switch (op.op) {
    case "insert":
      return applyInsert(w, op);
    case "remove":
      return applyRemove(w, op);
    case "move":
      return applyMove(w, op);
    case "patch":
      return applyPatch(w, op);
    case "component":
      return applyComponent(w, op);
    case "rename":
      return applyRename(w, op);
    case "page":
      return applyPage(w, op);
    case "item":
      return applyItem(w, op);
    case "order":
      return applyOrder(w, op);
    case "theme": {
      const old = w.theme;
      w.theme = op.set;
      return [{ op: "theme", set: old }];
    }
    case "head": {
      const old = w.head;
      w.head = op.set;
      return [{ op: "head", set: old }];
    }
  }
}

/** Applies a batch; also tells which nodes changed and whether anything else did. */
export function applyOpsDetailed(doc: DesignDocument, ops: readonly Operation[]): DetailedApplyResult {
  const w = new Working(doc);
  const inverses: Operation[][] = [];
  for (const op of ops) inverses.push(applyOne(w, op));
  for (const name of w.written) {
    const comp = w.components.get(name);
    if (!comp || comp.rootId === null) continue;
    const root = w.node(comp.rootId);
    if (!root || root.parentId !== null || root.component !== name) {
      throw new OpError("bad-component", `The root ${comp.rootId} of ${name} is not one of its top nodes.`);
    }
  }
  const next = w.document();
  const inverse: Operation[] = [];
  for (let i = inverses.length - 1; i >= 0; i--) inverse.push(...inverses[i]);
  const changedIds: NodeId[] = [];
  if (next.nodes !== doc.nodes) {
    for (const id of w.touched) if (next.nodes.get(id) !== doc.nodes.get(id)) changedIds.push(id);
  }
  let outside =
    next.pages !== doc.pages || next.order !== doc.order || next.theme !== doc.theme || next.head !== doc.head;
  if (!outside && next.components !== doc.components) {
    outside = next.components.size !== doc.components.size;
    for (const [name, comp] of next.components) if (doc.components.get(name) !== comp) outside = true;
  }
  return { doc: next, inverse, changedIds, outside };
}

/** Applies a batch in order and returns the new document and the batch that undoes it. */
export function applyOps(doc: DesignDocument, ops: readonly Operation[]): ApplyResult {
  const { doc: next, inverse } = applyOpsDetailed(doc, ops);
  return { doc: next, inverse };
}

/** Whether a value read from outside (such as a kept execute history) is a well-formed operation. */
export function isOperation(value: unknown): value is Operation {
  return isObj(value) && isStr(value.op) && wellShaped(value as unknown as Operation) === true;
}

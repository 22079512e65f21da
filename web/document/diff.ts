// The batch of operations that turns one document into another.

import type { DesignDocument, Item, Node, NodeId, NodePatch, Operation, Page, Slot } from "./model";
import { hasChildren } from "./model";
import { deepEqual } from "./equal";
import { applyOps, patchableFields } from "./ops";
import { checkDocument } from "./check";
import { childIdsOf, propValueIds, subtreeNodes, topNodesByComponent } from "./walk";

// Applies every produced operation at once, so each step sees the earlier ones and
// every operation is checked against the document it will meet.
class Recorder {
  doc: DesignDocument;
  readonly ops: Operation[] = [];

  constructor(doc: DesignDocument) {
    this.doc = doc;
  }

  emit(op: Operation): void {
    this.doc = applyOps(this.doc, [op]).doc;
    this.ops.push(op);
  }
}

function holders(doc: DesignDocument): Map<NodeId, NodeId> {
  const held = new Map<NodeId, NodeId>();
  for (const n of doc.nodes.values()) for (const v of propValueIds(n)) held.set(v, n.id);
  return held;
}

/** The after-record of a node cut down to what can be inserted now: existing descendants are left out. */
function insertable(after: DesignDocument, cur: DesignDocument, id: NodeId): Node[] {
  const out: Node[] = [];
  const stack: NodeId[] = [id];
  while (stack.length > 0) {
    const nid = stack.pop()!;
    const node = after.nodes.get(nid)!;
    let rec: Node = node;
    if (hasChildren(node)) {
      const kept = node.childIds.filter((c) => after.nodes.has(c) && !cur.nodes.has(c));
      if (kept.length !== node.childIds.length) rec = { ...rec, childIds: kept } as Node;
    }
    let held: NodeId[] = [];
    if (rec.kind === "instance") {
      const props = rec.props.filter((p) => p.value.kind !== "node" || (after.nodes.has(p.value.id) && !cur.nodes.has(p.value.id)));
      if (props.length !== rec.props.length) rec = { ...rec, props };
      held = propValueIds(rec);
    }
    out.push(rec);
    const kids = childIdsOf(rec);
    for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
    for (let i = held.length - 1; i >= 0; i--) stack.push(held[i]);
  }
  return out;
}

function diffRenames(r: Recorder, after: DesignDocument): void {
  const before = r.doc;
  const afterByRoot = new Map<NodeId, string>();
  for (const [name, comp] of after.components) if (comp.rootId !== null) afterByRoot.set(comp.rootId, name);
  const match = new Map<string, string>();
  const claimed = new Set<string>();
  for (const [name, comp] of before.components) {
    const target = comp.rootId === null ? undefined : afterByRoot.get(comp.rootId);
    if (target !== undefined && !claimed.has(target)) {
      match.set(name, target);
      claimed.add(target);
    }
  }
  for (const name of before.components.keys()) {
    if (!match.has(name) && after.components.has(name) && !claimed.has(name)) match.set(name, name);
  }
  let serial = 0;
  const temporary = (name: string) => {
    let t: string;
    do t = `${name}\u0000${++serial}`;
    while (r.doc.components.has(t) || after.components.has(t));
    return t;
  };
  const pending: { from: string; to: string }[] = [];
  for (const [from, to] of match) if (from !== to) pending.push({ from, to });
  const wanted = new Set(pending.map((p) => p.to));
  for (const name of before.components.keys()) {
    if (!match.has(name) && wanted.has(name)) r.emit({ op: "rename", from: name, to: temporary(name) });
  }
  while (pending.length > 0) {
    const free = pending.findIndex((p) => !r.doc.components.has(p.to));
    if (free >= 0) {
      const [p] = pending.splice(free, 1);
      r.emit({ op: "rename", from: p.from, to: p.to });
    } else {
      const first = pending[0];
      const t = temporary(first.from);
      r.emit({ op: "rename", from: first.from, to: t });
      first.from = t;
    }
  }
}

/** Every (parent, child) link of the child lists. */
function childLinks(doc: DesignDocument): Set<string> {
  const links = new Set<string>();
  for (const n of doc.nodes.values()) for (const c of childIdsOf(n)) links.add(`${n.id}\u0000${c}`);
  return links;
}

/** The kind of slot of a node (root, default, child or prop value), without searching its parent's list. */
function slotKind(doc: DesignDocument, node: Node, links: Set<string>): Slot["kind"] {
  if (node.parentId === null) return doc.components.get(node.component)?.rootId === node.id ? "root" : "default";
  return links.has(`${node.parentId}\u0000${node.id}`) ? "child" : "prop";
}

function diffReidentified(r: Recorder, after: DesignDocument): void {
  const cur = r.doc;
  const heldCur = holders(cur);
  const heldAfter = holders(after);
  const listedCur = childLinks(cur);
  const listedAfter = childLinks(after);
  const doomed: NodeId[] = [];
  for (const node of cur.nodes.values()) {
    const other = after.nodes.get(node.id);
    if (!other) {
      const comp = cur.components.get(node.component);
      if (comp?.rootId === node.id) doomed.push(node.id);
      continue;
    }
    let gone = other.kind !== node.kind;
    if (!gone && node.kind === "instance" && other.kind === "instance") gone = node.of !== other.of;
    if (!gone && node.kind === "ref" && other.kind === "ref") gone = node.prop !== other.prop;
    if (!gone && node.kind === "comment" && other.kind === "comment") gone = node.text !== other.text;
    if (!gone) {
      const h = heldCur.get(node.id);
      const ha = heldAfter.get(node.id);
      if (h !== ha) gone = true;
      else if (h === undefined) {
        const slot = slotKind(cur, node, listedCur);
        gone = slot !== slotKind(after, other, listedAfter) || (slot !== "child" && node.component !== other.component);
      }
    }
    if (gone) doomed.push(node.id);
  }
  for (const id of doomed) {
    if (!r.doc.nodes.has(id)) continue;
    r.emit({ op: "remove", id });
    // A value that changes holders comes back under the same id. Until the patches at
    // the end, the old holder's record would still name it, and removing that holder
    // in between would take the value along when it is parentless, so the name goes now.
    const was = heldCur.get(id);
    const holder = was === undefined || was === heldAfter.get(id) ? undefined : r.doc.nodes.get(was);
    if (holder?.kind === "instance" && propValueIds(holder).includes(id)) {
      r.emit({ op: "patch", id: holder.id, set: { props: holder.props.filter((p) => !(p.value.kind === "node" && p.value.id === id)) } });
    }
  }
}

function diffStructure(r: Recorder, after: DesignDocument): void {
  const tops = topNodesByComponent(after);
  for (const entry of after.order) {
    if (entry.kind !== "component") continue;
    const comp = after.components.get(entry.name);
    if (!comp) continue;
    const stack: NodeId[] = [];
    const list = tops.get(entry.name) ?? [];
    for (const top of list) {
      if (r.doc.nodes.has(top.id)) continue;
      r.emit({
        op: "insert",
        component: entry.name,
        parentId: null,
        index: comp.rootId === top.id ? 0 : -1,
        nodes: insertable(after, r.doc, top.id),
      });
    }
    for (let t = list.length - 1; t >= 0; t--) stack.push(list[t].id);
    const seen = new Set<NodeId>();
    while (stack.length > 0) {
      const id = stack.pop()!;
      if (seen.has(id)) continue;
      seen.add(id);
      const node = after.nodes.get(id)!;
      for (const v of propValueIds(node)) {
        const value = after.nodes.get(v);
        if (value && !r.doc.nodes.has(v)) {
          r.emit({
            op: "insert",
            component: node.component,
            parentId: value.parentId,
            index: -1,
            nodes: insertable(after, r.doc, v),
          });
        }
      }
      const wanted = childIdsOf(node).filter((c) => after.nodes.has(c));
      const wantedSet = new Set(wanted);
      let pos = 0;
      for (const c of wanted) {
        const parent = r.doc.nodes.get(id)!;
        const curList = childIdsOf(parent);
        while (pos < curList.length && !wantedSet.has(curList[pos])) pos++;
        if (curList[pos] !== c) {
          if (r.doc.nodes.has(c)) r.emit({ op: "move", id: c, parentId: id, index: pos });
          else r.emit({ op: "insert", component: parent.component, parentId: id, index: pos, nodes: insertable(after, r.doc, c) });
        }
        pos++;
      }
      const kids = [...propValueIds(node).filter((v) => after.nodes.has(v)), ...wanted];
      for (let i = kids.length - 1; i >= 0; i--) stack.push(kids[i]);
    }
  }
}

function diffLeftovers(r: Recorder, after: DesignDocument): void {
  const tops = topNodesByComponent(r.doc);
  const doomed: NodeId[] = [];
  const visited = new Set<NodeId>();
  for (const list of tops.values()) {
    for (const top of list) {
      for (const n of subtreeNodes(r.doc.nodes, top.id)) {
        visited.add(n.id);
        if (!after.nodes.has(n.id)) doomed.push(n.id);
      }
    }
  }
  for (const id of r.doc.nodes.keys()) if (!visited.has(id) && !after.nodes.has(id)) doomed.push(id);
  for (const id of doomed) if (r.doc.nodes.has(id)) r.emit({ op: "remove", id });
}

function diffPatches(r: Recorder, after: DesignDocument): void {
  for (const [id, node] of r.doc.nodes) {
    const other = after.nodes.get(id);
    if (!other || other === node || other.kind !== node.kind) continue;
    const set: Record<string, unknown> = {};
    let any = false;
    const a = node as unknown as Record<string, unknown>;
    const b = other as unknown as Record<string, unknown>;
    for (const f of patchableFields(node.kind)) {
      if (!deepEqual(a[f], b[f])) {
        set[f] = b[f];
        any = true;
      }
    }
    if (any) r.emit({ op: "patch", id, set: set as NodePatch });
  }
}

function diffComponents(r: Recorder, after: DesignDocument): void {
  for (const [name, comp] of after.components) {
    const cur = r.doc.components.get(name);
    if (cur && cur !== comp && !deepEqual(cur, comp)) r.emit({ op: "component", name, set: comp });
  }
}

function diffPages(r: Recorder, after: DesignDocument): void {
  const afterPages = new Map<string, Page>(after.pages.map((p) => [p.id, p]));
  for (let i = r.doc.pages.length - 1; i >= 0; i--) {
    if (!afterPages.has(r.doc.pages[i].id)) r.emit({ op: "page", index: i, set: null });
  }
  for (const page of r.doc.pages) {
    const keep = new Set(afterPages.get(page.id)!.items.map((it) => it.id));
    for (let i = page.items.length - 1; i >= 0; i--) {
      if (!keep.has(page.items[i].id)) r.emit({ op: "item", pageId: page.id, index: i, set: null });
    }
  }
  after.pages.forEach((page, i) => {
    const at = r.doc.pages[i];
    if (at && at.id === page.id) return;
    const j = r.doc.pages.findIndex((p) => p.id === page.id);
    let record: Page = { ...page, items: [] };
    if (j >= 0) {
      record = r.doc.pages[j];
      r.emit({ op: "page", index: j, set: null });
    }
    r.emit({ op: "page", index: i, set: record });
  });
  for (const page of after.pages) {
    page.items.forEach((item: Item, i) => {
      const items = r.doc.pages.find((p) => p.id === page.id)!.items;
      const at = items[i];
      if (at && at.id === item.id) {
        if (at !== item && !deepEqual(at, item)) r.emit({ op: "item", pageId: page.id, index: i, set: item });
        return;
      }
      const j = items.findIndex((it) => it.id === item.id);
      if (j >= 0) r.emit({ op: "item", pageId: page.id, index: j, set: null });
      r.emit({ op: "item", pageId: page.id, index: i, set: item });
    });
  }
  after.pages.forEach((page, i) => {
    const at = r.doc.pages[i];
    if (at !== page && !deepEqual(at, page)) r.emit({ op: "page", index: i, set: page });
  });
}

/** Operations that, applied to `before`, give a document equal to `after`. */
export function diffOps(before: DesignDocument, after: DesignDocument): Operation[] {
  if (before === after) return [];
  // The steps below walk both trees; a broken one gets a sentence, not a crash.
  const broken = checkDocument(before);
  if (broken.length > 0) throw new Error(`The current document is not sound: ${broken[0]}.`);
  const problems = checkDocument(after);
  if (problems.length > 0) throw new Error(`The changed document is not sound: ${problems[0]}.`);
  const r = new Recorder(before);
  if (!deepEqual(before.head, after.head)) r.emit({ op: "head", set: after.head });
  if (!deepEqual(before.theme, after.theme)) r.emit({ op: "theme", set: after.theme });
  diffRenames(r, after);
  diffReidentified(r, after);
  for (const [name, comp] of after.components) {
    if (!r.doc.components.has(name)) r.emit({ op: "component", name, set: { ...comp, rootId: null } });
  }
  diffStructure(r, after);
  diffLeftovers(r, after);
  diffPatches(r, after);
  diffComponents(r, after);
  diffPages(r, after);
  for (const name of [...r.doc.components.keys()]) {
    if (!after.components.has(name)) r.emit({ op: "component", name, set: null });
  }
  if (!deepEqual(r.doc.order, after.order)) r.emit({ op: "order", set: after.order });
  return r.ops;
}

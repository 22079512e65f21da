// The three-way merge of a design changed on disk while it is open: base (what was
// last read or saved), current (the open document) and disk.

import type { Component, DesignDocument, InstanceProp, Item, Node, NodeId, Operation, OrderEntry, Page } from "../model";
import { hasChildren } from "../model";
import { deepEqual } from "../equal";
import { checkDocument } from "../check";
import { diffOps } from "../diff";
import { renameComponents, childIdsOf, documentNodes, propValueIds } from "../walk";
import { adoptWithPairing, documentIds } from "./adopt";
import { keyedRule, listRule, presenceRule, valueRule } from "./rules";
import { mergeHead, mergeTheme, mergeVariantMaps, type Conflicts } from "./entries";

export interface MergeReport {
  /** How many things the disk version changed. */
  fromDisk: number;
  /** Layers (and pages or frames) where a local change was overwritten by the disk's. */
  replaced: string[];
  /** Other entries (fonts, modes, tokens, CSS rules, variant options …) where a local change gave way to the disk's. */
  conflicts: string[];
}

export interface MergeResult {
  doc: DesignDocument;
  report: MergeReport;
  /** Turn `current` into `doc`. */
  ops: Operation[];
}

const DISK_KEY = "\u0000t\u0000";
const OURS_KEY = "\u0000o\u0000";

interface Side {
  doc: DesignDocument;
  place: Map<NodeId, string>;
  changed: Set<NodeId>;
  touched: Set<string>;
  dirty: Set<NodeId>;
}

/** Where a node sits, as a string: held by an instance, a component's root or default, or a child. */
function places(doc: DesignDocument): Map<NodeId, string> {
  const out = new Map<NodeId, string>();
  for (const n of doc.nodes.values()) {
    for (const c of childIdsOf(n)) out.set(c, `c:${n.id}`);
    for (const v of propValueIds(n)) out.set(v, `p:${n.id}`);
  }
  for (const n of doc.nodes.values()) {
    if (out.has(n.id)) continue;
    out.set(n.id, doc.components.get(n.component)?.rootId === n.id ? `r:${n.component}` : `d:${n.component}`);
  }
  return out;
}

const parentOfPlace = (place: string | undefined): string | undefined =>
  place !== undefined && (place.startsWith("c:") || place.startsWith("p:")) ? place.slice(2) : undefined;

/** A node without its id, place and children: what an edit of the layer itself changes. */
function content(node: Node): unknown {
  const { id: _i, parentId: _p, component: _c, ...rest } = node as Node & { childIds?: NodeId[] };
  void _i;
  void _p;
  void _c;
  if ("childIds" in rest) delete (rest as { childIds?: NodeId[] }).childIds;
  return rest;
}

const withoutRoot = (c: Component | undefined) => (c ? { ...c, rootId: null } : undefined);

function ancestors(doc: DesignDocument, id: NodeId, into: Set<NodeId>): void {
  let cur: NodeId | null = id;
  const seen = new Set<NodeId>();
  while (cur !== null && !seen.has(cur)) {
    seen.add(cur);
    into.add(cur);
    cur = doc.nodes.get(cur)?.parentId ?? null;
  }
}

function side(base: Side, doc: DesignDocument): Side {
  const place = places(doc);
  const changed = new Set<NodeId>();
  const touched = new Set<string>();
  const dirty = new Set<NodeId>();
  for (const node of doc.nodes.values()) {
    const old = base.doc.nodes.get(node.id);
    if (!old || !deepEqual(content(old), content(node)) || base.place.get(node.id) !== place.get(node.id)) {
      changed.add(node.id);
      touched.add(node.component);
      ancestors(doc, node.id, dirty);
    }
  }
  for (const old of base.doc.nodes.values()) {
    if (doc.nodes.has(old.id)) continue;
    touched.add(old.component);
    let up = old.parentId;
    while (up !== null && !doc.nodes.has(up)) up = base.doc.nodes.get(up)?.parentId ?? null;
    if (up !== null) ancestors(doc, up, dirty);
  }
  return { doc, place, changed, touched, dirty };
}

/** Names the components of each side by shared keys, so that renames are not changes. */
function componentKeys(base: DesignDocument, current: DesignDocument, disk: DesignDocument, paired: Map<string, string>) {
  const diskKey = new Map<string, string>();
  for (const [b, d] of paired) diskKey.set(d, b);
  for (const name of disk.components.keys()) if (!diskKey.has(name)) diskKey.set(name, DISK_KEY + name);
  const baseByRoot = new Map<NodeId, string>();
  for (const [name, c] of base.components) if (c.rootId !== null) baseByRoot.set(c.rootId, name);
  const curKey = new Map<string, string>();
  const taken = new Set<string>();
  for (const [name, c] of current.components) {
    const b = c.rootId === null ? undefined : baseByRoot.get(c.rootId);
    if (b !== undefined && !taken.has(b)) {
      curKey.set(name, b);
      taken.add(b);
    }
  }
  for (const name of current.components.keys()) {
    if (curKey.has(name)) continue;
    if (base.components.has(name) && !taken.has(name)) {
      curKey.set(name, name);
      taken.add(name);
    } else curKey.set(name, OURS_KEY + name);
  }
  return { diskKey, curKey };
}

const orderKey = (e: OrderEntry) => (e.kind === "component" ? `c:${e.name}` : `r:${e.id}`);

export function mergeFromDisk(base: DesignDocument, current: DesignDocument, disk: DesignDocument): MergeResult {
  // 1. The disk version takes the base ids, avoiding every id the open document uses.
  const adopted = adoptWithPairing(disk, base, documentIds(current));
  const diskDoc = adopted.doc;

  // 2. Shared component keys.
  const { diskKey, curKey } = componentKeys(base, current, diskDoc, adopted.pairing.components);
  const keyToDiskName = new Map([...diskKey].map(([n, k]) => [k, n]));
  const keyToCurName = new Map([...curKey].map(([n, k]) => [k, n]));
  const C = renameComponents(current, curKey).doc;
  const D = renameComponents(diskDoc, diskKey).doc;
  const B = base;

  // 3. Places and what each side changed.
  const sb: Side = { doc: B, place: places(B), changed: new Set(), touched: new Set(), dirty: new Set() };
  const sc = side(sb, C);
  const sd = side(sb, D);
  const reported = new Set<string>();
  const conflicts: Conflicts = [];

  // 4. Components.
  const compKeys = [...new Set([...B.components.keys(), ...D.components.keys(), ...C.components.keys()])];
  const merged = new Map<string, Component>();
  const revived = new Set<string>();
  for (const k of compKeys) {
    const b = B.components.get(k);
    const c = C.components.get(k);
    const d = D.components.get(k);
    if (b && !d) {
      if (c && (sc.touched.has(k) || !deepEqual(withoutRoot(b), withoutRoot(c)))) {
        const root = c.rootId ?? b.rootId;
        if (root !== null) reported.add(root);
      }
      continue;
    }
    if (b && d && !c) {
      if (sd.touched.has(k) || !deepEqual(withoutRoot(b), withoutRoot(d))) {
        revived.add(k);
        merged.set(k, d);
        if (d.rootId !== null) reported.add(d.rootId);
      }
      continue;
    }
    if (!b) {
      merged.set(k, (d ?? c)!);
      continue;
    }
    const props = keyedRule(b.props, c!.props, d!.props, (p) => p.name);
    const mapConflicts: Conflicts = [];
    const maps = mergeVariantMaps(b.variantMaps, c!.variantMaps, d!.variantMaps, mapConflicts);
    conflicts.push(...mapConflicts);
    const comment = valueRule(b.comment, c!.comment, d!.comment);
    const locked = valueRule(b.locked, c!.locked, d!.locked);
    const next: Component = { name: k, props: props.list, variantMaps: maps, rootId: null };
    if (comment.value !== undefined) next.comment = comment.value;
    if (locked.value !== undefined) next.locked = locked.value;
    if (props.conflict || comment.conflict || locked.conflict) {
      const root = d!.rootId ?? c!.rootId;
      if (root !== null) reported.add(root);
    }
    merged.set(k, next);
  }

  // 5. Which nodes live.
  const live = new Set<NodeId>();
  const cameBack = new Set<NodeId>();
  for (const id of C.nodes.keys()) {
    if (D.nodes.has(id) || !B.nodes.has(id)) live.add(id);
    else if (sc.changed.has(id)) reported.add(id);
  }
  for (const node of [...documentNodes(D), ...D.nodes.values()]) {
    const id = node.id;
    if (live.has(id) || cameBack.has(id)) continue;
    if (!B.nodes.has(id)) {
      live.add(id);
      continue;
    }
    const parentBack = node.parentId !== null && cameBack.has(node.parentId);
    if (sd.dirty.has(id) || parentBack || (node.parentId === null && revived.has(node.component))) {
      live.add(id);
      cameBack.add(id);
      if (!parentBack) reported.add(id);
    }
  }

  // 6. Places.
  const place = new Map<NodeId, string>();
  for (const id of live) {
    const c = sc.place.get(id);
    const d = sd.place.get(id);
    if (cameBack.has(id) || c === undefined) place.set(id, d!);
    else if (d === undefined) place.set(id, c);
    else {
      const picked = valueRule(sb.place.get(id), c, d);
      if (picked.conflict) reported.add(id);
      place.set(id, picked.value!);
    }
  }
  for (let round = 0; round < 8; round++) {
    const loops = loopingNodes(live, place);
    if (loops.length === 0) break;
    for (const id of loops) {
      const d = sd.place.get(id);
      if (d !== undefined) place.set(id, d);
      reported.add(id);
    }
  }

  // 7. Records.
  const under = new Map<string, Set<NodeId>>();
  for (const id of live) {
    const p = place.get(id)!;
    let set = under.get(p);
    if (!set) under.set(p, (set = new Set()));
    set.add(id);
  }
  const records = new Map<NodeId, Node>();
  for (const id of live) {
    const b = B.nodes.get(id);
    const c = C.nodes.get(id);
    const d = D.nodes.get(id);
    let rec: Node;
    if (cameBack.has(id) || (!b && d)) rec = d!;
    else if (!d) rec = c!;
    else if (!c) rec = d;
    else rec = mergeRecord(b!, c, d, () => reported.add(id));
    if (hasChildren(rec)) {
      const keep = under.get(`c:${id}`) ?? new Set<NodeId>();
      const kids = (n: Node | undefined) => (n ? [...childIdsOf(n)] : []);
      const order = listRule(kids(b), kids(c), kids(d), keep);
      if (order.conflict) reported.add(id);
      rec = { ...rec, childIds: order.list } as Node;
    }
    records.set(id, rec);
  }

  // 8. Roots, defaults and what can be reached from them.
  const surviving = new Map<string, Component>();
  for (const [k, comp] of merged) {
    const candidates = [...(under.get(`r:${k}`) ?? [])].filter((id) => {
      const r = records.get(id)!;
      return r.kind !== "instance" || merged.has(r.of);
    });
    const picked = valueRule(B.components.get(k)?.rootId ?? null, C.components.get(k)?.rootId ?? null, D.components.get(k)?.rootId ?? null);
    let rootId: NodeId | null = picked.value;
    if (rootId === null || !candidates.includes(rootId)) rootId = candidates[0] ?? null;
    for (const other of candidates) if (other !== rootId) reported.add(other);
    const defaults = under.get(`d:${k}`) ?? new Set<NodeId>();
    const props = comp.props.map((p) => (typeof p.default === "object" && !defaults.has(p.default.instance) ? { ...p, default: undefined } : p));
    surviving.set(k, { ...comp, rootId, props: props.map(dropUndefinedDefault) });
  }
  const nodes = new Map<NodeId, Node>();
  // An instance of a component that is gone cannot stay; only it goes, not the merge.
  const usable = (id: NodeId) => {
    const r = records.get(id);
    if (!r) return false;
    if (r.kind === "instance" && !surviving.has(r.of)) {
      if (sc.changed.has(id)) reported.add(id);
      return false;
    }
    return true;
  };
  const reach = (top: NodeId, component: string) => {
    const stack: [NodeId, NodeId | null][] = [[top, null]];
    while (stack.length > 0) {
      const [id, parentId] = stack.pop()!;
      if (nodes.has(id)) continue;
      let rec = records.get(id);
      if (!rec) continue;
      const kids = childIdsOf(rec).filter((c) => usable(c) && place.get(c) === `c:${id}` && !nodes.has(c));
      if (rec.kind === "instance") {
        const props: InstanceProp[] = rec.props.filter((p) => p.value.kind !== "node" || (usable(p.value.id) && place.get(p.value.id) === `p:${id}`));
        const seen = new Set<NodeId>();
        rec = { ...rec, props: props.filter((p) => p.value.kind !== "node" || (!seen.has(p.value.id) && (seen.add(p.value.id), true))) };
      }
      rec = { ...rec, component, parentId, ...(hasChildren(rec) ? { childIds: kids } : {}) } as Node;
      nodes.set(id, rec);
      for (let i = kids.length - 1; i >= 0; i--) stack.push([kids[i], id]);
      const held = propValueIds(rec);
      for (let i = held.length - 1; i >= 0; i--) stack.push([held[i], id]);
    }
  };
  for (const [k, comp] of surviving) {
    if (comp.rootId !== null) reach(comp.rootId, k);
    for (const p of comp.props) if (typeof p.default === "object") reach(p.default.instance, k);
  }

  // 9. Head, theme, order, pages and items.
  const head = mergeHead(B.head, C.head, D.head, conflicts);
  const theme = mergeTheme(B.theme, C.theme, D.theme, conflicts);
  const rawOf = (doc: DesignDocument) => new Map(doc.order.filter((e) => e.kind === "raw").map((e) => [e.id, e.source]));
  const rawB = rawOf(B);
  const rawC = rawOf(C);
  const rawD = rawOf(D);
  const rawSource = new Map<string, string>();
  for (const id of new Set([...rawB.keys(), ...rawC.keys(), ...rawD.keys()])) {
    const presence = presenceRule(rawB.get(id), rawC.get(id), rawD.get(id));
    if (!presence.keep) continue;
    rawSource.set(id, valueRule(rawB.get(id), rawC.get(id), rawD.get(id)).value ?? (rawD.get(id) ?? rawC.get(id))!);
  }
  const keepOrder = new Set<string>([...[...surviving.keys()].map((k) => `c:${k}`), ...[...rawSource.keys()].map((id) => `r:${id}`)]);
  const orderKeys = listRule(B.order.map(orderKey), C.order.map(orderKey), D.order.map(orderKey), keepOrder).list;
  const pages = mergePages(B, C, D, surviving, reported);

  // 10. Final component names; disk names are placed first.
  const finalName = new Map<string, string>();
  const used = new Set<string>();
  const wanted: { k: string; name: string; disk: boolean }[] = [];
  for (const k of surviving.keys()) {
    const dn = keyToDiskName.get(k);
    const cn = keyToCurName.get(k);
    if (k.startsWith(DISK_KEY)) wanted.push({ k, name: dn!, disk: true });
    else if (k.startsWith(OURS_KEY)) wanted.push({ k, name: cn!, disk: false });
    else if (dn !== undefined && (dn !== k || cn === undefined)) wanted.push({ k, name: dn, disk: true });
    else wanted.push({ k, name: cn ?? k, disk: false });
  }
  for (const w of [...wanted.filter((x) => x.disk), ...wanted.filter((x) => !x.disk)]) {
    let name = w.name;
    for (let n = 2; used.has(name); n++) name = `${w.name}${n}`;
    used.add(name);
    finalName.set(w.k, name);
  }
  const nameOf = (k: string) => finalName.get(k) ?? k;
  for (const id of C.nodes.keys()) if (!B.nodes.has(id) && !nodes.has(id)) reported.add(id);

  const components = new Map<string, Component>();
  for (const k of orderKeys) {
    if (!k.startsWith("c:")) continue;
    const comp = surviving.get(k.slice(2))!;
    components.set(nameOf(comp.name), { ...comp, name: nameOf(comp.name) });
  }
  const finalNodes = new Map<NodeId, Node>();
  for (const node of nodes.values()) {
    const next = { ...node, component: nameOf(node.component) } as Node;
    if (next.kind === "instance") next.of = nameOf(next.of);
    finalNodes.set(node.id, next);
  }
  const order: OrderEntry[] = orderKeys.map((k) =>
    k.startsWith("c:") ? { kind: "component", name: nameOf(k.slice(2)) } : { kind: "raw", id: k.slice(2), source: rawSource.get(k.slice(2))! },
  );
  const mergedDoc: DesignDocument = {
    format: 1,
    head,
    theme,
    components,
    order,
    pages: pages.map((p) => ({ ...p, items: p.items.map((it) => ({ ...it, component: nameOf(it.component) })) })),
    nodes: finalNodes,
  };

  // 11. How much the disk changed.
  let fromDisk = sd.changed.size;
  for (const id of B.nodes.keys()) if (!D.nodes.has(id)) fromDisk++;
  const pagesB = new Map(B.pages.map((p) => [p.id, p]));
  const pagesD = new Map(D.pages.map((p) => [p.id, p]));
  for (const id of new Set([...pagesB.keys(), ...pagesD.keys()])) if (!deepEqual(pagesB.get(id), pagesD.get(id))) fromDisk++;
  for (const k of new Set([...B.components.keys(), ...D.components.keys()])) {
    if (!deepEqual(withoutRoot(B.components.get(k)), withoutRoot(D.components.get(k)))) fromDisk++;
  }
  if (!deepEqual(B.head, D.head)) fromDisk++;
  if (!deepEqual(B.theme, D.theme)) fromDisk++;

  // 12. A merge that is not sound gives way to the disk version.
  if (checkDocument(mergedDoc).length > 0) {
    const replaced = [...sc.changed].filter((id) => C.nodes.has(id));
    for (const id of B.nodes.keys()) if (!C.nodes.has(id)) replaced.push(id);
    return { doc: diskDoc, report: { fromDisk, replaced, conflicts }, ops: diffOps(current, diskDoc) };
  }
  const doc = sharedWith(mergedDoc, current);
  return { doc, report: { fromDisk, replaced: [...reported], conflicts }, ops: diffOps(current, doc) };
}

function dropUndefinedDefault<T extends { default?: unknown }>(p: T): T {
  if (p.default !== undefined || !("default" in p)) return p;
  const { default: _d, ...rest } = p;
  void _d;
  return rest as T;
}

/** Nodes on a chain of parents that comes back to itself. */
function loopingNodes(live: Set<NodeId>, place: Map<NodeId, string>): NodeId[] {
  const state = new Map<NodeId, number>();
  const out: NodeId[] = [];
  for (const start of live) {
    if (state.has(start)) continue;
    const path: NodeId[] = [];
    let cur: NodeId | undefined = start;
    while (cur !== undefined && live.has(cur) && !state.has(cur)) {
      state.set(cur, 1);
      path.push(cur);
      cur = parentOfPlace(place.get(cur));
    }
    if (cur !== undefined && state.get(cur) === 1) out.push(...path.slice(path.indexOf(cur)));
    for (const id of path) state.set(id, 2);
  }
  return out;
}

function mergeRecord(b: Node, c: Node, d: Node, conflict: () => void): Node {
  if (b.kind === "element" && c.kind === "element" && d.kind === "element") {
    const tag = valueRule(b.tag, c.tag, d.tag);
    const className = valueRule(b.className, c.className, d.className);
    const attrs = keyedRule(b.attrs, c.attrs, d.attrs, (a) => a.name);
    if (tag.conflict || className.conflict || attrs.conflict) conflict();
    return { ...c, tag: tag.value, className: className.value, attrs: attrs.list };
  }
  if (b.kind === "instance" && c.kind === "instance" && d.kind === "instance") {
    const of = valueRule(b.of, c.of, d.of);
    const props = keyedRule(b.props, c.props, d.props, (p) => p.name);
    if (of.conflict || props.conflict) conflict();
    return { ...c, of: of.value, props: props.list };
  }
  const picked = valueRule(content(b), content(c), content(d));
  if (picked.conflict) conflict();
  return picked.value === content(d) ? d : picked.value === content(c) ? c : deepEqual(picked.value, content(d)) ? d : c;
}

function mergePages(B: DesignDocument, C: DesignDocument, D: DesignDocument, surviving: Map<string, Component>, reported: Set<string>): Page[] {
  const byId = (doc: DesignDocument) => new Map(doc.pages.map((p) => [p.id, p]));
  const pb = byId(B);
  const pc = byId(C);
  const pd = byId(D);
  const shell = (p: Page | undefined) => (p ? { name: p.name, kind: p.kind } : undefined);
  const kept = new Map<string, Page>();
  for (const id of new Set([...pb.keys(), ...pc.keys(), ...pd.keys()])) {
    const presence = presenceRule(pb.get(id), pc.get(id), pd.get(id));
    if (presence.conflict) reported.add(id);
    if (!presence.keep) continue;
    const b = shell(pb.get(id));
    const c = shell(pc.get(id));
    const d = shell(pd.get(id));
    const one = (c ?? d)!;
    const name = b && c && d ? valueRule(b.name, c.name, d.name).value : (d ?? one).name;
    const kind = b && c && d ? valueRule(b.kind, c.kind, d.kind).value : (d ?? one).kind;
    kept.set(id, { id, name, kind, items: [] });
  }

  const items = (doc: DesignDocument) => {
    const m = new Map<string, { item: Item; page: string }>();
    for (const p of doc.pages) for (const item of p.items) m.set(item.id, { item, page: p.id });
    return m;
  };
  const ib = items(B);
  const ic = items(C);
  const id_ = items(D);
  const merged = new Map<string, { item: Item; page: string }>();
  for (const id of new Set([...ib.keys(), ...ic.keys(), ...id_.keys()])) {
    const b = ib.get(id);
    const c = ic.get(id);
    const d = id_.get(id);
    const presence = presenceRule(b, c, d);
    if (presence.conflict) reported.add(id);
    if (!presence.keep) continue;
    let rec: { item: Item; page: string };
    if (b && c && d) {
      const fields = ["component", "props", "x", "y", "width", "height", "modes", "name"] as const;
      const item: Record<string, unknown> = { id };
      let conflict = false;
      for (const f of fields) {
        const picked = valueRule(b.item[f], c.item[f], d.item[f]);
        conflict ||= picked.conflict;
        if (picked.value !== undefined) item[f] = picked.value;
      }
      const page = valueRule(b.page, c.page, d.page);
      if (conflict || page.conflict) reported.add(id);
      rec = { item: item as unknown as Item, page: page.value };
    } else rec = (d ?? c)!;
    if (!kept.has(rec.page) || !surviving.has(rec.item.component)) {
      if (c && (!b || !deepEqual(b, c))) reported.add(id);
      continue;
    }
    merged.set(id, rec);
  }

  const itemOrder = (pages: Map<string, Page>, pageId: string) => (pages.get(pageId)?.items ?? []).map((it) => it.id);
  for (const [pageId, page] of kept) {
    const keep = new Set([...merged].filter(([, r]) => r.page === pageId).map(([id]) => id));
    page.items = listRule(itemOrder(pb, pageId), itemOrder(pc, pageId), itemOrder(pd, pageId), keep).list.map((id) => merged.get(id)!.item);
  }
  const order = listRule(B.pages.map((p) => p.id), C.pages.map((p) => p.id), D.pages.map((p) => p.id), new Set(kept.keys())).list;
  return order.map((id) => kept.get(id)!);
}

/** The merged document with every part equal to the open document's taken from it, so unchanged layers keep their identity. */
function sharedWith(doc: DesignDocument, current: DesignDocument): DesignDocument {
  const nodes = new Map<NodeId, Node>();
  for (const [id, n] of doc.nodes) {
    const old = current.nodes.get(id);
    nodes.set(id, old && deepEqual(old, n) ? old : n);
  }
  const components = new Map<string, Component>();
  for (const [name, c] of doc.components) {
    const old = current.components.get(name);
    components.set(name, old && deepEqual(old, c) ? old : c);
  }
  const oldPages = new Map(current.pages.map((p) => [p.id, p]));
  const pages = doc.pages.map((p) => {
    const old = oldPages.get(p.id);
    return old && deepEqual(old, p) ? old : p;
  });
  return {
    ...doc,
    head: deepEqual(doc.head, current.head) ? current.head : doc.head,
    theme: deepEqual(doc.theme, current.theme) ? current.theme : doc.theme,
    order: deepEqual(doc.order, current.order) ? current.order : doc.order,
    pages: deepEqual(pages, current.pages) ? current.pages : pages,
    components,
    nodes,
  };
}

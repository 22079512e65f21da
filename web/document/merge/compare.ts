// What changed between two versions of a design, layer by layer.

import type { Component, DesignDocument, Item, Node, NodeId } from "../model";
import { deepEqual } from "../equal";
import { childIdsOf, documentNodes, propValueIds } from "../walk";
import { attrValueText, classPartTexts, whenText } from "./hash";
import type { Pairing } from "./match";
import { increasingRun, pairDocuments } from "./match";

export interface NodeChange {
  before: NodeId;
  after: NodeId;
  fields: string[];
}

export interface Comparison {
  pairs: Pairing;
  added: NodeId[];
  removed: NodeId[];
  moved: { before: NodeId; after: NodeId }[];
  reordered: { before: NodeId; after: NodeId }[];
  changed: NodeChange[];
  components: {
    added: string[];
    removed: string[];
    renamed: { from: string; to: string }[];
    changed: { name: string; fields: string[] }[];
  };
  pages: { added: string[]; removed: string[]; changed: { before: string; after: string; fields: string[] }[] };
  items: { added: string[]; removed: string[]; changed: { before: string; after: string; fields: string[] }[] };
  head: string[];
  theme: string[];
}

type Place = { kind: "prop"; holder: NodeId } | { kind: "top"; component: string } | { kind: "child"; parent: NodeId };

/** Where each node sits: held as a prop value, at the top of its component, or in a child list. */
export function placesOf(doc: DesignDocument): Map<NodeId, Place> {
  const places = new Map<NodeId, Place>();
  for (const n of doc.nodes.values()) {
    for (const c of childIdsOf(n)) places.set(c, { kind: "child", parent: n.id });
    for (const v of propValueIds(n)) places.set(v, { kind: "prop", holder: n.id });
  }
  for (const n of doc.nodes.values()) if (!places.has(n.id)) places.set(n.id, { kind: "top", component: n.component });
  return places;
}

function classText(node: Node): string {
  if (node.kind !== "element") return "";
  return [...node.className.classes].sort().join(" ") + "\u0001" + classPartTexts(node).sort().join(" ");
}

function attrTexts(node: Node): string[] {
  if (node.kind !== "element") return [];
  return node.attrs.map((a) => `${a.name}=${attrValueText(a.value)}`).sort();
}

/** The fields of two paired nodes that differ, with node-valued props compared through the pairing. */
function nodeFields(b: Node, a: Node, p: Pairing): string[] {
  if (b.kind !== a.kind) return ["kind"];
  const out: string[] = [];
  switch (b.kind) {
    case "element": {
      const ae = a as typeof b;
      if (b.tag !== ae.tag) out.push("tag");
      if (classText(b) !== classText(ae)) out.push("className");
      if (!deepEqual(attrTexts(b), attrTexts(ae))) out.push("attrs");
      break;
    }
    case "instance": {
      const ai = a as typeof b;
      if (b.of !== p.canon(ai.of)) out.push("of");
      const mapped = b.props.map((x) => (x.value.kind === "node" ? { ...x, value: { kind: "node" as const, id: p.nodes.get(x.value.id) ?? "" } } : x));
      const sort = (list: typeof b.props) => [...list].sort((x, y) => (x.name < y.name ? -1 : x.name > y.name ? 1 : 0));
      if (!deepEqual(sort(mapped), sort(ai.props))) out.push("props");
      break;
    }
    case "text":
      if (b.value !== (a as typeof b).value) out.push("value");
      break;
    case "ref":
      if (b.prop !== (a as typeof b).prop) out.push("prop");
      break;
    case "if":
      if (whenText(b) !== whenText(a)) out.push("when");
      break;
    case "comment":
      if (b.text !== (a as typeof b).text) out.push("text");
      break;
    case "fragment":
      break;
  }
  return out;
}

function componentFields(b: Component, a: Component, p: Pairing): string[] {
  const out: string[] = [];
  const props = b.props.map((x) => (typeof x.default === "object" ? { ...x, default: { instance: p.nodes.get(x.default.instance) ?? "" } } : x));
  if (!deepEqual(props, a.props)) out.push("props");
  if (!deepEqual(b.variantMaps, a.variantMaps)) out.push("variantMaps");
  if ((b.comment ?? "") !== (a.comment ?? "")) out.push("comment");
  if (!deepEqual(b.locked, a.locked)) out.push("locked");
  return out;
}

const ITEM_FIELDS = ["props", "x", "y", "width", "height", "modes", "name"] as const;

function keysThatDiffer(b: object, a: object): string[] {
  const rb = b as Record<string, unknown>;
  const ra = a as Record<string, unknown>;
  const keys = new Set([...Object.keys(rb), ...Object.keys(ra)]);
  return [...keys].filter((k) => !deepEqual(rb[k], ra[k]));
}

export function compareDocuments(before: DesignDocument, after: DesignDocument): Comparison {
  const p = pairDocuments(before, after);
  const placesB = placesOf(before);
  const placesA = placesOf(after);
  const moved: Comparison["moved"] = [];
  const reordered: Comparison["reordered"] = [];
  const changed: NodeChange[] = [];
  const removed: NodeId[] = [];
  const orderB = documentNodes(before);
  for (const nb of orderB) {
    const aid = p.nodes.get(nb.id);
    if (aid === undefined) {
      removed.push(nb.id);
      continue;
    }
    const na = after.nodes.get(aid)!;
    const pb = placesB.get(nb.id)!;
    const pa = placesA.get(aid)!;
    let isMoved = pb.kind !== pa.kind;
    if (!isMoved) {
      if (pb.kind === "prop") isMoved = p.nodes.get(pb.holder) !== (pa as typeof pb).holder;
      else if (pb.kind === "child") isMoved = p.nodes.get(pb.parent) !== (pa as typeof pb).parent;
      else isMoved = p.components.get(pb.component) !== (pa as typeof pb).component;
    }
    if (isMoved) moved.push({ before: nb.id, after: aid });
    const fields = nodeFields(nb, na, p);
    if (fields.length > 0) changed.push({ before: nb.id, after: aid, fields });
    const kidsA = childIdsOf(na);
    const posA = new Map(kidsA.map((id, j) => [id, j]));
    const paired = childIdsOf(nb)
      .map((id) => ({ id, j: posA.get(p.nodes.get(id) ?? "") }))
      .filter((x): x is { id: NodeId; j: number } => x.j !== undefined);
    const keep = new Set(increasingRun(paired.map((x) => x.j)));
    paired.forEach((x, k) => {
      if (!keep.has(k)) reordered.push({ before: x.id, after: kidsA[x.j] });
    });
  }
  const added = documentNodes(after).filter((n) => !p.back.has(n.id)).map((n) => n.id);

  const pairedAfter = new Set(p.components.values());
  const components: Comparison["components"] = {
    added: [...after.components.keys()].filter((n) => !pairedAfter.has(n)),
    removed: [...before.components.keys()].filter((n) => !p.components.has(n)),
    renamed: [],
    changed: [],
  };
  for (const [bname, aname] of p.components) {
    if (bname !== aname) components.renamed.push({ from: bname, to: aname });
    const fields = componentFields(before.components.get(bname)!, after.components.get(aname)!, p);
    if (fields.length > 0) components.changed.push({ name: aname, fields });
  }

  const pairedPages = new Set(p.pages.values());
  const pages: Comparison["pages"] = {
    added: after.pages.filter((x) => !pairedPages.has(x.id)).map((x) => x.id),
    removed: before.pages.filter((x) => !p.pages.has(x.id)).map((x) => x.id),
    changed: [],
  };
  for (const pb of before.pages) {
    const aid = p.pages.get(pb.id);
    const pa = after.pages.find((x) => x.id === aid);
    if (!pa) continue;
    const fields = (["name", "kind"] as const).filter((f) => pb[f] !== pa[f]);
    if (fields.length > 0) pages.changed.push({ before: pb.id, after: pa.id, fields });
  }

  const pageOfB = new Map<string, string>();
  const pageOfA = new Map<string, string>();
  const itemsA = new Map<string, Item>();
  for (const pg of before.pages) for (const it of pg.items) pageOfB.set(it.id, pg.id);
  for (const pg of after.pages) for (const it of pg.items) {
    pageOfA.set(it.id, pg.id);
    itemsA.set(it.id, it);
  }
  const pairedItems = new Set(p.items.values());
  const items: Comparison["items"] = { added: [...itemsA.keys()].filter((id) => !pairedItems.has(id)), removed: [], changed: [] };
  for (const pg of before.pages) {
    for (const ib of pg.items) {
      const aid = p.items.get(ib.id);
      const ia = aid === undefined ? undefined : itemsA.get(aid);
      if (!ia) {
        items.removed.push(ib.id);
        continue;
      }
      const fields: string[] = [];
      if (p.canon(ia.component) !== ib.component) fields.push("component");
      for (const f of ITEM_FIELDS) if (!deepEqual(ib[f], ia[f])) fields.push(f);
      if (p.pages.get(pageOfB.get(ib.id)!) !== pageOfA.get(ia.id)) fields.push("page");
      if (fields.length > 0) items.changed.push({ before: ib.id, after: ia.id, fields });
    }
  }

  return {
    pairs: p,
    added,
    removed,
    moved,
    reordered,
    changed,
    components,
    pages,
    items,
    head: keysThatDiffer(before.head, after.head),
    theme: keysThatDiffer(before.theme, after.theme),
  };
}

export interface DocumentMatch {
  /** Before id → after id for nodes, pages, items and raw statements. */
  pairs: Map<string, string>;
  added: NodeId[];
  removed: NodeId[];
  /** After ids of moved and reordered layers. */
  moved: NodeId[];
  /** After ids. */
  changed: NodeId[];
}

export function matchDocuments(before: DesignDocument, after: DesignDocument): DocumentMatch {
  const c = compareDocuments(before, after);
  const pairs = new Map<string, string>([...c.pairs.nodes, ...c.pairs.pages, ...c.pairs.items, ...c.pairs.raw]);
  const moved = [...new Set([...c.moved, ...c.reordered].map((m) => m.after))];
  return { pairs, added: c.added, removed: c.removed, moved, changed: c.changed.map((x) => x.after) };
}

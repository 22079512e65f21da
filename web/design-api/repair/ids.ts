// Keeping layer, page and frame ids stable when a design is read again from its TSX: a skeleton of
// the earlier ids, matched against the new document by shape.

import type { DesignDocument, Node, NodeId, Page, PropDefault } from "../../document/model";

type Skeleton = [id: string, tag: string, children: Skeleton[]];

interface SkeletonFile {
  v: 1;
  components: Record<string, Skeleton>;
  pages: Array<[string, string[]]>;
}

function tagOf(node: Node): string {
  switch (node.kind) {
    case "element":
      return `e:${node.tag}`;
    case "instance":
      return `i:${node.of}`;
    case "ref":
      return `r:${node.prop}`;
    default:
      return node.kind;
  }
}

const childIdsOf = (node: Node): NodeId[] => ("childIds" in node ? node.childIds : []);

function skeletonOf(doc: DesignDocument, id: NodeId): Skeleton | null {
  const node = doc.nodes.get(id);
  if (!node) return null;
  const children: Skeleton[] = [];
  for (const c of childIdsOf(node)) {
    const child = skeletonOf(doc, c);
    if (child) children.push(child);
  }
  return [id, tagOf(node), children];
}

/** The ids of the document's component trees, pages and frames, as JSON text. */
export function idSkeleton(doc: DesignDocument): string {
  const components: Record<string, Skeleton> = {};
  for (const [name, component] of doc.components) {
    const root = component.rootId ? skeletonOf(doc, component.rootId) : null;
    if (root) components[name] = root;
  }
  const file: SkeletonFile = { v: 1, components, pages: doc.pages.map((p) => [p.id, p.items.map((i) => i.id)]) };
  return JSON.stringify(file);
}

const isSkeleton = (value: unknown): value is Skeleton =>
  Array.isArray(value) && value.length === 3 && typeof value[0] === "string" && typeof value[1] === "string" && Array.isArray(value[2]) && value[2].every(isSkeleton);

function readSkeleton(text: string): SkeletonFile | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  const file = value as Partial<SkeletonFile> | null;
  if (!file || typeof file !== "object" || file.v !== 1 || !file.components || typeof file.components !== "object" || !Array.isArray(file.pages)) return null;
  if (!Object.values(file.components).every(isSkeleton)) return null;
  if (!file.pages.every((p) => Array.isArray(p) && typeof p[0] === "string" && Array.isArray(p[1]) && p[1].every((i) => typeof i === "string"))) return null;
  return file as SkeletonFile;
}

function matchTree(doc: DesignDocument, id: NodeId, old: Skeleton, map: Map<string, string>): void {
  const node = doc.nodes.get(id);
  if (!node || tagOf(node) !== old[1]) return;
  map.set(id, old[0]);
  const now = childIdsOf(node);
  const before = old[2];
  const tag = (c: NodeId) => {
    const child = doc.nodes.get(c);
    return child ? tagOf(child) : "";
  };
  let head = 0;
  while (head < now.length && head < before.length && tag(now[head]) === before[head][1]) {
    matchTree(doc, now[head], before[head], map);
    head++;
  }
  for (let a = now.length - 1, b = before.length - 1; a >= head && b >= head && tag(now[a]) === before[b][1]; a--, b--) matchTree(doc, now[a], before[b], map);
}

/** The document with the ids it had when the skeleton was taken, where its shape still agrees. */
export function adoptSkeletonIds(doc: DesignDocument, skeletonText: string): DesignDocument {
  const old = readSkeleton(skeletonText);
  if (!old) return doc;
  const map = new Map<string, string>();
  for (const [name, component] of doc.components) {
    const before = Object.hasOwn(old.components, name) ? old.components[name] : undefined;
    if (before && component.rootId) matchTree(doc, component.rootId, before, map);
  }
  doc.pages.forEach((page, i) => {
    const before = old.pages[i];
    if (!before) return;
    map.set(page.id, before[0]);
    if (before[1].length === page.items.length) page.items.forEach((item, j) => map.set(item.id, before[1][j]));
  });
  for (const [from, to] of map) if (from === to) map.delete(from);
  const all = [...doc.nodes.keys(), ...doc.pages.flatMap((p) => [p.id, ...p.items.map((i) => i.id)])];
  // Drop mappings that would clash, until none does: a kept id, or an old id two new ids both want.
  for (let changed = true; changed; ) {
    changed = false;
    const kept = new Set(all.filter((id) => !map.has(id)));
    const wanted = new Map<string, number>();
    for (const to of map.values()) wanted.set(to, (wanted.get(to) ?? 0) + 1);
    for (const [from, to] of map) {
      if (kept.has(to) || wanted.get(to)! > 1) {
        map.delete(from);
        changed = true;
      }
    }
  }
  return map.size ? renameIds(doc, map) : doc;
}

/** The document with ids replaced: nodes, their links, component roots and defaults, the order, pages and frames. */
export function renameIds(doc: DesignDocument, map: ReadonlyMap<string, string> | Record<string, string>): DesignDocument {
  const lookup = map instanceof Map ? (map as ReadonlyMap<string, string>) : new Map(Object.entries(map));
  if (lookup.size === 0) return doc;
  const r = (id: string) => lookup.get(id) ?? id;
  const nodes = new Map<NodeId, Node>();
  for (const node of doc.nodes.values()) {
    const next = { ...node, id: r(node.id), parentId: node.parentId === null ? null : r(node.parentId) } as Node;
    if ("childIds" in next) next.childIds = next.childIds.map(r);
    if (next.kind === "instance") next.props = next.props.map((p) => (p.value.kind === "node" ? { ...p, value: { kind: "node", id: r(p.value.id) } } : p));
    nodes.set(next.id, next);
  }
  const renameDefault = (d: PropDefault | undefined) => (d && typeof d === "object" ? { instance: r(d.instance) } : d);
  const components = new Map(
    [...doc.components].map(([name, c]) => [
      name,
      { ...c, rootId: c.rootId === null ? null : r(c.rootId), props: c.props.map((p) => (p.default !== undefined && typeof p.default === "object" ? { ...p, default: renameDefault(p.default) } : p)) },
    ]),
  );
  const order = doc.order.map((e) => (e.kind === "raw" ? { ...e, id: r(e.id) } : e));
  const pages: Page[] = doc.pages.map((p) => ({ ...p, id: r(p.id), items: p.items.map((i) => ({ ...i, id: r(i.id) })) }));
  return { ...doc, nodes, components, order, pages };
}

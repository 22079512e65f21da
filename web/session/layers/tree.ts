// The layer tree behind the Layers panel: the document flattened into rows for the
// expanded part of the tree (pages, their frames, the layers of each frame's component),
// with each row's icon, layout and place among its siblings. One pass over the shown
// part, with the few indexes it needs built once, so that a large design stays quick.

import type { DesignDocument, ElementNode, Item, Node, NodeId, Page } from "../../document/model";
import { hasChildren } from "../../document/model";
import { isComponentsPage } from "../../document/pages";
import { usedComponents } from "../../document/walk";
import { canHoldChildren, layerLabel, layerType, type LayerType } from "../editing/queries";

export type RowKind = "page" | "item" | "node";

export type LayerIcon =
  | "page" | "component" | "instance" | "text" | "image" | "vector" | "row" | "column" | "frame" | "group";

export interface RowLayout {
  direction: "row" | "column";
  /** Pixels, or null when the gap is not a plain length. */
  gap: number | null;
}

export interface LayerRow {
  id: string;
  kind: RowKind;
  depth: number;
  label: string;
  type: LayerType | "Page";
  icon: LayerIcon;
  layout: RowLayout | null;
  hidden: boolean;
  locked: boolean;
  /** Whether dropped layers can go inside. */
  container: boolean;
  expandable: boolean;
  expanded: boolean;
  /** 1-based among its siblings. */
  position: number;
  siblings: number;
}

export const CANVAS_PAGE_NAME = "Web";
export const CANVAS_PAGE_LABEL = "Canvas";

/** Pages of kind components first, then the others, each in document order. */
export function pagesInOrder(doc: DesignDocument): Page[] {
  return [...doc.pages.filter((p) => p.kind === "components"), ...doc.pages.filter((p) => p.kind !== "components")];
}

export const pageLabel = (page: Page) => (page.name === CANVAS_PAGE_NAME ? CANVAS_PAGE_LABEL : page.name);

/** The root element of a frame's component, when its root is an element. */
function rootElement(doc: DesignDocument, item: Item): ElementNode | undefined {
  const rootId = doc.components.get(item.component)?.rootId;
  const root = rootId ? doc.nodes.get(rootId) : undefined;
  return root?.kind === "element" ? root : undefined;
}

/** The element and instance children shown under a node, with conditions and fragments opened in place. */
export function shownChildren(doc: DesignDocument, node: Node | undefined): NodeId[] {
  if (!node || node.kind !== "element") return [];
  const out: NodeId[] = [];
  const visit = (ids: readonly NodeId[], seen: Set<NodeId>) => {
    for (const id of ids) {
      const child = doc.nodes.get(id);
      if (!child) continue;
      if (child.kind === "element" || child.kind === "instance") out.push(id);
      else if ((child.kind === "if" || child.kind === "fragment") && !seen.has(id)) visit(child.childIds, new Set(seen).add(id));
    }
  };
  visit(node.childIds, new Set([node.id]));
  return out;
}

const frameChildren = (doc: DesignDocument, item: Item) => shownChildren(doc, rootElement(doc, item));

const PLAIN_GROUP_PREFIXES = [
  "bg-", "border", "rounded", "shadow", "ring", "outline-", "p-", "px-", "py-", "pt-", "pr-", "pb-", "pl-", "w-", "h-", "size-",
];

/** A length of a gap class's value: "px" is 1, "[Npx]" is N, a plain N is N × 4. */
function gapValue(value: string): number | null {
  if (value === "px") return 1;
  const bracket = /^\[(-?\d+(?:\.\d+)?)px\]$/.exec(value);
  if (bracket) return Number(bracket[1]);
  if (/^\d+(?:\.\d+)?$/.test(value)) return Number(value) * 4;
  return null;
}

export function layoutOf(classes: readonly string[]): RowLayout | null {
  if (!classes.includes("flex") && !classes.includes("inline-flex")) return null;
  const direction = classes.includes("flex-col") || classes.includes("flex-col-reverse") ? "column" : "row";
  const axis = direction === "row" ? "gap-x-" : "gap-y-";
  const own = classes.find((c) => c.startsWith(axis) && c.length > axis.length);
  const both = classes.find((c) => c.startsWith("gap-") && !c.startsWith("gap-x-") && !c.startsWith("gap-y-") && c.length > 4);
  const gap = own !== undefined ? gapValue(own.slice(axis.length)) : both !== undefined ? gapValue(both.slice(4)) : null;
  return { direction, gap };
}

function nodeIcon(doc: DesignDocument, node: Node, type: LayerType): LayerIcon {
  if (node.kind === "instance") return "instance";
  if (type === "Text") return "text";
  if (type === "Image") return "image";
  if (type === "Vector") return "vector";
  if (node.kind !== "element") return "frame";
  const layout = layoutOf(node.className.classes);
  if (layout) return layout.direction;
  if (node.tag === "div" && !node.className.classes.some((c) => PLAIN_GROUP_PREFIXES.some((p) => c.startsWith(p)))) return "group";
  return "frame";
}

const hasLock = (el: ElementNode | undefined) => !!el && el.attrs.some((a) => a.name === "data-locked");
const hasHidden = (el: ElementNode | undefined) => !!el && el.className.classes.includes("hidden");

/** What a node's row shows, whatever its place in the tree. */
interface NodeFacts {
  label: string;
  type: LayerType;
  icon: LayerIcon;
  layout: RowLayout | null;
  hidden: boolean;
  locked: boolean;
  container: boolean;
  children: NodeId[];
}

interface CachedFacts {
  facts: NodeFacts;
  /** Every node the facts were read from (the node, its ancestors, the children it looked at), as they were. */
  reads: Map<NodeId, Node | undefined>;
}

// Documents share unchanged nodes, so facts are kept per node object and reused while every node
// they were read from is still the same object: a patch of one layer recomputes only that row.
const factsCache = new WeakMap<Node, CachedFacts>();

function computeFacts(doc: DesignDocument, id: NodeId): CachedFacts {
  const reads = new Map<NodeId, Node | undefined>();
  const nodes = doc.nodes;
  const tracked = {
    get(key: NodeId) {
      const n = nodes.get(key);
      reads.set(key, n);
      return n;
    },
    has: (key: NodeId) => nodes.has(key),
    get size() {
      return nodes.size;
    },
  } as unknown as DesignDocument["nodes"];
  const view: DesignDocument = { ...doc, nodes: tracked };
  const node = tracked.get(id)!;
  const type = layerType(view, id);
  const el = node.kind === "element" ? node : undefined;
  const facts: NodeFacts = {
    label: layerLabel(view, id), type, icon: nodeIcon(view, node, type), layout: el ? layoutOf(el.className.classes) : null,
    hidden: hasHidden(el), locked: hasLock(el), container: canHoldChildren(view, id),
    children: node.kind === "instance" ? [] : shownChildren(view, node),
  };
  return { facts, reads };
}

function stillRead(doc: DesignDocument, reads: Map<NodeId, Node | undefined>): boolean {
  for (const [key, n] of reads) if (doc.nodes.get(key) !== n) return false;
  return true;
}

// The instances of a design change far less often than its nodes are patched.
const usedCache = new WeakMap<DesignDocument["nodes"], Set<string>>();
function usedOf(doc: DesignDocument): Set<string> {
  let used = usedCache.get(doc.nodes);
  if (!used) usedCache.set(doc.nodes, (used = usedComponents(doc)));
  return used;
}

function factsOf(doc: DesignDocument, id: NodeId, node: Node): NodeFacts {
  const cached = factsCache.get(node);
  if (cached && stillRead(doc, cached.reads)) return cached.facts;
  const fresh = computeFacts(doc, id);
  factsCache.set(node, fresh);
  return fresh.facts;
}

/** The rows of the expanded part of the tree, in order. */
export function rows(doc: DesignDocument, expanded: ReadonlySet<string>): LayerRow[] {
  const out: LayerRow[] = [];
  const used = usedOf(doc);
  const pages = pagesInOrder(doc);
  const emitNodes = (ids: readonly NodeId[], depth: number) => {
    ids.forEach((id, i) => {
      const f = factsOf(doc, id, doc.nodes.get(id)!);
      const children = f.children;
      const open = children.length > 0 && expanded.has(id);
      out.push({
        id, kind: "node", depth, label: f.label, type: f.type, icon: f.icon, layout: f.layout, hidden: f.hidden, locked: f.locked,
        container: f.container, expandable: children.length > 0, expanded: open, position: i + 1, siblings: ids.length,
      });
      if (open) emitNodes(children, depth + 1);
    });
  };
  pages.forEach((page, p) => {
    const open = page.items.length > 0 && expanded.has(page.id);
    out.push({
      id: page.id, kind: "page", depth: 0, label: pageLabel(page), type: "Page", icon: "page", layout: null, hidden: false, locked: false,
      container: false, expandable: page.items.length > 0, expanded: open, position: p + 1, siblings: pages.length,
    });
    if (!open) return;
    page.items.forEach((item, i) => {
      const root = rootElement(doc, item);
      const children = shownChildren(doc, root);
      const itemOpen = children.length > 0 && expanded.has(item.id);
      // The same rule as a main component frame on the canvas, with the used set read once.
      const main = isComponentsPage(page) || used.has(item.component);
      out.push({
        id: item.id, kind: "item", depth: 1, label: item.component, type: "Frame", icon: main ? "component" : "frame",
        layout: root ? layoutOf(root.className.classes) : null, hidden: hasHidden(root), locked: hasLock(root),
        container: !!root && canHoldChildren(doc, root.id), expandable: children.length > 0, expanded: itemOpen,
        position: i + 1, siblings: page.items.length,
      });
      if (itemOpen) emitNodes(children, 2);
    });
  });
  return out;
}

/** Row description for assistive technology. */
export function rowDescription(row: Pick<LayerRow, "type" | "label" | "hidden" | "locked">): string {
  return `${row.type} ${row.label}${row.hidden ? ", hidden" : ""}${row.locked ? ", locked" : ""}`;
}

/** Every frame of every page, with the page, for looking frames up by their component. */
function framesByComponent(doc: DesignDocument): Map<string, { page: Page; item: Item }[]> {
  const out = new Map<string, { page: Page; item: Item }[]>();
  for (const page of doc.pages) {
    for (const item of page.items) {
      const list = out.get(item.component) ?? [];
      list.push({ page, item });
      out.set(item.component, list);
    }
  }
  return out;
}

function ancestorIds(doc: DesignDocument, node: Node): NodeId[] {
  const out: NodeId[] = [];
  const seen = new Set<NodeId>([node.id]);
  for (let p = node.parentId === null ? undefined : doc.nodes.get(node.parentId); p && !seen.has(p.id); p = p.parentId === null ? undefined : doc.nodes.get(p.parentId)) {
    seen.add(p.id);
    out.push(p.id);
  }
  return out;
}

/** The page, frame and ancestor ids that must be expanded to show these layers. */
export function idsToReveal(doc: DesignDocument, layerIds: readonly string[]): Set<string> {
  const out = new Set<string>();
  const frames = framesByComponent(doc);
  const itemIds = new Map<string, { page: Page; item: Item }>();
  for (const list of frames.values()) for (const f of list) itemIds.set(f.item.id, f);
  for (const id of layerIds) {
    const asItem = itemIds.get(id);
    if (asItem) {
      out.add(asItem.page.id);
      continue;
    }
    const node = doc.nodes.get(id);
    if (!node) continue;
    const rootId = doc.components.get(node.component)?.rootId;
    const above = ancestorIds(doc, node);
    // Only a layer of the component's own tree shows under its frames.
    if (rootId !== id && (rootId == null || !above.includes(rootId))) continue;
    for (const { page, item } of frames.get(node.component) ?? []) {
      out.add(page.id);
      out.add(item.id);
      for (const a of above) if (a !== rootId) out.add(a);
    }
  }
  return out;
}

/** The ids of the rows below a row in the fully expanded tree. */
export function descendants(doc: DesignDocument, id: string): string[] {
  const out: string[] = [];
  const underNode = (ids: readonly NodeId[]) => {
    for (const child of ids) {
      out.push(child);
      const node = doc.nodes.get(child);
      if (node?.kind === "element") underNode(shownChildren(doc, node));
    }
  };
  const page = doc.pages.find((p) => p.id === id);
  if (page) {
    for (const item of page.items) {
      out.push(item.id);
      underNode(frameChildren(doc, item));
    }
    return out;
  }
  for (const p of doc.pages) {
    const item = p.items.find((it) => it.id === id);
    if (item) {
      underNode(frameChildren(doc, item));
      return out;
    }
  }
  const node = doc.nodes.get(id);
  if (node?.kind === "element") underNode(shownChildren(doc, node));
  return out;
}

/** Every row id of the fully expanded tree, in row order. */
export function allRowIds(doc: DesignDocument): string[] {
  return pagesInOrder(doc).flatMap((page) => [page.id, ...descendants(doc, page.id)]);
}

/** A new expanded set with the row and everything below it opened or closed. */
export function setExpanded(expanded: ReadonlySet<string>, doc: DesignDocument, id: string, open: boolean): Set<string> {
  const next = new Set(expanded);
  for (const one of [id, ...descendants(doc, id)]) {
    if (open) next.add(one);
    else next.delete(one);
  }
  return next;
}

// ---------------------------------------------------------------------------
// Keys, type-ahead

export type KeyStep =
  | { kind: "select"; index: number }
  | { kind: "open"; id: string; open: boolean; deep: boolean };

/** What a navigation key does on the row at `index`; nothing for other keys. */
export function keyStep(list: readonly LayerRow[], index: number, key: string, deep: boolean): KeyStep | undefined {
  if (list.length === 0) return undefined;
  const last = list.length - 1;
  const row = list[index];
  switch (key) {
    case "ArrowDown":
      return { kind: "select", index: Math.min(index + 1, last) };
    case "ArrowUp":
      return { kind: "select", index: Math.max(index - 1, 0) };
    case "ArrowRight":
      if (!row) return undefined;
      if (row.expandable && (!row.expanded || deep)) return { kind: "open", id: row.id, open: true, deep };
      return { kind: "select", index: row.expanded ? Math.min(index + 1, last) : index };
    case "ArrowLeft": {
      if (!row) return undefined;
      if (row.expanded) return { kind: "open", id: row.id, open: false, deep };
      for (let i = index - 1; i >= 0; i--) if (list[i].depth < row.depth) return { kind: "select", index: i };
      return { kind: "select", index: -1 };
    }
    default:
      return undefined;
  }
}

/** The row the typed text picks, or -1. */
export function typeAhead(list: readonly Pick<LayerRow, "label">[], index: number, typed: string): number {
  if (list.length === 0 || typed === "") return -1;
  const text = typed.toLowerCase();
  const from = text.length === 1 ? index + 1 : Math.max(index, 0);
  for (let step = 0; step < list.length; step++) {
    const at = (((from + step) % list.length) + list.length) % list.length;
    if (list[at].label.toLowerCase().startsWith(text)) return at;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Layer keys

/** The key of a row that stays the same when the design is read again. */
export function layerKey(doc: DesignDocument, id: string): string | undefined {
  const page = doc.pages.find((p) => p.id === id);
  if (page) return `p:${page.name}`;
  for (const p of doc.pages) {
    const item = p.items.find((it) => it.id === id);
    if (item) return `i:${item.component}`;
  }
  const node = doc.nodes.get(id);
  if (!node) return undefined;
  const path: number[] = [];
  let cur: Node | undefined = node;
  for (let steps = 0; cur && cur.parentId !== null && steps <= doc.nodes.size; steps++) {
    const parent = doc.nodes.get(cur.parentId);
    if (!parent || !hasChildren(parent)) return undefined;
    path.unshift(parent.childIds.indexOf(cur.id));
    cur = parent;
  }
  if (!cur || doc.components.get(node.component)?.rootId !== cur.id) return undefined;
  return `n:${node.component}:${path.join(".")}`;
}

/** Key to id for frames and nodes; the first id wins. */
export function idsByKey(doc: DesignDocument): Map<string, string> {
  const out = new Map<string, string>();
  const put = (key: string | undefined, id: string) => {
    if (key !== undefined && !out.has(key)) out.set(key, id);
  };
  for (const p of doc.pages) for (const item of p.items) put(`i:${item.component}`, item.id);
  for (const component of doc.components.values()) {
    if (!component.rootId) continue;
    const walk = (id: NodeId, path: number[]) => {
      const node = doc.nodes.get(id);
      if (!node || node.component !== component.name) return;
      put(`n:${component.name}:${path.join(".")}`, id);
      if (hasChildren(node)) node.childIds.forEach((c, i) => walk(c, [...path, i]));
    };
    walk(component.rootId, []);
  }
  return out;
}

// Which components a design offers for insertion, how they are grouped for the panels,
// inserting an instance with the check that no component ever contains itself, and the
// kinds of component prop a layer can be exposed as.

import type { DesignDocument, Node, NodeId, Operation, Page } from "./model";
import { hasChildren } from "./model";
import { exposeImage, exposeText, exposeVisibility } from "./edits";
import { newId } from "./ids";
import { isComponentsPage, isMainItem } from "./pages";
import { childIdsOf } from "./walk";

export interface InsertableComponent {
  name: string;
  rootId: NodeId | null;
  /** How many instances of it the design holds. */
  uses: number;
  locked: boolean;
  /** The name of the page that shows it, or null. */
  page: string | null;
  folder: string;
  label: string;
}

export interface ComponentGroup {
  title: string;
  entries: InsertableComponent[];
}

/** The page that shows a component: the first components page showing it, else any page showing it. */
export function pageShowing(doc: DesignDocument, component: string): Page | undefined {
  const shows = (p: Page) => p.items.some((it) => it.component === component);
  return doc.pages.find((p) => isComponentsPage(p) && shows(p)) ?? doc.pages.find(shows);
}

function literalName(doc: DesignDocument, rootId: NodeId | null): string | undefined {
  const root = rootId === null ? undefined : doc.nodes.get(rootId);
  if (root?.kind !== "element") return undefined;
  const attr = root.attrs.find((a) => a.name === "data-name");
  return attr?.value.kind === "literal" && typeof attr.value.value === "string" ? attr.value.value : undefined;
}

/** Splits "Buttons / Primary" into its folder and label; without both parts the folder is empty. */
export function folderAndLabel(name: string, dataName: string | undefined): { folder: string; label: string } {
  const parts = (dataName ?? "").split("/").map((p) => p.trim());
  if (parts.length < 2 || parts.some((p) => p === "")) return { folder: "", label: name };
  return { folder: parts.slice(0, -1).join("/"), label: parts[parts.length - 1] };
}

/** The components that can be inserted: all but those some page shows as a screen. */
export function insertableComponents(doc: DesignDocument): InsertableComponent[] {
  const uses = new Map<string, number>();
  for (const n of doc.nodes.values()) if (n.kind === "instance") uses.set(n.of, (uses.get(n.of) ?? 0) + 1);
  const out: InsertableComponent[] = [];
  for (const c of doc.components.values()) {
    const screen = doc.pages.some((p) => p.items.some((it) => it.component === c.name) && !isMainItem(doc, p, c.name));
    if (screen) continue;
    out.push({
      name: c.name, rootId: c.rootId, uses: uses.get(c.name) ?? 0, locked: Boolean(c.locked),
      page: pageShowing(doc, c.name)?.name ?? null, ...folderAndLabel(c.name, literalName(doc, c.rootId)),
    });
  }
  return out;
}

/** Entries matching every word of the query, grouped by page and folder in the order first met. */
export function groupComponents(entries: readonly InsertableComponent[], query: string): ComponentGroup[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  const groups = new Map<string, ComponentGroup>();
  for (const e of entries) {
    const hay = `${e.name} ${e.folder} ${e.label}`.toLowerCase();
    if (!words.every((w) => hay.includes(w))) continue;
    const title = [e.page ?? "Not on a page", e.folder].filter(Boolean).join(" / ");
    let g = groups.get(title);
    if (!g) groups.set(title, (g = { title, entries: [] }));
    g.entries.push(e);
  }
  return [...groups.values()];
}

/** Whether the tree of `from` reaches an instance of `target`, through other components' instances too. */
function reaches(doc: DesignDocument, from: string, target: string): boolean {
  const uses = new Map<string, Set<string>>();
  for (const n of doc.nodes.values()) {
    if (n.kind !== "instance") continue;
    let set = uses.get(n.component);
    if (!set) uses.set(n.component, (set = new Set()));
    set.add(n.of);
  }
  const seen = new Set<string>([from]);
  const queue = [from];
  while (queue.length) {
    for (const of of uses.get(queue.pop()!) ?? []) {
      if (of === target) return true;
      if (!seen.has(of)) {
        seen.add(of);
        queue.push(of);
      }
    }
  }
  return false;
}

/** One insert of a new, empty instance of `name` at the end of the parent's children. */
export function insertInstanceNodes(doc: DesignDocument, name: string, at: { parentId: NodeId; component: string; index?: number }): Operation[] {
  if (!doc.components.has(name)) throw new Error(`There is no component ${name}.`);
  if (name === at.component || reaches(doc, name, at.component)) {
    throw new Error(`${name} cannot go inside ${at.component}: it would contain itself.`);
  }
  const parent = doc.nodes.get(at.parentId);
  if (!parent || !hasChildren(parent)) throw new Error(`There is no layer ${at.parentId} to hold ${name}.`);
  const taken = (id: string) => doc.nodes.has(id) || doc.pages.some((p) => p.id === id || p.items.some((it) => it.id === id));
  const node: Node = { id: newId(taken), parentId: at.parentId, component: at.component, kind: "instance", of: name, props: [], childIds: [] };
  const count = childIdsOf(parent).length;
  const index = at.index === undefined ? count : Math.max(0, Math.min(count, at.index));
  return [{ op: "insert", component: at.component, parentId: at.parentId, index, nodes: [node] }];
}

export type ExposeKind = "text" | "image" | "visibility";

export const EXPOSE_KINDS: Record<ExposeKind, { label: string; prop: string }> = {
  text: { label: "Text", prop: "label" },
  image: { label: "Image source", prop: "image" },
  visibility: { label: "Visibility", prop: "show" },
};

/** The kinds of prop a layer can become; none when its component is locked. */
export function exposableKinds(doc: DesignDocument, id: NodeId): ExposeKind[] {
  const node = doc.nodes.get(id);
  if (!node || doc.components.get(node.component)?.locked) return [];
  const out: ExposeKind[] = [];
  const textChild = childIdsOf(node).some((c) => doc.nodes.get(c)?.kind === "text");
  if (node.kind === "text" || textChild) out.push("text");
  if (node.kind === "element") {
    const src = node.attrs.find((a) => a.name === "src");
    if (src?.value.kind === "literal" && typeof src.value.value === "string") out.push("image");
  }
  if (node.parentId !== null && node.kind !== "text") out.push("visibility");
  return out;
}

/** The kind's default prop name, or that name followed by the first free number from 2. */
export function uniquePropName(doc: DesignDocument, id: NodeId, kind: ExposeKind): string {
  const node = doc.nodes.get(id);
  const props = new Set((node ? doc.components.get(node.component)?.props ?? [] : []).map((p) => p.name));
  const base = EXPOSE_KINDS[kind].prop;
  if (!props.has(base)) return base;
  let n = 2;
  while (props.has(`${base}${n}`)) n++;
  return `${base}${n}`;
}

export function expose(doc: DesignDocument, id: NodeId, kind: ExposeKind, prop: string): Operation[] {
  if (kind === "text") return exposeText(doc, id, prop);
  if (kind === "image") return exposeImage(doc, id, prop);
  return exposeVisibility(doc, id, prop);
}

// Linked screens in a design: the link on the root element of a screen's component, the local side's
// hash, designs made from pulled frames, and the operations that set, remove or replace a link and
// its screen's content.

import { emptyDocument, type Attr, type DesignDocument, type Node, type NodeId, type Operation } from "../../document/model";
import { printNode } from "../../document/print";
import { readSource } from "../../document/tsx";
import { formatSyncLink, parseSyncLink, screenHash, type SyncLink } from "./link";

export const SYNC_ATTRIBUTE = "data-pv-sync";

export const SCREEN_TEXTS = {
  noScreen: "The pulled frame has no screen.",
  noRoot: "The pulled frame has no root element to link.",
  noPage: "The new design has no page.",
  unreadable: (name: string, first?: string) => (first ? `Plovik could not read ${name}: ${first}` : `Plovik could not read ${name}.`),
  needsComponents: (name: string) => `${name} has parts that need their own components. Use Keep both.`,
} as const;

/** What a pull answers: markup or a .pen text, the app side's hash, the frame's name and size. */
export interface Pull {
  kind: "tsx" | "pen";
  remote: string;
  name: string;
  tsx?: string;
  pen?: string;
  width?: number;
  height?: number;
}

function rootOf(doc: DesignDocument, component: string): Node | undefined {
  const id = doc.components.get(component)?.rootId;
  return id ? doc.nodes.get(id) : undefined;
}

export function linkOf(doc: DesignDocument, component: string): SyncLink | null {
  const root = rootOf(doc, component);
  if (!root || root.kind !== "element") return null;
  const attr = root.attrs.find((a) => a.name === SYNC_ATTRIBUTE);
  return attr?.value.kind === "literal" && typeof attr.value.value === "string" ? parseSyncLink(attr.value.value) : null;
}

const withoutLink = (attrs: readonly Attr[]) => attrs.filter((a) => a.name !== SYNC_ATTRIBUTE);

/** The operations that put the link on the component's root element; none when it has no element root. */
export function linkOps(doc: DesignDocument, component: string, link: SyncLink): Operation[] {
  const root = rootOf(doc, component);
  if (!root || root.kind !== "element") return [];
  return [{ op: "patch", id: root.id, set: { attrs: [...withoutLink(root.attrs), { name: SYNC_ATTRIBUTE, value: { kind: "literal", value: formatSyncLink(link) } }] } }];
}

export function unlinkOps(doc: DesignDocument, component: string): Operation[] {
  const root = rootOf(doc, component);
  if (!root || root.kind !== "element" || !root.attrs.some((a) => a.name === SYNC_ATTRIBUTE)) return [];
  return [{ op: "patch", id: root.id, set: { attrs: withoutLink(root.attrs) } }];
}

/** Every screen of the design whose component carries a link, in the order of the pages' items. */
export function linkedScreens(doc: DesignDocument): Array<{ component: string; link: SyncLink }> {
  const out: Array<{ component: string; link: SyncLink }> = [];
  const seen = new Set<string>();
  for (const page of doc.pages) {
    for (const item of page.items) {
      if (seen.has(item.component)) continue;
      seen.add(item.component);
      const link = linkOf(doc, item.component);
      if (link) out.push({ component: item.component, link });
    }
  }
  return out;
}

/** The hash of the component's root as the design prints it; empty when it has no root. */
export function localHash(doc: DesignDocument, component: string): string {
  const root = rootOf(doc, component);
  if (!root) return "";
  // The printer wraps a long tag over several lines, so the link leaves before printing, not after.
  if (root.kind !== "element" || !root.attrs.some((a) => a.name === SYNC_ATTRIBUTE)) return screenHash(printNode(doc, root.id));
  const nodes = new Map(doc.nodes).set(root.id, { ...root, attrs: withoutLink(root.attrs) });
  return screenHash(printNode({ ...doc, nodes }, root.id));
}

/** A component name from a frame's name: its words joined in PascalCase, "Frame" when none are left. */
export function componentNameOf(frameName: string): string {
  const words = frameName.normalize("NFKD").replace(/[^\p{L}\p{N}\s_-]/gu, "").split(/[\s_-]+/).filter(Boolean);
  let name = words.map((w) => w.charAt(0).toUpperCase() + w.slice(1)).join("").replace(/[^A-Za-z0-9_$]/g, "");
  if (name && /^[0-9]/.test(name)) name = `Frame${name}`;
  return /^[A-Z][A-Za-z0-9_$]*$/.test(name) ? name : "Frame";
}

const sizeField = (n: number | undefined) => (typeof n === "number" && Number.isFinite(n) && n > 0 ? n : undefined);

/** A design of one screen from pulled markup: the markup is the root of a component named after the frame. */
export function screenDocument(name: string, markup: string, pull: Pick<Pull, "width" | "height">): DesignDocument {
  const component = componentNameOf(name);
  const width = sizeField(pull.width);
  const height = sizeField(pull.height);
  const item = `{ render: ${component}, x: 0, y: 0${width ? `, width: ${width}` : ""}${height ? `, height: ${height}` : ""} }`;
  const source = `export function ${component}() {\n  return (\n${markup.trim() || "<div />"}\n  )\n}\n\nexport const canvas = { pages: [{ name: 'Page 1', items: [${item}] }] }\n`;
  const read = readSource(source);
  const error = read.diagnostics.find((d) => d.severity === "error");
  if (error) throw new Error(SCREEN_TEXTS.unreadable(name, error.message));
  if (!read.components.get(component)?.rootId) throw new Error(SCREEN_TEXTS.unreadable(name));
  if (read.pages.length === 0) throw new Error(SCREEN_TEXTS.noPage);
  return { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
}

/** The pulled design with the link on its first screen's root, the link's local side set to that screen's hash. */
export function withLink(pulled: DesignDocument, link: Omit<SyncLink, "local"> & { local?: string }): { doc: DesignDocument; component: string } {
  const item = pulled.pages.flatMap((p) => p.items)[0];
  if (!item) throw new Error(SCREEN_TEXTS.noScreen);
  const component = item.component;
  const root = rootOf(pulled, component);
  if (!root || root.kind !== "element") throw new Error(SCREEN_TEXTS.noRoot);
  // The local hash leaves the link out, so the pulled screen's own hash is the linked one's.
  const local = localHash(pulled, component);
  const linked: Node = { ...root, attrs: [...withoutLink(root.attrs), { name: SYNC_ATTRIBUTE, value: { kind: "literal", value: formatSyncLink({ ...link, local }) } }] };
  return { doc: { ...pulled, nodes: new Map(pulled.nodes).set(root.id, linked) }, component };
}

/** Pre-order nodes of a subtree. */
function subtree(doc: DesignDocument, rootId: NodeId): Node[] {
  const out: Node[] = [];
  const walk = (id: NodeId) => {
    const node = doc.nodes.get(id);
    if (!node || out.includes(node)) return;
    out.push(node);
    if ("childIds" in node) for (const child of node.childIds) walk(child);
  };
  walk(rootId);
  return out;
}

/**
 * The operations that replace the component's root with the pulled screen's nodes (ids that clash
 * with the design get fresh ones), the new root carrying the link with the pulled side's hash and
 * the local side's hash of the result; null when the component has no root.
 */
export function replaceContentOps(doc: DesignDocument, component: string, pulled: DesignDocument, link: SyncLink, freshId: () => NodeId): Operation[] | null {
  const target = doc.components.get(component);
  if (!target || !target.rootId) return null;
  const source = pulled.components.size === 1 ? [...pulled.components.values()][0] : null;
  if (!source) throw new Error(SCREEN_TEXTS.needsComponents(component));
  if (!source.rootId) throw new Error(SCREEN_TEXTS.noRoot);
  const old = new Set(subtree(doc, target.rootId).map((n) => n.id));
  const ids = new Map<NodeId, NodeId>();
  for (const n of subtree(pulled, source.rootId)) ids.set(n.id, doc.nodes.has(n.id) && !old.has(n.id) ? freshId() : n.id);
  const map = (id: NodeId) => ids.get(id) ?? id;
  const nodes = subtree(pulled, source.rootId).map((n) => {
    const c = structuredClone(n) as Node;
    c.id = map(n.id);
    c.component = component;
    c.parentId = n.parentId === null ? null : map(n.parentId);
    if ("childIds" in c) c.childIds = c.childIds.map(map);
    if (c.kind === "instance") c.props = c.props.map((p) => (p.value.kind === "node" ? { ...p, value: { kind: "node", id: map(p.value.id) } } : p));
    return c;
  });
  const root = nodes[0];
  if (root.kind !== "element") throw new Error(SCREEN_TEXTS.noRoot);
  // The local side's hash is of the screen as it will be: print the new nodes in a copy of the design.
  const after = new Map(doc.nodes);
  for (const id of old) after.delete(id);
  for (const n of nodes) after.set(n.id, n);
  const preview: DesignDocument = { ...doc, nodes: after, components: new Map(doc.components).set(component, { ...target, rootId: root.id }) };
  const local = localHash(preview, component);
  root.attrs = [...withoutLink(root.attrs), { name: SYNC_ATTRIBUTE, value: { kind: "literal", value: formatSyncLink({ ...link, local }) } }];
  return [
    { op: "remove", id: target.rootId },
    { op: "insert", component, parentId: null, index: 0, nodes },
  ];
}

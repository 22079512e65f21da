// Read-only questions about the layers of a design that every editing action asks.
// None of them throws: an unknown id answers nothing, false or an empty list.

import type { DesignDocument, ElementNode, Item, Node, NodeId, Page } from "../../document/model";
import { hasChildren } from "../../document/model";

export const TEXT_TAGS: ReadonlySet<string> = new Set([
  "p", "span", "a", "h1", "h2", "h3", "h4", "h5", "h6", "button", "label", "li", "strong", "em", "small", "blockquote", "figcaption", "td", "th",
]);
export const CHILDLESS_TAGS: ReadonlySet<string> = new Set(["img", "input", "br", "hr", "video", "iframe", "textarea", "select", "svg"]);
/** Formatting elements that read as marks of rich text, and the classes they may carry. */
const MARK_TAGS: ReadonlySet<string> = new Set(["strong", "b", "em", "i", "u", "span", "a"]);
const MARK_CLASSES: ReadonlySet<string> = new Set(["font-bold", "italic", "underline"]);
export const LABEL_LENGTH = 40;

export type LayerType = "Frame" | "Instance" | "Vector" | "Image" | "Text" | "Layer";

export interface FoundItem {
  page: Page;
  index: number;
  item: Item;
}

export function nodeOf(doc: DesignDocument, id: string): Node | undefined {
  return doc.nodes.get(id);
}

export function elementOf(doc: DesignDocument, id: string): ElementNode | undefined {
  const n = doc.nodes.get(id);
  return n?.kind === "element" ? n : undefined;
}

export function findItem(doc: DesignDocument, id: string): FoundItem | undefined {
  for (const page of doc.pages) {
    const index = page.items.findIndex((it) => it.id === id);
    if (index >= 0) return { page, index, item: page.items[index] };
  }
  return undefined;
}

export function itemOfComponent(doc: DesignDocument, component: string): FoundItem | undefined {
  for (const page of doc.pages) {
    const index = page.items.findIndex((it) => it.component === component);
    if (index >= 0) return { page, index, item: page.items[index] };
  }
  return undefined;
}

export function rootElementOfItem(doc: DesignDocument, item: Item): ElementNode | undefined {
  const root = doc.components.get(item.component)?.rootId;
  return root ? elementOf(doc, root) : undefined;
}

/** The element itself, or the root element of a canvas item. */
export function layerElementOf(doc: DesignDocument, id: string): ElementNode | undefined {
  const own = elementOf(doc, id);
  if (own) return own;
  const found = findItem(doc, id);
  return found ? rootElementOfItem(doc, found.item) : undefined;
}

export function positionInParent(doc: DesignDocument, id: string): { parentId: NodeId; index: number } | undefined {
  const n = doc.nodes.get(id);
  if (!n || n.parentId === null) return undefined;
  const parent = doc.nodes.get(n.parentId);
  if (!parent || !hasChildren(parent)) return undefined;
  const index = parent.childIds.indexOf(id);
  return index < 0 ? undefined : { parentId: parent.id, index };
}

export function isElementOrInstance(doc: DesignDocument, id: string): boolean {
  const k = doc.nodes.get(id)?.kind;
  return k === "element" || k === "instance";
}

function ancestors(doc: DesignDocument, n: Node): Node[] {
  const out: Node[] = [];
  const seen = new Set<string>([n.id]);
  for (let p = n.parentId === null ? undefined : doc.nodes.get(n.parentId); p && !seen.has(p.id); p = p.parentId === null ? undefined : doc.nodes.get(p.parentId)) {
    seen.add(p.id);
    out.push(p);
  }
  return out;
}

const isSvg = (n: Node) => n.kind === "element" && n.tag.toLowerCase() === "svg";

export function isSvgOrInside(doc: DesignDocument, id: string): boolean {
  const n = doc.nodes.get(id);
  return !!n && (isSvg(n) || ancestors(doc, n).some(isSvg));
}

/** An element inside an `svg` element, not the `svg` itself. */
export function isVectorPart(doc: DesignDocument, id: string): boolean {
  const n = doc.nodes.get(id);
  return n?.kind === "element" && !isSvg(n) && ancestors(doc, n).some(isSvg);
}

function isMarkElement(doc: DesignDocument, n: ElementNode, seen: Set<string>): boolean {
  if (!MARK_TAGS.has(n.tag) || n.className.parts.length > 0) return false;
  if (!n.className.classes.every((c) => MARK_CLASSES.has(c))) return false;
  if (!n.attrs.every((a) => a.name === "href" && a.value.kind === "literal")) return false;
  if (n.tag === "span" && n.className.classes.length === 0) return false;
  return onlyRuns(doc, n, seen);
}

function onlyRuns(doc: DesignDocument, n: ElementNode, seen: Set<string>): boolean {
  if (seen.has(n.id)) return false;
  seen.add(n.id);
  return n.childIds.every((c) => {
    const child = doc.nodes.get(c);
    if (!child) return false;
    if (child.kind === "text") return true;
    return child.kind === "element" && isMarkElement(doc, child, seen);
  });
}

export function isTextLayer(doc: DesignDocument, id: string): boolean {
  const n = elementOf(doc, id);
  if (!n || isVectorPart(doc, id)) return false;
  if (n.childIds.length === 0) return TEXT_TAGS.has(n.tag);
  return onlyRuns(doc, n, new Set());
}

export function wrapsOne(doc: DesignDocument, id: string): boolean {
  const n = elementOf(doc, id);
  if (!n) return false;
  let layers = 0;
  for (const c of n.childIds) {
    const child = doc.nodes.get(c);
    if (child?.kind === "text" && child.value.trim() !== "") return false;
    if (child?.kind === "element" || child?.kind === "instance") layers++;
  }
  return layers === 1;
}

export function canHoldChildren(doc: DesignDocument, id: string): boolean {
  const n = elementOf(doc, id);
  if (!n || CHILDLESS_TAGS.has(n.tag.toLowerCase()) || isSvgOrInside(doc, id)) return false;
  return !(n.childIds.length > 0 && isTextLayer(doc, id));
}

const isComponentRoot = (doc: DesignDocument, n: Node) => doc.components.get(n.component)?.rootId === n.id;

/** The layer one level up that a user selects: the element or instance above, or the frame for a component's root. */
export function selectableParent(doc: DesignDocument, id: string): string | undefined {
  const n = doc.nodes.get(id);
  if (!n) return undefined;
  if (isComponentRoot(doc, n)) return itemOfComponent(doc, n.component)?.item.id;
  for (const p of ancestors(doc, n)) {
    if (isComponentRoot(doc, p)) return itemOfComponent(doc, p.component)?.item.id;
    if (p.kind === "element" || p.kind === "instance") return p.id;
  }
  return undefined;
}

export function layerLabel(doc: DesignDocument, id: string): string {
  const found = findItem(doc, id);
  if (found) return found.item.component;
  const n = doc.nodes.get(id);
  if (!n) return "";
  switch (n.kind) {
    case "element": {
      const name = n.attrs.find((a) => a.name === "data-name" && a.value.kind === "literal");
      if (name && name.value.kind === "literal") return String(name.value.value);
      const first = n.childIds.map((c) => doc.nodes.get(c)).find((c) => c?.kind === "text");
      return first?.kind === "text" ? first.value.slice(0, LABEL_LENGTH) : n.tag;
    }
    case "instance":
      return n.of;
    case "text":
      return n.value.slice(0, LABEL_LENGTH);
    case "ref":
      return `{${n.prop}}`;
    default:
      return n.kind;
  }
}

export function layerType(doc: DesignDocument, id: string): LayerType {
  if (findItem(doc, id)) return "Frame";
  const n = doc.nodes.get(id);
  if (n?.kind === "instance") return "Instance";
  if (n?.kind !== "element") return "Layer";
  if (isSvgOrInside(doc, id)) return "Vector";
  if (n.tag === "img" || n.tag === "picture" || n.tag === "video") return "Image";
  return isTextLayer(doc, id) ? "Text" : "Frame";
}

export function isDescendantOf(doc: DesignDocument, id: string, ancestor: string): boolean {
  const n = doc.nodes.get(id);
  if (!n) return false;
  return ancestors(doc, n).some((p) => p.id === ancestor);
}

const carriesLock = (n: Node | undefined) => n?.kind === "element" && n.attrs.some((a) => a.name === "data-locked");

export function isLocked(doc: DesignDocument, id: string): boolean {
  return carriesLock(layerElementOf(doc, id));
}

export function isLockedForEditing(doc: DesignDocument, id: string): boolean {
  const el = layerElementOf(doc, id) ?? doc.nodes.get(id);
  if (!el) return false;
  return carriesLock(el) || ancestors(doc, el).some(carriesLock);
}

export function isHidden(doc: DesignDocument, id: string): boolean {
  return layerElementOf(doc, id)?.className.classes.includes("hidden") ?? false;
}

/** The ids that are not inside another listed id, in the given order. */
export function topLevelOf(doc: DesignDocument, ids: readonly string[]): string[] {
  const listed = new Set(ids);
  return ids.filter((id, i) => ids.indexOf(id) === i && !ids.some((other) => other !== id && listed.has(other) && containsLayer(doc, other, id)));
}

/** Whether layer `outer` (a node or a canvas item) contains `inner`. */
export function containsLayer(doc: DesignDocument, outer: string, inner: string): boolean {
  const found = findItem(doc, outer);
  if (found) {
    const root = doc.components.get(found.item.component)?.rootId;
    const n = doc.nodes.get(inner);
    return !!root && !!n && (n.id === root || isDescendantOf(doc, inner, root));
  }
  return isDescendantOf(doc, inner, outer);
}

function orderKey(doc: DesignDocument, id: string): number[] {
  const found = findItem(doc, id);
  if (found) return [-1, doc.pages.indexOf(found.page), found.index];
  const n = doc.nodes.get(id);
  if (!n) return [Number.MAX_SAFE_INTEGER];
  const path: number[] = [];
  for (let cur: Node | undefined = n; cur && cur.parentId !== null; cur = doc.nodes.get(cur.parentId)) {
    const parent = doc.nodes.get(cur.parentId);
    path.unshift(parent && hasChildren(parent) ? parent.childIds.indexOf(cur.id) : -1);
    if (path.length > doc.nodes.size) break;
  }
  const component = doc.order.findIndex((e) => e.kind === "component" && e.name === n.component);
  return [component < 0 ? doc.order.length : component, ...path];
}

export function inDocumentOrder(doc: DesignDocument, ids: readonly string[]): string[] {
  const keys = new Map(ids.map((id) => [id, orderKey(doc, id)]));
  return [...ids].sort((a, b) => {
    const ka = keys.get(a)!;
    const kb = keys.get(b)!;
    for (let i = 0; i < Math.min(ka.length, kb.length); i++) if (ka[i] !== kb[i]) return ka[i] - kb[i];
    return ka.length - kb.length;
  });
}

export function nextFreeComponentName(doc: DesignDocument, base: string, taken: ReadonlySet<string> = new Set()): string {
  const free = (name: string) => !doc.components.has(name) && !taken.has(name);
  if (free(base)) return base;
  for (let n = 2; ; n++) if (free(`${base}${n}`)) return `${base}${n}`;
}

export function suggestedComponentName(doc: DesignDocument, base = "Component"): string {
  for (let n = 1; ; n++) if (!doc.components.has(`${base}${n}`)) return `${base}${n}`;
}

export function pageOf(doc: DesignDocument, pageId: string | null): Page | undefined {
  return doc.pages.find((p) => p.id === pageId) ?? doc.pages[0];
}

/** What a marquee may catch: the page's frames, or the layers directly inside one frame's root. */
export function marqueeCandidates(doc: DesignDocument, page: Page | undefined, itemId: string | null): string[] {
  if (itemId === null) return page ? page.items.map((it) => it.id) : [];
  const found = findItem(doc, itemId);
  const root = found ? rootElementOfItem(doc, found.item) : undefined;
  return root ? root.childIds.filter((c) => isElementOrInstance(doc, c)) : [];
}

// What the overlays need to know of layers and frames in the document: which layers
// are text, which frames show a reusable component, which components have stories.

import type { DesignDocument, ElementNode, Node } from "../../../document/model";

const TEXT_TAGS = new Set(["p", "span", "a", "h1", "h2", "h3", "h4", "h5", "h6", "button", "label", "li", "strong", "em", "small", "blockquote", "figcaption", "td", "th"]);
const MARK_TAGS = new Set(["strong", "b", "em", "i", "u", "span", "a"]);
const MARK_CLASSES = new Set(["font-bold", "italic", "underline"]);

function isSvgOrInside(doc: DesignDocument, node: ElementNode): boolean {
  for (let n: Node | undefined = node; n; n = n.parentId ? doc.nodes.get(n.parentId) : undefined) {
    if (n.kind === "element" && n.tag.toLowerCase() === "svg") return true;
  }
  return false;
}

/** A formatting element that reads as marks of rich text. */
function isMark(doc: DesignDocument, node: ElementNode): boolean {
  const tag = node.tag.toLowerCase();
  if (!MARK_TAGS.has(tag) || node.className.parts.length > 0) return false;
  if (!node.className.classes.every((c) => MARK_CLASSES.has(c))) return false;
  if (!node.attrs.every((a) => a.name === "href" && a.value.kind === "literal")) return false;
  if (tag === "span" && node.className.classes.length === 0) return false;
  return onlyRichText(doc, node);
}

function onlyRichText(doc: DesignDocument, node: ElementNode): boolean {
  return node.childIds.every((id) => {
    const child = doc.nodes.get(id);
    return child?.kind === "text" || (child?.kind === "element" && isMark(doc, child));
  });
}

/** Whether a layer is text: a text tag without children, or an element holding only text and marks. */
export function isTextLayer(doc: DesignDocument, id: string): boolean {
  const node = doc.nodes.get(id);
  if (node?.kind !== "element" || isSvgOrInside(doc, node)) return false;
  if (node.childIds.length === 0) return TEXT_TAGS.has(node.tag.toLowerCase());
  return onlyRichText(doc, node);
}

const usedCache = new WeakMap<DesignDocument, Set<string>>();

/** The components some instance draws. */
export function componentsInUse(doc: DesignDocument): Set<string> {
  let used = usedCache.get(doc);
  if (!used) {
    used = new Set();
    for (const n of doc.nodes.values()) if (n.kind === "instance") used.add(n.of);
    usedCache.set(doc, used);
  }
  return used;
}

/** Whether a layer or frame is drawn in the component colour: an instance, or a frame whose component is used as one. */
export function showsComponent(doc: DesignDocument, id: string, itemComponent: string | undefined): boolean {
  if (itemComponent !== undefined) return componentsInUse(doc).has(itemComponent);
  return doc.nodes.get(id)?.kind === "instance";
}

const storyCache = new WeakMap<DesignDocument, Map<string, number>>();

const propsKey = (props: Record<string, unknown>) =>
  JSON.stringify(Object.keys(props).sort().map((k) => [k, props[k]]));

/**
 * How many stories a component has: the default one, one per other option of each variant prop, and its frames on
 * pages that are not a components page; stories with the props of an earlier one count once unless they are named.
 */
export function storyCount(doc: DesignDocument, component: string): number {
  let counts = storyCache.get(doc);
  if (!counts) storyCache.set(doc, (counts = new Map()));
  const cached = counts.get(component);
  if (cached !== undefined) return cached;
  const comp = doc.components.get(component);
  let count = 0;
  if (comp) {
    const seen = new Set<string>([propsKey({})]);
    count = 1;
    for (const prop of comp.props) {
      if (prop.type.kind !== "variant") continue;
      for (const option of prop.type.options) {
        if (option === prop.default) continue;
        const key = propsKey({ [prop.name]: option });
        if (seen.has(key)) continue;
        seen.add(key);
        count++;
      }
    }
    for (const page of doc.pages) {
      if (page.kind === "components" || page.name === "Components") continue;
      for (const item of page.items) {
        if (item.component !== component) continue;
        const key = propsKey(item.props);
        if (item.name || !seen.has(key)) count++;
        seen.add(key);
      }
    }
  }
  counts.set(component, count);
  return count;
}

export function hasStories(doc: DesignDocument, component: string): boolean {
  return storyCount(doc, component) > 1;
}

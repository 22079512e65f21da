// An SVG file as a design: one component whose root is the file's own `svg` element, cleaned, with
// its style sheets folded into each element, ids prefixed, images stored through the asset sink and
// every change noted in the import report. Nothing is redrawn.

import type { Element, Node as XmlNode } from "@xmldom/xmldom";
import type { Attr, DesignDocument, ElementNode, Node, NodeId } from "../../document/model";
import { newId } from "../../document/ids";
import { contentHash, sniffImage, type AssetSink } from "../../import/convert/assets";
import { componentName } from "../../import/convert/names";
import { ReportBuilder } from "../../import/convert/report";
import type { ImportedDesign } from "../../import/convert/document";
import { cascade, mediaMatches, readSheets, styleDeclarations, type StyleRule } from "./css";
import { DRAWN, DROPPED_ELEMENTS, droppedAttribute, linkKept, PRESENTATION, propertyName, styleName, TEXT_ELEMENTS, unsafeValue } from "./clean";
import { parseLenient, REPAIRED } from "./parse";
import { lengthPx } from "./units";

/** Copies `use` may make of drawn elements before further ones are dropped. */
export const MAX_USE_DRAWN = 100_000;
export const USE_LIMIT_NOTE = "SVG <use> copies past 100,000 drawn elements dropped";

const ELEMENT = 1;
const TEXT = 3;
const CDATA = 4;

const kids = (node: XmlNode): XmlNode[] => {
  const out: XmlNode[] = [];
  for (let c = node.firstChild; c; c = c.nextSibling) out.push(c);
  return out;
};
const elementKids = (node: XmlNode) => kids(node).filter((c): c is Element => c.nodeType === ELEMENT);
const tagOf = (el: Element) => el.localName ?? el.nodeName;

function fnv1a32(text: string): number {
  let h = 2166136261;
  for (const b of new TextEncoder().encode(text)) h = Math.imul(h ^ b, 16777619) >>> 0;
  return h;
}

interface Conversion {
  component: string;
  nodes: Map<NodeId, Node>;
  rules: StyleRule[];
  note: (what: string) => void;
  prefix: string;
  ids: Set<string>;
  images: Array<{ attr: Attr; url: string }>;
  /** Drawn elements each element stands for, `use` copies counted. */
  drawn: Map<Element, number>;
  byId: Map<string, Element>;
  useTotal: number;
}

/** The drawn elements an element stands for, following `use` links (a link already being followed counts nothing). */
function drawnCount(c: Conversion, el: Element, stack: Set<Element>): number {
  const known = c.drawn.get(el);
  if (known !== undefined) return known;
  if (stack.has(el)) return 0;
  stack.add(el);
  let n = DRAWN.has(tagOf(el)) ? 1 : 0;
  if (tagOf(el) === "use") {
    const href = (el.getAttribute("href") || el.getAttribute("xlink:href") || "").trim();
    const target = href.startsWith("#") ? c.byId.get(href.slice(1)) : undefined;
    if (target) n += drawnCount(c, target, stack);
  }
  for (const k of elementKids(el)) n = Math.min(Number.MAX_SAFE_INTEGER, n + drawnCount(c, k, stack));
  stack.delete(el);
  c.drawn.set(el, n);
  return n;
}

/** References to the file's ids follow the prefix: "#id" alone or inside `url()`. */
function prefixRefs(c: Conversion, value: string): string {
  return value.replace(/(^\s*#|url\(\s*['"]?#)([^\s'")]+)/g, (all, lead: string, id: string) => (c.ids.has(id) ? `${lead}${c.prefix}${id}` : all));
}

function textValue(raw: string): string {
  return raw.replace(/[ \t\n\r\f]+/g, " ");
}

function convert(c: Conversion, el: Element, parentId: NodeId | null, out: NodeId[]): void {
  const tag = tagOf(el);
  if (tag === "style") return;
  if (DROPPED_ELEMENTS.has(tag)) {
    if (tag !== "metadata") c.note(`SVG <${tag}> dropped`);
    return;
  }
  if (tag === "a") {
    for (const k of elementKidsAndText(el)) convertChild(c, k, parentId, out, false);
    return;
  }
  if (tag === "switch") {
    const first = elementKids(el).find((k) => !DROPPED_ELEMENTS.has(tagOf(k)) && tagOf(k) !== "style" && !k.hasAttribute("requiredExtensions"));
    if (first) convert(c, first, parentId, out);
    return;
  }
  if (tag === "use") {
    const n = drawnCount(c, el, new Set());
    if (c.useTotal + n > MAX_USE_DRAWN) {
      c.note(USE_LIMIT_NOTE);
      return;
    }
    c.useTotal += n;
  }
  const id = newId();
  const node: ElementNode = { id, parentId, component: c.component, kind: "element", tag, className: { classes: [], parts: [] }, attrs: [], childIds: [] };
  node.attrs = attributesOf(c, el, tag);
  c.nodes.set(id, node);
  out.push(id);
  const keepText = TEXT_ELEMENTS.has(tag);
  for (const k of elementKidsAndText(el)) convertChild(c, k, id, node.childIds, keepText);
}

function elementKidsAndText(el: Element): XmlNode[] {
  return kids(el).filter((k) => k.nodeType === ELEMENT || k.nodeType === TEXT || k.nodeType === CDATA);
}

function convertChild(c: Conversion, k: XmlNode, parentId: NodeId | null, out: NodeId[], keepText: boolean): void {
  if (k.nodeType === ELEMENT) return convert(c, k as Element, parentId, out);
  if (!keepText) return;
  const value = textValue(k.nodeValue ?? "");
  if (value === "") return;
  const id = newId();
  c.nodes.set(id, { id, parentId, component: c.component, kind: "text", value });
  out.push(id);
}

function attributesOf(c: Conversion, el: Element, tag: string): Attr[] {
  const attrs = new Map<string, Attr>();
  const set = (name: string, value: string) => attrs.set(name, { name, value: { kind: "literal", value } });
  for (let i = 0; i < el.attributes.length; i++) {
    const a = el.attributes.item(i)!;
    const name = a.name;
    if (name === "style" || name === "class" || droppedAttribute(name)) continue;
    let value = a.value;
    if (name === "href" || name === "xlink:href") {
      if (!linkKept(value, tag)) {
        c.note("SVG link to an outside file dropped");
        continue;
      }
    } else if (unsafeValue(value)) continue;
    if (name === "id") value = `${c.prefix}${value}`;
    else value = prefixRefs(c, value);
    const prop = propertyName(name);
    set(prop, value);
    if (prop === "href" && /^data:image\//i.test(value.trim())) c.images.push({ attr: attrs.get(prop)!, url: value.trim() });
  }
  let own: ReturnType<typeof styleDeclarations> = [];
  const styleText = el.getAttribute("style");
  if (styleText) {
    own = styleDeclarations(styleText);
    if (own === null) {
      c.note("SVG style attribute that is not valid CSS not kept");
      own = [];
    }
    own = own.filter((d) => {
      if (/^(-\w+-)?(animation|transition)/.test(d.prop)) {
        c.note("SVG animation and transition styles not kept");
        return false;
      }
      return true;
    });
  }
  const style: [string, string][] = [];
  for (const [prop, raw] of cascade(el, c.rules, own)) {
    if (prop === "enable-background") continue;
    const unsafe = unsafeValue(raw);
    if (unsafe) {
      if (unsafe === "outside") c.note("SVG style that loads an outside file dropped");
      continue;
    }
    const value = prefixRefs(c, raw);
    if (PRESENTATION.has(prop)) set(propertyName(prop), value);
    else style.push([styleName(prop), value]);
  }
  const out = [...attrs.values()];
  if (style.length > 0) out.push({ name: "style", value: { kind: "style", entries: style } });
  return out;
}

function collectSheets(root: Element): string[] {
  const out: string[] = [];
  const walk = (el: Element) => {
    if (tagOf(el) === "style") {
      const media = el.getAttribute("media");
      if (!media || mediaMatches(media)) out.push(el.textContent ?? "");
      return;
    }
    for (const k of elementKids(el)) walk(k);
  };
  walk(root);
  return out;
}

function collectIds(root: Element): Map<string, Element> {
  const out = new Map<string, Element>();
  const walk = (el: Element) => {
    const id = el.getAttribute("id");
    if (id && !out.has(id)) out.set(id, el);
    for (const k of elementKids(el)) walk(k);
  };
  walk(root);
  return out;
}

/** The size: `width` and `height` in their units, else the view box's, else 300 × 150; rounded. */
function sizeOf(root: Element): { width: number; height: number } {
  const box = (root.getAttribute("viewBox") ?? "").trim().split(/[\s,]+/).map(Number);
  const boxOk = box.length === 4 && box.every(Number.isFinite) && box[2] > 0 && box[3] > 0;
  const w = lengthPx(root.getAttribute("width"));
  const h = lengthPx(root.getAttribute("height"));
  const width = w ?? (boxOk ? (h !== null ? (h * box[2]) / box[3] : box[2]) : 300);
  const height = h ?? (boxOk ? (w !== null ? (w * box[3]) / box[2] : box[3]) : 150);
  return { width: Math.max(1, Math.round(width)), height: Math.max(1, Math.round(height)) };
}

function dataUrlBytes(url: string): { bytes: Uint8Array; mimeType: string } | null {
  const m = /^data:([^;,]+)(?:;[^;,]*)*;base64,(.*)$/is.exec(url);
  if (!m) return null;
  try {
    const text = atob(m[2].replace(/\s+/g, ""));
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return { bytes, mimeType: sniffImage(bytes) };
  } catch {
    return null;
  }
}

export interface SvgToDocumentOptions {
  title?: string;
}

export async function svgToDocument(text: string, sink: AssetSink, options: SvgToDocumentOptions = {}): Promise<ImportedDesign> {
  const { root, repaired } = parseLenient(text);
  const titleEl = elementKids(root).find((k) => tagOf(k) === "title");
  const title = options.title || (titleEl?.textContent ?? "").replace(/\s+/g, " ").trim() || "Graphic";
  const component = componentName(title, "Graphic");
  const report = new ReportBuilder();
  const note = (what: string) => report.loss(title, what);
  if (repaired) note(REPAIRED);
  const byId = collectIds(root);
  const c: Conversion = {
    component, nodes: new Map(), rules: readSheets(collectSheets(root), note), note,
    prefix: `p${text.length.toString(36)}${fnv1a32(text).toString(36)}-`, ids: new Set(byId.keys()), images: [], drawn: new Map(), byId, useTotal: 0,
  };
  const top: NodeId[] = [];
  convert(c, root, null, top);
  const rootId = top[0];
  const rootNode = c.nodes.get(rootId) as ElementNode;
  const size = sizeOf(root);
  rootNode.attrs = rootNode.attrs.filter((a) => a.name !== "width" && a.name !== "height");
  rootNode.attrs.push({ name: "width", value: { kind: "literal", value: size.width } }, { name: "height", value: { kind: "literal", value: size.height } });
  rootNode.className = { classes: [], parts: [{ kind: "prop", prop: "className" }] };
  for (const image of c.images) {
    const data = dataUrlBytes(image.url);
    if (!data) continue;
    const stored = await sink(data.bytes, data.mimeType, `image:${await contentHash(data.bytes)}`);
    image.attr.value = { kind: "literal", value: stored };
  }
  const doc: DesignDocument = {
    format: 1,
    head: { title, lang: "en", fonts: [], extra: [] },
    theme: { tokens: [], modes: [], extraCss: "" },
    components: new Map([[component, { name: component, props: [{ name: "className", type: { kind: "string" }, optional: true, default: "" }], variantMaps: [], rootId }]]),
    order: [{ kind: "component", name: component }],
    pages: [{ id: newId(), name: "Page 1", kind: "canvas", items: [{ id: newId(), component, props: {}, x: 0, y: 0, width: size.width, height: size.height }] }],
    nodes: c.nodes,
  };
  return { doc, report: report.result() };
}

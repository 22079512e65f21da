// Reads a page that the engine has laid out into the capture tree: one node per visible element,
// rectangles from layout and styles from computed style, never guessed from markup.

import { markerText } from "./markers";
import { boxStyleOf, clipName, elementName, px, StyleOnce, textStyleOf, type Computed } from "./style";
import { contentBox, fieldTextBlock, InlineReader, textBlockOf, textName, type Walker } from "./text";
import { readFontFaces, readLoadedFonts } from "./fonts";
import { serialiseSvg } from "./svg";
import { emptyStyle, isTransparent, MAX_NODES, showsBox, type Capture, type CaptureNode, type Rect, type Stacking } from "./types";

const SKIPPED = new Set(["script", "style", "link", "meta", "head", "title", "template", "noscript", "br", "wbr", "option", "optgroup", "datalist", "source", "track", "map", "area", "param", "dialog"]);
const EMPTY_INPUTS = new Set(["checkbox", "radio", "range", "color", "file", "hidden", "image"]);
const NEAR = 1.5;

let rasterCounter = 0;

interface Context extends Walker {
  doc: Document;
  count: number;
  max: number;
  viewport: { width: number; height: number };
  documentHeight: number;
  fixed: CaptureNode[];
  limits: Set<string>;
  stretchLater: Array<{ node: CaptureNode; parent: Element }>;
  /** Elements to mark for a picture, written once the walk has read everything. */
  rasterMarks: Array<[Element, number]>;
  /** List items' positions among their siblings of the same tag. */
  ordinals: Map<Element, number>;
}

export interface CaptureOptions {
  selector?: string;
  maxNodes?: number;
}

function pageRect(ctx: Context, r: DOMRect): Rect {
  return { x: r.left + ctx.scrollX, y: r.top + ctx.scrollY, width: r.width, height: r.height };
}

function stackingOf(el: Element, cs: Computed, parentCs: Computed | null): Stacking | undefined {
  const positioned = cs.position !== "static";
  const parentDisplay = parentCs?.display ?? "";
  const item = /flex|grid/.test(parentDisplay);
  const zRaw = positioned || item ? cs.zIndex : "auto";
  const z = zRaw !== "auto" && zRaw !== "" ? parseInt(zRaw, 10) : null;
  const context =
    z !== null ||
    parseFloat(cs.opacity) < 1 ||
    (cs.transform !== "" && cs.transform !== "none") ||
    (cs.filter !== "" && cs.filter !== "none") ||
    ((cs.maskImage || cs.getPropertyValue("-webkit-mask-image")) ?? "none").replace("none", "") !== "" ||
    (cs.clipPath !== "" && cs.clipPath !== "none") ||
    cs.isolation === "isolate" ||
    (cs.mixBlendMode !== "" && cs.mixBlendMode !== "normal") ||
    cs.position === "fixed" ||
    cs.position === "sticky";
  void el;
  if (z !== null && z < 0) return { layer: 0, z, context };
  if (z !== null && z > 0) return { layer: 3, z, context };
  if (positioned || context || z === 0) return { layer: 2, z: 0, context };
  return undefined;
}

function hasText(node: CaptureNode): boolean {
  return node.kind === "text" || node.children.some(hasText);
}

function svgNeedsPicture(svg: string): boolean {
  if (/<(filter|foreignObject|pattern|image|feImage|mask)\b/i.test(svg) || /filter="url\(/i.test(svg)) return true;
  const clips = [...svg.matchAll(/<clipPath\b[^>]*>([\s\S]*?)<\/clipPath>/gi)];
  return clips.some((m) => !/^\s*<rect\b[^>]*\/?>\s*(<\/rect>)?\s*$/i.test(m[1]));
}

function styleNeedsPicture(cs: Computed): boolean {
  const filter = cs.filter && cs.filter !== "none" ? cs.filter.replace(/blur\([^)]*\)/g, "").trim() : "";
  const mask = cs.maskImage || cs.getPropertyValue("-webkit-mask-image");
  return filter !== "" || (!!mask && mask !== "none") || (cs.clipPath !== "" && cs.clipPath !== "none");
}

function containsFixed(ctx: Context, el: Element): boolean {
  for (let a = el.parentElement; a; a = a.parentElement) {
    const cs = ctx.style(a);
    if ((cs.transform && cs.transform !== "none") || (cs.perspective && cs.perspective !== "none") || (cs.filter && cs.filter !== "none")) return true;
    if ((cs.backdropFilter || "none") !== "none") return true;
    const contain = cs.contain || "";
    if (/paint|layout|strict|content/.test(contain)) return true;
    if (/transform|perspective|filter/.test(cs.willChange || "")) return true;
  }
  return false;
}

/** Moves the node's bottom, and that of box descendants that ended with it, down to a new bottom. */
function stretchTo(node: CaptureNode, bottom: number): void {
  const old = node.rect.y + node.rect.height;
  if (bottom - old <= NEAR) return;
  const visit = (n: CaptureNode) => {
    if (Math.abs(n.rect.y + n.rect.height - old) <= NEAR) n.rect.height = bottom - n.rect.y;
    for (const c of n.children) if (c.kind === "box") visit(c);
  };
  visit(node);
}

function rasterise(el: Element): string | null {
  try {
    // Tags, not instanceof: the page may live in another frame, whose classes are not ours.
    const tag = el.tagName.toLowerCase();
    if (tag === "canvas") return (el as HTMLCanvasElement).toDataURL("image/png");
    const video = el as HTMLVideoElement;
    if (tag === "video" && video.videoWidth > 0) {
      const canvas = el.ownerDocument.createElement("canvas");
      canvas.width = video.videoWidth;
      canvas.height = video.videoHeight;
      canvas.getContext("2d")!.drawImage(video, 0, 0);
      return canvas.toDataURL("image/png");
    }
  } catch {
    // A tainted picture cannot be read; the caller falls back to the poster or a box.
  }
  return null;
}

function fieldText(el: Element, cs: Computed, ctx: Context): { text: string; placeholder: boolean } {
  const tag = el.tagName.toLowerCase();
  if (tag === "select") {
    const s = el as HTMLSelectElement;
    return { text: s.selectedOptions[0]?.text ?? "", placeholder: false };
  }
  const input = el as HTMLInputElement | HTMLTextAreaElement;
  const type = tag === "input" ? (input as HTMLInputElement).type : "textarea";
  if (EMPTY_INPUTS.has(type)) return { text: "", placeholder: false };
  if (input.value) return { text: type === "password" ? "•".repeat([...input.value].length) : input.value, placeholder: false };
  if (input.placeholder) return { text: input.placeholder, placeholder: true };
  if (type === "submit") return { text: "Submit", placeholder: false };
  if (type === "reset") return { text: "Reset", placeholder: false };
  void cs;
  void ctx;
  return { text: "", placeholder: false };
}

function fieldNode(ctx: Context, el: Element, cs: Computed, rect: Rect): CaptureNode {
  const node: CaptureNode = { kind: "box", tag: el.tagName.toLowerCase(), name: elementName(el), rect, style: boxStyleOf(cs, rect.width, rect.height, ctx.loaded), children: [] };
  const { text, placeholder } = fieldText(el, cs, ctx);
  let style = textStyleOf(cs);
  if (placeholder) {
    const ph = ctx.style(el, "::placeholder");
    if (px(ph.fontSize) > 0) style = textStyleOf(ph);
    style = { ...style, placeholder: true };
  }
  const block = fieldTextBlock(ctx, el, cs, text, style);
  if (block) node.children.push({ kind: "text", tag: node.tag, name: clipName(text), rect: block.rect, style: emptyStyle(), children: [], text: block });
  return node;
}

function markerNode(ctx: Context, el: Element, cs: Computed): CaptureNode | null {
  if (cs.display !== "list-item") return null;
  const tag = el.tagName;
  let n = 1;
  for (let s = el.previousElementSibling; s; s = s.previousElementSibling) {
    if (s.tagName !== tag) continue;
    const known = ctx.ordinals.get(s);
    if (known !== undefined) {
      n += known;
      break;
    }
    n++;
  }
  ctx.ordinals.set(el, n);
  const text = markerText(cs.listStyleType, n);
  if (text === null) return null;
  const markerCs = ctx.style(el, "::marker");
  const style = textStyleOf(px(markerCs.fontSize) > 0 ? markerCs : cs);
  const content = contentBox(ctx, el, cs);
  const lineHeight = style.lineHeight && style.lineHeight > 0 ? style.lineHeight : 1.2 * style.fontSize;
  const width = 2 * style.fontSize;
  const rect: Rect = { x: content.x - 0.45 * style.fontSize - width, y: content.y, width, height: lineHeight };
  return {
    kind: "text",
    tag: "marker",
    name: text,
    rect,
    style: emptyStyle(),
    children: [],
    text: { runs: [{ text, style }], align: "right", whiteSpace: "nowrap", lineHeight, lineCount: 1, rect, ellipsis: false, direction: cs.direction === "rtl" ? "rtl" : "ltr", inlineBoxes: [] },
  };
}

function block(ctx: Context, el: Element, cs: Computed, rect: Rect): CaptureNode {
  const reader = new InlineReader(ctx);
  reader.walk(el);
  const items = reader.finish();
  const children: CaptureNode[] = [];
  const marker = markerNode(ctx, el, cs);
  if (marker) children.push(marker);
  for (const item of items) {
    if (item.kind === "element") children.push(...walk(ctx, item.el, cs));
    else {
      const text = textBlockOf(ctx, item.segment, el, cs);
      if (text) children.push({ kind: "text", tag: el.tagName.toLowerCase(), name: textName(text), rect: text.rect, style: emptyStyle(), children: [], text });
    }
  }
  let box = rect;
  if (box.width === 0 && box.height === 0 && children.length > 0) {
    const left = Math.min(...children.map((c) => c.rect.x));
    const top = Math.min(...children.map((c) => c.rect.y));
    const right = Math.max(...children.map((c) => c.rect.x + c.rect.width));
    const bottom = Math.max(...children.map((c) => c.rect.y + c.rect.height));
    box = { x: left, y: top, width: right - left, height: bottom - top };
  }
  const style = boxStyleOf(cs, box.width, box.height, ctx.loaded);
  const tag = el.tagName.toLowerCase();
  if (children.length === 1 && children[0].kind === "text" && children[0].tag === tag && !showsBox(style) && !style.clip && style.opacity === 1) {
    const only = children[0];
    if (!only.name) only.name = elementName(el);
    return only;
  }
  return { kind: "box", tag, name: elementName(el), rect: box, style, children };
}

function walk(ctx: Context, el: Element, parentCs: Computed | null): CaptureNode[] {
  if (ctx.count >= ctx.max) {
    ctx.limits.add(`the page has more than ${ctx.max} elements: the capture stops there`);
    return [];
  }
  const cs = ctx.style(el);
  if (cs.display === "contents") return [...el.children].flatMap((c) => walk(ctx, c, parentCs));
  const tag = el.tagName.toLowerCase();
  if (SKIPPED.has(tag)) return [];
  if (cs.display === "none" || cs.visibility === "hidden" || parseFloat(cs.opacity) === 0) return [];
  // The border box is the union of the layout boxes: one with an area proves there are some.
  const box = ctx.box(el);
  if (box.width === 0 && box.height === 0 && el.getClientRects().length === 0) return [];
  const rect = pageRect(ctx, box);
  if (rect.x + rect.width <= 0 || rect.y + rect.height <= 0) return [];
  ctx.count++;

  let nodes: CaptureNode[];
  if (tag === "svg") {
    nodes = [{ kind: "svg", tag, name: elementName(el), rect, style: boxStyleOf(cs, rect.width, rect.height, ctx.loaded), children: [], svg: serialiseSvg(ctx, el as SVGSVGElement, rect) }];
  } else if (tag === "img") {
    const img = el as HTMLImageElement;
    const url = img.currentSrc || img.src;
    const alt = img.alt ? `img: ${clipName(img.alt)}` : elementName(el);
    nodes = url
      ? [{ kind: "image", tag, name: alt, rect, style: boxStyleOf(cs, rect.width, rect.height, ctx.loaded), children: [], image: { url, objectFit: cs.objectFit || "fill", naturalWidth: img.naturalWidth, naturalHeight: img.naturalHeight } }]
      : [];
  } else if (tag === "canvas" || tag === "video") {
    const dataUrl = rasterise(el);
    const style = boxStyleOf(cs, rect.width, rect.height, ctx.loaded);
    const poster = tag === "video" ? (el as HTMLVideoElement).poster : "";
    if (dataUrl) nodes = [{ kind: "raster", tag, name: elementName(el), rect, style, children: [], dataUrl }];
    else if (poster) nodes = [{ kind: "image", tag, name: elementName(el), rect, style, children: [], image: { url: poster, objectFit: cs.objectFit || "contain", naturalWidth: 0, naturalHeight: 0 } }];
    else nodes = [{ kind: "box", tag, name: elementName(el), rect, style, children: [] }];
  } else if (tag === "input" || tag === "textarea" || tag === "select") {
    nodes = [fieldNode(ctx, el, cs, rect)];
  } else if (tag === "iframe" || tag === "object" || tag === "embed") {
    nodes = [{ kind: "box", tag, name: elementName(el), rect, style: boxStyleOf(cs, rect.width, rect.height, ctx.loaded), children: [] }];
  } else {
    nodes = [block(ctx, el, cs, rect)];
  }

  const stacking = stackingOf(el, cs, parentCs);
  if (stacking) for (const n of nodes) n.stacking = stacking;

  for (const n of nodes) {
    const own = n.tag === tag;
    const picture = own && (tag === "canvas" || tag === "video" || (n.kind === "svg" && svgNeedsPicture(n.svg ?? "")) || styleNeedsPicture(cs));
    if (picture && !hasText(n)) {
      rasterCounter += 1;
      ctx.rasterMarks.push([el, rasterCounter]);
      n.rasterId = rasterCounter;
    }
  }

  if (cs.position === "sticky" && Math.abs(rect.height - ctx.viewport.height) <= NEAR && el.parentElement) {
    for (const n of nodes) ctx.stretchLater.push({ node: n, parent: el.parentElement });
  }
  if (cs.position === "fixed" && !containsFixed(ctx, el)) {
    for (const n of nodes) {
      if (Math.abs(rect.height - ctx.viewport.height) <= NEAR && Math.abs(rect.y - ctx.scrollY) <= NEAR) stretchTo(n, ctx.documentHeight);
      ctx.fixed.push(n);
    }
    return [];
  }
  // Sticky children remembered while walking this element end at its content bottom when they reached it.
  const waiting = ctx.stretchLater.length > 0 ? ctx.stretchLater.filter((s) => s.parent === el) : [];
  if (waiting.length > 0) {
    ctx.stretchLater = ctx.stretchLater.filter((s) => s.parent !== el);
    const content = contentBox(ctx, el, cs);
    const bottom = content.y + content.height;
    for (const { node } of waiting) stretchTo(node, bottom);
  }
  return nodes;
}

function hostName(url: string): string {
  try {
    return new URL(url).host;
  } catch {
    return "";
  }
}

/** Captures the page (or the first element matching the selector) of the window. */
export function capturePage(options: CaptureOptions, win: Window): Capture {
  const doc = win.document;
  const root = doc.documentElement;
  const body = doc.body ?? root;
  const styles = new Map<Element, Computed>();
  const pseudoStyles = new Map<string, Map<Element, Computed>>();
  const boxes = new Map<Element, DOMRect>();
  const loadedImages = new Map<string, { width: number; height: number }>();
  for (const img of doc.images) if (img.complete && img.naturalWidth > 0) loadedImages.set(img.currentSrc || img.src, { width: img.naturalWidth, height: img.naturalHeight });
  const limits = new Set<string>();
  const ctx: Context = {
    win,
    doc,
    scrollX: win.scrollX,
    scrollY: win.scrollY,
    count: 0,
    max: options.maxNodes ?? MAX_NODES,
    viewport: { width: win.innerWidth, height: win.innerHeight },
    documentHeight: Math.max(root.scrollHeight, body.scrollHeight, win.innerHeight),
    fixed: [],
    limits,
    stretchLater: [],
    rasterMarks: [],
    ordinals: new Map(),
    range: doc.createRange(),
    loaded: (url) => loadedImages.get(new URL(url, doc.baseURI).href) ?? loadedImages.get(url),
    style(el, pseudo) {
      let known = styles;
      if (pseudo) {
        known = pseudoStyles.get(pseudo) ?? new Map();
        pseudoStyles.set(pseudo, known);
      }
      let cs = known.get(el);
      if (!cs) known.set(el, (cs = new StyleOnce(win.getComputedStyle(el, pseudo))));
      return cs;
    },
    box(el) {
      let r = boxes.get(el);
      if (!r) boxes.set(el, (r = el.getBoundingClientRect()));
      return r;
    },
    limit: (what) => limits.add(what),
  };
  const rootBg = ctx.style(root).backgroundColor;
  const bodyBg = ctx.style(body).backgroundColor;
  const backgroundColor = !isTransparent(rootBg) ? rootBg : !isTransparent(bodyBg) ? bodyBg : "rgb(255, 255, 255)";

  let target: Element = body;
  if (options.selector) {
    const found = doc.querySelector(options.selector);
    if (!found) throw new Error(`No element matches "${options.selector}"`);
    target = found;
  }
  let area: Rect;
  if (options.selector) {
    const r = target.getBoundingClientRect();
    area = { x: r.left + ctx.scrollX, y: r.top + ctx.scrollY, width: Math.ceil(r.width), height: Math.ceil(r.height) };
  } else {
    area = { x: 0, y: 0, width: Math.max(root.scrollWidth, body.scrollWidth, win.innerWidth), height: Math.max(root.scrollHeight, body.scrollHeight, win.innerHeight) };
  }
  const parentCs = target.parentElement ? ctx.style(target.parentElement) : null;
  const children = [...walk(ctx, target, parentCs), ...ctx.fixed];
  // Written after the walk: a change to the page between two layout reads would make the engine redo its styles.
  for (const [el, id] of ctx.rasterMarks) el.setAttribute("data-plovik-raster", String(id));
  if (isTransparent(rootBg)) {
    const clear = (n: CaptureNode) => {
      if (n.tag === "body" && n.style.backgroundColor === bodyBg) n.style = { ...n.style, backgroundColor: "rgba(0, 0, 0, 0)" };
      n.children.forEach(clear);
    };
    children.forEach(clear);
  }
  const title = doc.title;
  const name = options.selector ? `${title} · ${options.selector}` : title || hostName(win.location.href);
  const smoothing = (ctx.style(target).getPropertyValue("-webkit-font-smoothing") || "").trim();
  const capture: Capture = {
    url: win.location.href,
    title,
    width: area.width,
    height: area.height,
    backgroundColor,
    root: { kind: "box", tag: "html", name, rect: area, style: emptyStyle(), children },
    fontFaces: readFontFaces(doc),
    loadedFonts: readLoadedFonts(doc),
    nodeCount: ctx.count,
  };
  if (smoothing === "antialiased") capture.antialiased = true;
  if (limits.size > 0) capture.limits = [...limits];
  return capture;
}

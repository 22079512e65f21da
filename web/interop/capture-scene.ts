// A capture tree as a frame of the render scene: boxes as frames with their paints, borders and
// shadows, text as text nodes with style runs, SVG as vectors, images and pictures as image fills.

import { addNode, createScene, getPages, type Colour, type Effect, type Paint, type SceneGraph, type SceneNode, type StyleRun } from "../render/scene";
import { isGenericFamily } from "../import/capture/fonts";
import { emptyStyle, type BoxStyle, type Capture, type CaptureNode, type TextStyle } from "../import/capture/types";
import { cssColour, gradientPaint } from "./gradients";
import { imageContentHash } from "../render/content-hash";
import { placeSvgVectors, svgToVectors } from "./svg-read/vectors";

export interface CaptureResource {
  bytes: Uint8Array;
  mimeType: string;
}

export interface CaptureSceneOptions {
  name?: string;
  transparent?: boolean;
  systemFontFamily?: string;
  isFamilyAvailable?: (family: string) => boolean;
  /**
   * The families the capturing browser draws generic names with (lower-case name → family), as its
   * font configuration resolves them. Given, a generic name it lists stands for that family and one
   * it does not list is passed over, as the browser passes over names it does not know.
   */
  genericFamilies?: Readonly<Record<string, string>>;
  /** An existing scene to add the frame to, under the parent at x, y. */
  into?: { graph: SceneGraph; parentId: string; x?: number; y?: number };
  /**
   * Inline SVG and SVG images as vector layers (for frames written as design files); otherwise as
   * pictures. Designs made from a scene keep them as pictures: turning merged vector fills into the
   * design's own elements loses them there.
   */
  svgVectors?: boolean;
}

export interface CaptureSceneResult {
  graph: SceneGraph;
  frame: SceneNode;
  fontSmoothing: Map<string, "antialiased" | "subpixel-antialiased">;
}

const GREY: Colour = { r: 0.9, g: 0.9, b: 0.9, a: 1 };

function solid(colour: Colour): Paint {
  return { type: "SOLID", color: { ...colour, a: 1 }, opacity: colour.a, visible: true };
}


function dataUrlBytes(url: string): CaptureResource | null {
  // Parameters such as ";charset=utf-8" may stand between the type and ";base64".
  const m = /^data:([^;,]*)((?:;[^;,]*)*?)(;base64)?,(.*)$/is.exec(url);
  if (!m) return null;
  const mimeType = m[1] || "text/plain";
  try {
    if (m[3]) {
      const binary = atob(m[4]);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
      return { bytes, mimeType };
    }
    return { bytes: new TextEncoder().encode(decodeURIComponent(m[4])), mimeType };
  } catch {
    // Damaged base64 or percent escapes: no picture, as for an image that did not load.
    return null;
  }
}

interface Ctx {
  scene: SceneGraph;
  capture: Capture;
  resources: Map<string, CaptureResource>;
  hashes: Map<string, string>;
  options: CaptureSceneOptions;
  faceFamilies: Set<string>;
  smoothing: Map<string, "antialiased" | "subpixel-antialiased">;
  order: Map<CaptureNode, number>;
}

async function imageHash(ctx: Ctx, url: string): Promise<string | null> {
  const known = ctx.hashes.get(url);
  if (known) return known;
  let resource = ctx.resources.get(url);
  if (!resource && url.startsWith("data:")) {
    resource = dataUrlBytes(url) ?? undefined;
    if (resource) ctx.resources.set(url, resource);
  }
  if (!resource) return null;
  const hash = imageContentHash(resource.bytes);
  ctx.scene.images.set(hash, resource.bytes);
  ctx.hashes.set(url, hash);
  return hash;
}

function imagePaint(hash: string, mode: Paint["imageScaleMode"]): Paint {
  return { type: "IMAGE", color: { r: 0, g: 0, b: 0, a: 0 }, opacity: 1, visible: true, imageHash: hash, imageScaleMode: mode };
}

function backgroundMode(size: string, position: string, repeat: string): Paint["imageScaleMode"] {
  const centred = /^(50% 50%|center( center)?)$/.test(position.trim());
  const repeating = /^(repeat|round|space)/.test(repeat.trim()) || repeat.includes("repeat ") || repeat === "repeat-x" || repeat === "repeat-y";
  if (size === "cover" && centred) return "FILL";
  if (size === "contain" && centred && !repeating) return "FIT";
  return repeating ? "TILE" : "FILL";
}

async function fillsOf(ctx: Ctx, style: BoxStyle, w: number, h: number): Promise<Paint[]> {
  const fills: Paint[] = [];
  const colour = cssColour(style.backgroundColor);
  if (colour) fills.push(solid(colour));
  for (const bg of [...style.backgrounds].reverse()) {
    if (bg.kind === "gradient") {
      const paint = gradientPaint(bg.css, w, h);
      if (paint) fills.push(paint);
    } else {
      const hash = await imageHash(ctx, bg.url);
      if (hash) fills.push(imagePaint(hash, backgroundMode(bg.size, bg.position, bg.repeat)));
    }
  }
  return fills;
}

function applyEffects(node: SceneNode, style: BoxStyle): void {
  const [tl, tr, br, bl] = style.radii;
  if (tl === tr && tr === br && br === bl) node.cornerRadius = tl;
  else Object.assign(node, { cornerRadius: Math.max(tl, tr, br, bl), topLeftRadius: tl, topRightRadius: tr, bottomRightRadius: br, bottomLeftRadius: bl, independentCorners: true });
  if (style.border) {
    const { widths, colors, styles } = style.border;
    const width = Math.max(...widths);
    const side = widths.findIndex((wd, i) => wd > 0 && cssColour(colors[i]) !== null);
    const colour = side >= 0 ? cssColour(colors[side])! : null;
    if (colour && width > 0) {
      const dashed = styles[side] === "dashed" ? [3 * width, 2 * width] : styles[side] === "dotted" ? [width, width] : [];
      node.strokes.push({ color: { ...colour, a: 1 }, weight: width, opacity: colour.a, visible: true, align: "INSIDE", dashPattern: dashed });
      node.dashPattern = dashed;
      if (!widths.every((wd) => wd === width)) {
        Object.assign(node, { borderTopWeight: widths[0], borderRightWeight: widths[1], borderBottomWeight: widths[2], borderLeftWeight: widths[3], independentStrokeWeights: true });
      }
    }
  }
  for (const s of style.shadows) {
    const colour = cssColour(s.color);
    if (!colour) continue;
    if (s.blur === 0 && s.x === 0 && s.y === 0 && s.spread > 0 && node.fills.length === 0 && node.strokes.length === 0) {
      node.strokes.push({ color: { ...colour, a: 1 }, weight: s.spread, opacity: colour.a, visible: true, align: s.inset ? "INSIDE" : "OUTSIDE" });
      continue;
    }
    const effect: Effect = { type: s.inset ? "INNER_SHADOW" : "DROP_SHADOW", color: colour, offset: { x: s.x, y: s.y }, radius: s.blur, spread: s.spread, visible: true, showShadowBehindNode: false };
    node.effects.push(effect);
  }
  if (style.blur > 0) node.effects.push({ type: "LAYER_BLUR", color: { r: 0, g: 0, b: 0, a: 0 }, offset: { x: 0, y: 0 }, radius: style.blur, spread: 0, visible: true });
  if (style.opacity < 1) node.opacity = style.opacity;
  if (style.clip) node.clipsContent = true;
  if (style.blendMode && style.blendMode !== "normal") node.blendMode = style.blendMode.toUpperCase().replace(/-/g, "_");
}

/**
 * The family to draw with: one the page defines, the system family for system fonts, then the generic
 * stand-ins, or the browser's own families for generic names when the caller knows them.
 */
export function resolveFamily(families: string[], ctx: Pick<Ctx, "faceFamilies" | "options">): string {
  const system = ctx.options.systemFontFamily ?? "Inter";
  for (const f of families) if (ctx.faceFamilies.has(f.toLowerCase())) return f;
  const resolved = ctx.options.genericFamilies;
  for (const f of families) {
    const lower = f.toLowerCase();
    if (resolved && isGenericFamily(lower)) {
      const family = Object.hasOwn(resolved, lower) ? resolved[lower] : undefined;
      if (family && family.trim()) return family;
      continue;
    }
    if (lower === "system-ui" || lower === "-apple-system" || lower === "blinkmacsystemfont") return system;
    if (lower === "serif" || lower === "ui-serif") return "Georgia";
    if (lower === "monospace" || lower === "ui-monospace") return "Menlo";
    if (["sans-serif", "ui-sans-serif", "ui-rounded", "cursive", "fantasy", "math", "emoji", "fangsong"].includes(lower)) return "Inter";
    if (ctx.options.isFamilyAvailable?.(f)) return f;
  }
  return families.find((f) => !isGenericFamily(f)) ?? "Inter";
}

function transformText(text: string, t: TextStyle["transform"]): string {
  if (t === "uppercase") return text.toUpperCase();
  if (t === "lowercase") return text.toLowerCase();
  if (t === "capitalize") return text.replace(/(^|[\s\-])(\p{L})/gu, (_, a: string, b: string) => a + b.toUpperCase());
  return text;
}

function runFields(ctx: Ctx, style: TextStyle): StyleRun["style"] {
  const colour = cssColour(style.color);
  return {
    fontFamily: resolveFamily(style.fontFamilies, ctx),
    fontWeight: style.fontWeight,
    italic: style.italic,
    fontSize: style.fontSize,
    letterSpacing: style.letterSpacing,
    lineHeight: style.lineHeight,
    textDecoration: style.decoration === "underline" ? "UNDERLINE" : style.decoration === "line-through" ? "STRIKETHROUGH" : "NONE",
    fills: colour ? [solid(colour)] : [],
  };
}

function sameField(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

function textNode(ctx: Ctx, n: CaptureNode, parentId: string, ox: number, oy: number): void {
  const block = n.text!;
  for (const box of block.inlineBoxes) {
    const rect = addNode(ctx.scene, "RECTANGLE", parentId, { name: box.name, x: box.rect.x - ox, y: box.rect.y - oy, width: box.rect.width, height: box.rect.height });
    const colour = cssColour(box.style.backgroundColor);
    if (colour) rect.fills.push(solid(colour));
    applyEffects(rect, box.style);
  }
  const runs = block.runs.filter((r) => r.text !== "");
  if (runs.every((r) => r.text.trim() === "")) return;
  const base = runs.find((r) => r.text !== "\n") ?? runs[0];
  let content = "";
  const pieces: Array<{ start: number; length: number; style: TextStyle }> = [];
  for (const run of runs) {
    let text = transformText(run.text, run.style.transform);
    if (run.breaks && run.breaks.length > 0) {
      const chars = [...text];
      for (const at of [...run.breaks].sort((a, b) => b - a)) {
        if (at <= 0) {
          if (!content.endsWith("\n") && content !== "") {
            content = content.replace(/ $/, "");
            content += "\n";
          }
          continue;
        }
        if (chars[at - 1] === " ") chars[at - 1] = "\n";
        else chars.splice(at, 0, "\n");
      }
      text = chars.join("");
    }
    if (text === "\n") {
      content = content.replace(/ $/, "");
      if (content.endsWith("\n\n")) continue;
    }
    pieces.push({ start: content.length, length: text.length, style: run.style });
    content += text;
  }
  content = content.replace(/ \n/g, "\n");
  const baseFields = runFields(ctx, base.style);
  const styleRuns: StyleRun[] = [];
  for (const piece of pieces) {
    if (piece.style === base.style) continue;
    const fields = runFields(ctx, piece.style);
    const diff: StyleRun["style"] = {};
    for (const key of Object.keys(fields) as Array<keyof StyleRun["style"]>) if (!sameField(fields[key], baseFields[key])) (diff as Record<string, unknown>)[key] = fields[key];
    if (Object.keys(diff).length > 0) styleRuns.push({ start: Math.min(piece.start, content.length), length: Math.min(piece.length, content.length - piece.start), style: diff });
  }
  const lineHeight = block.lineHeight || block.glyphRect?.height || 1.2 * base.style.fontSize;
  const justified = block.align === "justify" && block.lineCount > 1;
  const glyph = block.glyphRect ?? block.rect;
  const x = justified ? block.rect.x : glyph.x;
  const width = justified ? block.rect.width : glyph.width;
  const colour = cssColour(base.style.color);
  const node = addNode(ctx.scene, "TEXT", parentId, {
    name: n.name || [...content].slice(0, 32).join(""),
    x: x - ox,
    y: Math.round(block.rect.y - oy),
    width,
    height: Math.max(block.rect.height, lineHeight),
    text: content,
    fontFamily: baseFields.fontFamily!,
    fontSize: base.style.fontSize,
    fontWeight: base.style.fontWeight,
    italic: base.style.italic,
    lineHeight: base.style.lineHeight ?? block.lineHeight,
    letterSpacing: base.style.letterSpacing,
    textDecoration: baseFields.textDecoration!,
    textAlignHorizontal: block.align === "center" ? "CENTER" : block.align === "right" ? "RIGHT" : block.align === "justify" ? "JUSTIFIED" : "LEFT",
    textAutoResize: justified ? "HEIGHT" : "WIDTH_AND_HEIGHT",
    textDirection: block.direction === "rtl" ? "RTL" : "LTR",
    fills: colour ? [solid(colour)] : [],
    styleRuns,
  });
  if (block.ellipsis) Object.assign(node, { maxLines: 1, textAutoResize: "TRUNCATE", textTruncation: "ENDING" });
  if (base.style.textShadow && base.style.textShadow !== "none") {
    for (const part of base.style.textShadow.split(/,(?![^(]*\))/)) {
      const m = /((?:rgba?|hsla?)\([^)]*\)|#\w+)?\s*(-?[\d.]+)px\s+(-?[\d.]+)px(?:\s+([\d.]+)px)?/.exec(part);
      const c = cssColour(m?.[1] ?? "rgb(0,0,0)");
      if (m && c) node.effects.push({ type: "DROP_SHADOW", color: c, offset: { x: parseFloat(m[2]), y: parseFloat(m[3]) }, radius: parseFloat(m[4] ?? "0"), spread: 0, visible: true });
    }
  }
  const smooth = block.antialiased === undefined ? undefined : block.antialiased ? "antialiased" : "subpixel-antialiased";
  if (smooth && Boolean(block.antialiased) !== Boolean(ctx.capture.antialiased)) ctx.smoothing.set(node.id, smooth);
}

function hasPaint(style: BoxStyle): boolean {
  return cssColour(style.backgroundColor) !== null || style.backgrounds.length > 0 || style.border !== null || style.shadows.length > 0 || style.blur > 0;
}

/** Whether an image address holds SVG: its data type, its loaded resource's type, or its name. */
function isSvgImage(ctx: Ctx, url: string): boolean {
  if (url.startsWith("data:")) return /^data:[^,;]*svg/i.test(url);
  const resource = ctx.resources.get(url);
  return resource ? /svg/i.test(resource.mimeType) : /\.svg(?:[?#]|$)/i.test(url);
}

function svgMarkup(ctx: Ctx, n: CaptureNode): string | null {
  if (n.kind === "svg") return n.svg ?? null;
  const url = n.image!.url;
  const resource = ctx.resources.get(url) ?? (url.startsWith("data:") ? dataUrlBytes(url) : null);
  return resource ? new TextDecoder().decode(resource.bytes) : null;
}

/**
 * Inline SVG and SVG images as vectors in the node's box, keeping the aspect ratio; the markup's
 * colour attribute says what currentColor is. False when the markup gives no vector, so the node is
 * drawn as a picture instead.
 */
function svgVectors(ctx: Ctx, n: CaptureNode, parentId: string, ox: number, oy: number): boolean {
  const { rect } = n;
  const markup = svgMarkup(ctx, n);
  if (!markup || !(rect.width > 0) || !(rect.height > 0)) return false;
  const colour = /^\s*(?:<\?xml[\s\S]*?\?>\s*)?<svg\b[^>]*?\scolor="([^"]*)"/i.exec(markup)?.[1];
  let vectors;
  try {
    vectors = svgToVectors(markup, { width: rect.width, height: rect.height }, { defaultColor: colour && cssColour(colour) ? colour : "#000000", preserveAspectRatio: true });
  } catch {
    return false;
  }
  const frame = placeSvgVectors(ctx.scene, parentId, vectors, { width: rect.width, height: rect.height }, { name: n.name, x: rect.x - ox, y: rect.y - oy });
  if (!frame) return false;
  applyEffects(frame, n.style);
  return true;
}

async function convert(ctx: Ctx, n: CaptureNode, parentId: string, ox: number, oy: number): Promise<void> {
  const { rect } = n;
  if (n.kind === "text") return textNode(ctx, n, parentId, ox, oy);
  if (ctx.options.svgVectors && (n.kind === "svg" || (n.kind === "image" && n.image && isSvgImage(ctx, n.image.url)))) {
    if (svgVectors(ctx, n, parentId, ox, oy)) return;
  }
  if (n.kind === "image" || n.kind === "raster" || n.kind === "svg") {
    const node = addNode(ctx.scene, "RECTANGLE", parentId, { name: n.name, x: rect.x - ox, y: rect.y - oy, width: rect.width, height: rect.height });
    node.fills = await fillsOf(ctx, n.style, rect.width, rect.height);
    let hash: string | null = null;
    let mode: Paint["imageScaleMode"] = "FILL";
    if (n.kind === "raster") hash = n.dataUrl ? await imageHash(ctx, n.dataUrl) : null;
    else if (n.kind === "svg") {
      // The markup travels as an SVG picture: drawn by the browser exactly as the page drew it.
      const url = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(n.svg ?? "")}`;
      hash = n.svg ? await imageHash(ctx, url) : null;
    } else if (n.image) {
      hash = await imageHash(ctx, n.image.url);
      const fit = n.image.objectFit;
      const { naturalWidth: nw, naturalHeight: nh } = n.image;
      if (fit === "contain" || fit === "scale-down") mode = "FIT";
      else if (fit === "none") mode = "CROP";
      else if (fit === "fill" && nw > 0 && nh > 0 && Math.abs(nw / nh / (rect.width / rect.height) - 1) > 0.01) mode = "CROP";
    }
    node.fills.push(hash ? imagePaint(hash, mode) : solid(GREY));
    applyEffects(node, n.style);
    return;
  }
  if (!hasPaint(n.style) && n.children.length === 0) return;
  if (rect.width <= 0 && rect.height <= 0) return;
  const frame = addNode(ctx.scene, "FRAME", parentId, { name: n.name, x: rect.x - ox, y: rect.y - oy, width: rect.width, height: rect.height });
  frame.fills = await fillsOf(ctx, n.style, rect.width, rect.height);
  applyEffects(frame, n.style);
  for (const child of n.children) await convert(ctx, child, frame.id, rect.x, rect.y);
}

function opensContext(n: CaptureNode): boolean {
  return n.kind !== "box" || Boolean(n.stacking?.context);
}

function inFlow(n: CaptureNode): boolean {
  return !n.stacking || n.stacking.layer === 1;
}

interface Lifted {
  node: CaptureNode;
  clips: CaptureNode[];
}

function wrap(lifted: Lifted): CaptureNode {
  let node = lifted.node;
  for (const clip of lifted.clips) {
    node = { kind: "box", tag: "div", name: `${clip.name} clip`, rect: clip.rect, style: { ...emptyStyle(), clip: true, radii: clip.style.radii }, children: [node], stacking: lifted.node.stacking };
  }
  return node;
}

/** Reorders the tree by paint order: positioned layers rise to their stacking context, sorted by layer and z. */
function restack(ctx: Ctx, n: CaptureNode, isRoot: boolean): { node: CaptureNode; lifted: Lifted[] } {
  const candidates: Array<{ node: CaptureNode; clips: CaptureNode[]; lifted: boolean }> = [];
  for (const child of n.children) {
    const r = restack(ctx, child, false);
    candidates.push({ node: r.node, clips: [], lifted: !inFlow(child) });
    for (const l of r.lifted) candidates.push({ node: l.node, clips: child.style.clip ? [child, ...l.clips] : l.clips, lifted: true });
  }
  const here = isRoot || opensContext(n);
  const kept = here ? candidates : candidates.filter((c) => !c.lifted);
  const up = here ? [] : candidates.filter((c) => c.lifted).map((c) => ({ node: c.node, clips: c.clips }));
  const key = (c: CaptureNode) => [c.stacking?.layer ?? 1, c.stacking?.z ?? 0, ctx.order.get(c) ?? 0];
  const children = kept
    .map((c) => (c.clips.length > 0 ? wrap({ node: c.node, clips: c.clips }) : c.node))
    .map((c, i) => ({ c, k: key(kept[i].node) }))
    .sort((a, b) => a.k[0] - b.k[0] || a.k[1] - b.k[1] || a.k[2] - b.k[2])
    .map((x) => x.c);
  return { node: { ...n, children }, lifted: up };
}

/** Turns a capture into a frame: of a new scene whose first page is named after the capture, or into a given one. */
export async function captureToScene(capture: Capture, resources: Record<string, CaptureResource> | Map<string, CaptureResource>, options: CaptureSceneOptions = {}): Promise<CaptureSceneResult> {
  const scene = options.into?.graph ?? createScene();
  let parentId: string;
  if (options.into && scene.getNode(options.into.parentId)) parentId = options.into.parentId;
  else {
    const page = getPages(scene)[0] ?? scene.addPage("Web page");
    if (!options.into) page.name = capture.title || "Web page";
    parentId = page.id;
  }
  const ctx: Ctx = {
    scene,
    capture,
    resources: resources instanceof Map ? new Map(resources) : new Map(Object.entries(resources)),
    hashes: new Map(),
    options,
    faceFamilies: new Set(capture.fontFaces.map((f) => f.family.toLowerCase())),
    smoothing: new Map(),
    order: new Map(),
  };
  let index = 0;
  const number = (n: CaptureNode) => {
    ctx.order.set(n, index++);
    n.children.forEach(number);
  };
  number(capture.root);
  const root = restack(ctx, capture.root, true).node;
  const frame = addNode(scene, "FRAME", parentId, { name: options.name ?? capture.root.name, x: options.into?.x ?? 0, y: options.into?.y ?? 0, width: capture.width, height: capture.height, clipsContent: true });
  if (!options.transparent) frame.fills = [solid(cssColour(capture.backgroundColor) ?? { r: 1, g: 1, b: 1, a: 1 })];
  for (const child of root.children) await convert(ctx, child, frame.id, capture.root.rect.x, capture.root.rect.y);
  return { graph: scene, frame, fontSmoothing: ctx.smoothing };
}

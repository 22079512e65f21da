// Drawing one render-scene node and its subtree onto a CanvasKit canvas: culling, layers for
// opacity, blending and blur, flips and rotation, the node's shape or text, its children with
// clipping and masks. Nothing here throws for a bad node; temporary CanvasKit objects are freed.

import type { Canvas, CanvasKit, EmbindEnumEntity, Paint as CkPaint, Path } from "canvaskit-wasm";
import type { SceneGraph } from "../scene";
import type { Effect, SceneNode, Stroke } from "../scene-types";
import { fonts } from "../fonts/manager";
import { visualBounds } from "../geometry/bounds";
import { colourArray, colourSpaceOf, fillColour, finite, gradientShader, imageShader } from "./paint";
import { boxPath, boxRRect, built, cornerRadii, shapePath, spreadRRect, size, transformed, vectorRegions, vectorStrokePath } from "./shapes";
import { layoutParagraph, paragraphTop } from "./text";
import { blobPath } from "./shapes";
import { drawAround, onWholePixels } from "./shadow-bands";
import { coveredParts } from "./covered";
import type { Image, ImageFilter, MaskFilter, Paragraph, SkPicture } from "canvaskit-wasm";
import type { Box } from "../geometry/bounds";

/** A node's recorded drawing; shadows cut out under its box apart, uncut, with the box (see `drawAround`). */
export interface KeptPicture {
  picture: SkPicture;
  behind: { picture: SkPicture; box: Float32Array } | null;
}

/** What drawing uses of its renderer: the reusable paints, the caches and the text engine. */
export interface DrawRenderer {
  readonly paints: { fill: CkPaint; stroke: CkPaint; auxFill: CkPaint; auxStroke: CkPaint; opacity: CkPaint; effect: CkPaint };
  zoom: number;
  worldViewport: Box | null;
  culled: number;
  image(scene: SceneGraph, hash: string | undefined): Image | null;
  picture(id: string): KeptPicture | null;
  keepPicture(id: string, kept: KeptPicture): void;
  filter(key: string, make: () => ImageFilter): ImageFilter;
  maskFilter(key: string, make: () => MaskFilter): MaskFilter;
  nodeFontReadiness(node: SceneNode): string;
  buildParagraph(node: SceneNode): Paragraph;
}
import { COMPONENT_COLOUR, COMPONENT_SET_BORDER_WIDTH, COMPONENT_SET_DASH, COMPONENT_SET_DASH_GAP } from "./constants";

export interface DrawState {
  renderer: DrawRenderer;
  scene: SceneGraph;
  ck: CanvasKit;
  /** Nodes on the way down, so a cycle draws once. */
  path: Set<string>;
  /** Whether every clip on the canvas is a rectangle on whole device pixels, with no soft edge. */
  hardClip: boolean;
}

const CLIPPING = new Set(["FRAME", "COMPONENT", "INSTANCE"]);
const LEAF = (n: SceneNode) => n.childIds.length === 0;

const BLEND: Record<string, keyof CanvasKit["BlendMode"]> = {
  DARKEN: "Darken", MULTIPLY: "Multiply", COLOR_BURN: "ColorBurn", LIGHTEN: "Lighten", SCREEN: "Screen", COLOR_DODGE: "ColorDodge",
  OVERLAY: "Overlay", SOFT_LIGHT: "SoftLight", HARD_LIGHT: "HardLight", DIFFERENCE: "Difference", EXCLUSION: "Exclusion",
  HUE: "Hue", SATURATION: "Saturation", COLOR: "Color", LUMINOSITY: "Luminosity", PLUS_LIGHTER: "Plus", LINEAR_DODGE: "Plus",
};

const visibleEffects = (n: SceneNode) => (Array.isArray(n.effects) ? n.effects : []).filter((e) => e && e.visible && Number.isFinite(e.radius));

/** Whether the node lies outside the part of the page in view. */
function culled(state: DrawState, node: SceneNode): boolean {
  const view = state.renderer.worldViewport;
  if (!view || !(LEAF(node) || (node.clipsContent && CLIPPING.has(node.type)))) return false;
  const box = visualBounds(state.scene, node.id);
  if (!box) return false;
  return box.x > view.x + view.width || box.y > view.y + view.height || box.x + box.width < view.x || box.y + box.height < view.y;
}

/** Draws the node with its subtree at its place in the current coordinates (its parent's). */
export function drawNode(state: DrawState, canvas: Canvas, id: string, asMask = false): void {
  const node = state.scene.nodes.get(id);
  if (!node || node.internalOnly || !node.visible || (node.isMask && !asMask) || state.path.has(id)) return;
  if (fonts.isNodeBlocked(id)) return;
  if (culled(state, node)) {
    state.renderer.culled++;
    return;
  }
  state.path.add(id);
  const { ck } = state;
  const { w, h } = size(node);
  const save = canvas.save();
  try {
    canvas.translate(finite(node.x), finite(node.y));
    const opacity = Math.max(0, Math.min(1, finite(node.opacity, 1)));
    const blend = BLEND[node.blendMode];
    if (opacity < 1 || blend) {
      const paint = state.renderer.paints.opacity;
      paint.setAlphaf(opacity);
      paint.setBlendMode(blend ? (ck.BlendMode[blend] as EmbindEnumEntity) : ck.BlendMode.SrcOver);
      canvas.saveLayer(paint);
      paint.setBlendMode(ck.BlendMode.SrcOver);
      paint.setAlphaf(1);
    }
    const blur = visibleEffects(node).find((e) => e.type === "LAYER_BLUR" || e.type === "FOREGROUND_BLUR");
    if (blur && blur.radius > 0) {
      const paint = state.renderer.paints.effect;
      paint.setImageFilter(state.renderer.filter(`blur:${blur.radius}`, () => ck.ImageFilter.MakeBlur(blur.radius / 2, blur.radius / 2, ck.TileMode.Decal, null)));
      canvas.saveLayer(paint, ck.LTRBRect(-2 * blur.radius, -2 * blur.radius, w + 2 * blur.radius, h + 2 * blur.radius));
      paint.setImageFilter(null);
    }
    const rotation = finite(node.rotation);
    if (node.type === "LINE") {
      if (rotation !== 0) canvas.rotate(rotation, 0, 0);
    } else if (node.flipX || node.flipY || rotation !== 0) {
      canvas.translate(w / 2, h / 2);
      canvas.scale(node.flipX ? -1 : 1, node.flipY ? -1 : 1);
      canvas.rotate(rotation, 0, 0);
      canvas.translate(-w / 2, -h / 2);
    }
    drawOwn(state, canvas, node);
    drawChildren(state, canvas, node);
  } catch {
    // A node CanvasKit cannot draw is left out; the rest of the scene still draws.
  } finally {
    canvas.restoreToCount(save);
    state.path.delete(id);
  }
}

function drawChildren(state: DrawState, canvas: Canvas, node: SceneNode): void {
  if (node.childIds.length === 0 || node.type === "TEXT") return;
  const { ck } = state;
  const save = canvas.save();
  const hard = state.hardClip;
  try {
    if (node.clipsContent && CLIPPING.has(node.type)) {
      const clip = boxPath(ck, node);
      canvas.clipPath(clip, ck.ClipOp.Intersect, true);
      clip.delete();
      const { w, h } = size(node);
      state.hardClip = hard && cornerRadii(node).every((r) => r === 0) && onWholePixels(canvas, 0, 0, w, h);
    }
    drawChildList(state, canvas, node);
  } finally {
    state.hardClip = hard;
    canvas.restoreToCount(save);
  }
}

function drawChildList(state: DrawState, canvas: Canvas, node: SceneNode): void {
  const { ck } = state;
  const ids = node.childIds;
  for (let i = 0; i < ids.length; i++) {
    const child = state.scene.nodes.get(ids[i]);
    if (!child?.isMask || !child.visible) {
      drawNode(state, canvas, ids[i]);
      continue;
    }
    // A mask applies to the siblings after it, up to the next mask.
    let j = i + 1;
    canvas.saveLayer();
    for (; j < ids.length && !state.scene.nodes.get(ids[j])?.isMask; j++) drawNode(state, canvas, ids[j]);
    const paint = state.renderer.paints.auxFill;
    paint.setBlendMode(ck.BlendMode.DstIn);
    const luma = child.maskType === "LUMINANCE" ? ck.ColorFilter.MakeLuma() : null;
    if (luma) paint.setColorFilter(luma);
    canvas.saveLayer(paint);
    paint.setBlendMode(ck.BlendMode.SrcOver);
    paint.setColorFilter(null);
    luma?.delete();
    drawNode(state, canvas, child.id, true);
    canvas.restore();
    canvas.restore();
    i = j - 1;
  }
}

/** The largest reach of the node's effects beyond its box. */
function effectOverflow(effects: readonly Effect[]): number {
  return Math.max(0, ...effects.map((e) => Math.max(0, finite(e.radius)) + Math.max(0, finite(e.spread)) + Math.max(Math.abs(finite(e.offset?.x)), Math.abs(finite(e.offset?.y)))));
}

function drawOwn(state: DrawState, canvas: Canvas, node: SceneNode): void {
  if (node.type === "GROUP" || node.type === "CANVAS") return;
  const effects = visibleEffects(node).filter((e) => e.type !== "LAYER_BLUR" && e.type !== "FOREGROUND_BLUR");
  if (effects.length === 0) {
    // A gradient or image fill is left out where children cover it (see covered.ts).
    const costly = state.hardClip && !state.renderer.worldViewport && node.fills.some((p) => p && p.visible && p.type !== "SOLID");
    drawShape(state, canvas, node, effects, costly ? coveredParts(state.scene, canvas, node, state.path) : []);
    return;
  }
  // A node with effects is recorded once and replayed while its fonts stay the same.
  const { renderer, ck } = state;
  let kept = renderer.picture(node.id);
  if (!kept) {
    const { w, h } = size(node);
    const reach = effectOverflow(effects) * 2 + 2;
    const bounds = ck.LTRBRect(-reach, -reach, w + reach, h + reach);
    // Shadows cut out under a box, drawn first in any case, are kept apart (without the cut) to be drawn around it.
    const box = node.type !== "TEXT" && effects.some((e) => e.type === "DROP_SHADOW") && effects.every((e) => e.type !== "DROP_SHADOW" || e.showShadowBehindNode === false) ? boxRRect(node) : null;
    const behind = box ? record(ck, bounds, (rec) => {
      for (const e of effects) if (e.type === "DROP_SHADOW") boxShadow(state, rec, box, e, false);
    }) : null;
    try {
      const picture = record(ck, bounds, (rec) => drawShape(state, rec, node, box ? effects.filter((e) => e.type !== "DROP_SHADOW") : effects));
      kept = { picture, behind: behind && box ? { picture: behind, box } : null };
    } catch (e) {
      behind?.delete();
      throw e;
    }
    renderer.keepPicture(node.id, kept);
  }
  if (kept.behind) drawAround(ck, canvas, kept.behind.picture, kept.behind.box, state.hardClip);
  canvas.drawPicture(kept.picture);
}

function record(ck: CanvasKit, bounds: Float32Array, draw: (canvas: Canvas) => void): SkPicture {
  const recorder = new ck.PictureRecorder();
  try {
    draw(recorder.beginRecording(bounds));
    return recorder.finishRecordingAsPicture();
  } finally {
    recorder.delete();
  }
}

function drawShape(state: DrawState, canvas: Canvas, node: SceneNode, effects: readonly Effect[], covered: readonly Float32Array[] = []): void {
  const { ck } = state;
  if (node.type === "TEXT") {
    drawText(state, canvas, node, effects);
    return;
  }
  let outline = shapePath(ck, node);
  if (node.type === "BOOLEAN_OPERATION" && node.fillGeometry.length === 0) {
    const combined = booleanOutline(state, node);
    if (combined) {
      outline.delete();
      outline = combined;
    }
  }
  try {
    for (const e of effects) if (e.type === "DROP_SHADOW") dropShadow(state, canvas, node, outline, e);
    for (const e of effects) if (e.type === "BACKGROUND_BLUR") backgroundBlur(state, canvas, outline, e);
    if (node.type === "VECTOR" && node.fillGeometry.length + (node.vectorNetwork?.regions.length ?? 0) > 0) {
      for (const r of vectorRegions(ck, node)) {
        fillPath(state, canvas, node, r.path, r.fills);
        r.path.delete();
      }
    } else if (node.type !== "LINE") {
      if (covered.length === 0) fillPath(state, canvas, node, outline, node.fills);
      else {
        const save = canvas.save();
        for (const part of covered) canvas.clipRect(part, ck.ClipOp.Difference, false);
        fillPath(state, canvas, node, outline, node.fills);
        canvas.restoreToCount(save);
      }
    }
    strokeNode(state, canvas, node, outline);
    if ((node.type === "COMPONENT_SET") && !node.strokes.some((s) => s.visible && s.weight > 0)) componentSetBorder(state, canvas, outline);
    for (const e of effects) if (e.type === "INNER_SHADOW") innerShadow(state, canvas, outline, e);
  } finally {
    outline.delete();
  }
}

/** The children's outlines combined by the node's operation; null when the combination fails. */
function booleanOutline(state: DrawState, node: SceneNode): Path | null {
  const { ck } = state;
  const op = { UNION: ck.PathOp.Union, SUBTRACT: ck.PathOp.Difference, INTERSECT: ck.PathOp.Intersect, EXCLUDE: ck.PathOp.XOR }[node.booleanOperation] ?? ck.PathOp.Union;
  let result: Path | null = null;
  for (const id of node.childIds) {
    const child = state.scene.nodes.get(id);
    if (!child || !child.visible || state.path.has(id)) continue;
    const own = child.type === "BOOLEAN_OPERATION" ? booleanOutline(state, child) ?? shapePath(ck, child) : shapePath(ck, child);
    const m = ck.Matrix.translated(finite(child.x), finite(child.y));
    const rotated = ck.Matrix.multiply(m, ck.Matrix.rotated((finite(child.rotation) * Math.PI) / 180, size(child).w / 2, size(child).h / 2));
    const placed = transformed(ck, own, rotated);
    own.delete();
    if (!result) result = placed;
    else {
      const next = ck.Path.MakeFromOp(result, placed, op);
      result.delete();
      placed.delete();
      if (!next) return null;
      result = next;
    }
  }
  return result;
}

/** Fills a path with each visible paint in order. */
function fillPath(state: DrawState, canvas: Canvas, node: SceneNode, path: Path, paints: SceneNode["fills"]): void {
  const { ck, scene } = state;
  const { w, h } = size(node);
  const paint = state.renderer.paints.fill;
  paint.setStyle(ck.PaintStyle.Fill);
  const space = colourSpaceOf(ck, scene);
  (Array.isArray(paints) ? paints : []).forEach((p, i) => {
    if (!p || !p.visible) return;
    const alpha = Math.max(0, Math.min(1, finite(p.opacity, 1)));
    if (p.type === "SOLID") {
      paint.setShader(null);
      paint.setColor(colourArray(ck, fillColour(scene, node, "fills", i, p.color), alpha), space);
      canvas.drawPath(path, paint);
      return;
    }
    const shader = p.type === "IMAGE" ? withImage(state, p, w, h) : p.type.startsWith("GRADIENT_") ? gradientShader(ck, p, w, h, space) : null;
    if (!shader) return;
    paint.setColor(ck.Color4f(0, 0, 0, alpha));
    paint.setShader(shader);
    canvas.drawPath(path, paint);
    paint.setShader(null);
    shader.delete();
  });
}

function withImage(state: DrawState, p: SceneNode["fills"][number], w: number, h: number) {
  const image = state.renderer.image(state.scene, p.imageHash);
  return image ? imageShader(state.ck, image, p, w, h) : null;
}

function strokePaint(state: DrawState, node: SceneNode, s: Stroke, index: number, widthFactor: number): CkPaint {
  const { ck } = state;
  const paint = state.renderer.paints.stroke;
  paint.setStyle(ck.PaintStyle.Stroke);
  paint.setStrokeWidth(Math.max(0, finite(s.weight)) * widthFactor);
  paint.setColor(colourArray(ck, fillColour(state.scene, node, "strokes", index, s.color), finite(s.opacity, 1)), colourSpaceOf(ck, state.scene));
  const cap = s.cap ?? node.strokeCap;
  paint.setStrokeCap(cap === "ROUND" ? ck.StrokeCap.Round : cap === "SQUARE" ? ck.StrokeCap.Square : ck.StrokeCap.Butt);
  const join = s.join ?? node.strokeJoin;
  paint.setStrokeJoin(join === "ROUND" ? ck.StrokeJoin.Round : join === "BEVEL" ? ck.StrokeJoin.Bevel : ck.StrokeJoin.Miter);
  paint.setStrokeMiter(Math.max(1, finite(node.strokeMiterLimit, 4)));
  return paint;
}

function withDash(state: DrawState, paint: CkPaint, dashes: readonly number[] | undefined): (() => void) {
  const list = (dashes ?? []).filter((d) => Number.isFinite(d) && d >= 0);
  if (list.length === 0 || list.every((d) => d === 0)) return () => {};
  const effect = state.ck.PathEffect.MakeDash(list.length % 2 === 1 ? [...list, ...list] : list, 0);
  paint.setPathEffect(effect);
  return () => {
    paint.setPathEffect(null);
    effect?.delete();
  };
}

function strokeNode(state: DrawState, canvas: Canvas, node: SceneNode, outline: Path): void {
  const { ck } = state;
  const strokes = (Array.isArray(node.strokes) ? node.strokes : []).map((s, i) => ({ s, i })).filter(({ s }) => s && s.visible && finite(s.weight) > 0);
  if (strokes.length === 0) return;
  // Outlines from a .fig file are filled as they are.
  if (node.strokeGeometry.length > 0) {
    const paint = state.renderer.paints.auxFill;
    paint.setStyle(ck.PaintStyle.Fill);
    for (const { s, i } of strokes) {
      paint.setColor(colourArray(ck, fillColour(state.scene, node, "strokes", i, s.color), finite(s.opacity, 1)), colourSpaceOf(ck, state.scene));
      for (const g of node.strokeGeometry) {
        const p = blobPath(ck, g.commandsBlob, g.windingRule);
        canvas.drawPath(p, paint);
        p.delete();
      }
    }
    return;
  }
  const { w, h } = size(node);
  const path = node.type === "VECTOR" ? vectorStrokePath(ck, node) : outline;
  try {
    for (const { s, i } of strokes) {
      const align = node.type === "LINE" || node.type === "VECTOR" && !node.vectorNetwork?.regions.length ? "CENTER" : s.align;
      const sides = node.independentStrokeWeights && (node.type === "FRAME" || node.type === "RECTANGLE" || node.type === "COMPONENT" || node.type === "INSTANCE" || node.type === "ROUNDED_RECTANGLE");
      if (sides) {
        drawSides(state, canvas, node, s, i, w, h);
        continue;
      }
      const paint = strokePaint(state, node, s, i, align === "CENTER" ? 1 : 2);
      const undash = withDash(state, paint, s.dashPattern ?? node.dashPattern);
      const save = canvas.save();
      if (align === "INSIDE") canvas.clipPath(outline, ck.ClipOp.Intersect, true);
      else if (align === "OUTSIDE") {
        const around = built(ck, (b) => b.addRect(ck.LTRBRect(-w - s.weight * 2, -h - s.weight * 2, 2 * w + s.weight * 2, 2 * h + s.weight * 2)));
        const outside = ck.Path.MakeFromOp(around, outline, ck.PathOp.Difference);
        around.delete();
        if (outside) {
          canvas.clipPath(outside, ck.ClipOp.Intersect, true);
          outside.delete();
        }
      }
      canvas.drawPath(path, paint);
      canvas.restoreToCount(save);
      undash();
    }
  } finally {
    if (path !== outline) path.delete();
  }
}

/** Independent side weights: one line per side of positive weight, inset or outset by half its weight. */
function drawSides(state: DrawState, canvas: Canvas, node: SceneNode, s: Stroke, index: number, w: number, h: number): void {
  const sides: Array<[number, number, number, number, number]> = [
    [finite(node.borderTopWeight), 0, 0, w, 0],
    [finite(node.borderRightWeight), w, 0, w, h],
    [finite(node.borderBottomWeight), 0, h, w, h],
    [finite(node.borderLeftWeight), 0, 0, 0, h],
  ];
  sides.forEach(([weight, x0, y0, x1, y1], side) => {
    if (!(weight > 0)) return;
    const shift = s.align === "INSIDE" ? weight / 2 : s.align === "OUTSIDE" ? -weight / 2 : 0;
    const [dx, dy] = [[0, shift], [-shift, 0], [0, -shift], [shift, 0]][side];
    const paint = strokePaint(state, node, { ...s, weight, cap: "NONE" }, index, 1);
    canvas.drawLine(x0 + dx, y0 + dy, x1 + dx, y1 + dy, paint);
  });
}

function componentSetBorder(state: DrawState, canvas: Canvas, outline: Path): void {
  const { ck, renderer } = state;
  const zoom = renderer.zoom > 0 ? renderer.zoom : 1;
  const paint = renderer.paints.auxStroke;
  paint.setStyle(ck.PaintStyle.Stroke);
  paint.setStrokeWidth(COMPONENT_SET_BORDER_WIDTH / zoom);
  paint.setColor(colourArray(ck, COMPONENT_COLOUR));
  const dash = ck.PathEffect.MakeDash([COMPONENT_SET_DASH / zoom, COMPONENT_SET_DASH_GAP / zoom], 0);
  paint.setPathEffect(dash);
  canvas.drawPath(outline, paint);
  paint.setPathEffect(null);
  dash?.delete();
}

function dropShadow(state: DrawState, canvas: Canvas, node: SceneNode, outline: Path, e: Effect): void {
  const { ck, renderer } = state;
  const paint = renderer.paints.auxFill;
  const sigma = Math.max(0, e.radius) / 2;
  const spread = finite(e.spread);
  const box = boxRRect(node);
  if (box) {
    boxShadow(state, canvas, box, e, e.showShadowBehindNode === false);
    return;
  }
  const shadow = outline.copy();
  if (spread !== 0) {
    const grown = shadow.makeStroked({ width: Math.abs(spread) * 2, join: ck.StrokeJoin.Round });
    if (grown) {
      const op = spread > 0 ? ck.PathOp.Union : ck.PathOp.Difference;
      const joined = ck.Path.MakeFromOp(shadow, grown, op);
      grown.delete();
      if (joined) {
        shadow.delete();
        drawShadowPath(state, canvas, outline, joined, e, sigma, paint);
        joined.delete();
        return;
      }
    }
  }
  drawShadowPath(state, canvas, outline, shadow, e, sigma, paint);
  shadow.delete();
}

/**
 * A box's shadow: a rounded rectangle too, which Skia blurs without drawing a mask of its area. With
 * `cut`, the box's own area is cut out (the caller cuts it otherwise).
 */
function boxShadow(state: DrawState, canvas: Canvas, box: Float32Array, e: Effect, cut: boolean): void {
  const { ck, renderer } = state;
  const paint = renderer.paints.auxFill;
  const spread = finite(e.spread);
  const save = canvas.save();
  if (cut) canvas.clipRRect(box, ck.ClipOp.Difference, true);
  canvas.translate(finite(e.offset?.x), finite(e.offset?.y));
  shadowPaint(state, paint, e, Math.max(0, e.radius) / 2);
  canvas.drawRRect(spread !== 0 ? spreadRRect(box, spread) : box, paint);
  paint.setMaskFilter(null);
  canvas.restoreToCount(save);
}

/** The paint of a shadow: its colour, blurred by `sigma` in the node's own units (the canvas's scale applies). */
function shadowPaint(state: DrawState, paint: CkPaint, e: Effect, sigma: number): void {
  const { ck, renderer } = state;
  paint.setStyle(ck.PaintStyle.Fill);
  paint.setColor(colourArray(ck, e.color));
  paint.setMaskFilter(sigma > 0 ? renderer.maskFilter(`normal:${sigma}`, () => ck.MaskFilter.MakeBlur(ck.BlurStyle.Normal, sigma, true)) : null);
}

function drawShadowPath(state: DrawState, canvas: Canvas, outline: Path, shadow: Path, e: Effect, sigma: number, paint: CkPaint): void {
  const { ck } = state;
  const save = canvas.save();
  // The shadow stays behind the node only: its own area is cut out unless it shows through.
  if (e.showShadowBehindNode === false) canvas.clipPath(outline, ck.ClipOp.Difference, true);
  canvas.translate(finite(e.offset?.x), finite(e.offset?.y));
  shadowPaint(state, paint, e, sigma);
  canvas.drawPath(shadow, paint);
  paint.setMaskFilter(null);
  canvas.restoreToCount(save);
}

function backgroundBlur(state: DrawState, canvas: Canvas, outline: Path, e: Effect): void {
  const { ck, renderer } = state;
  if (!(e.radius > 0)) return;
  const save = canvas.save();
  canvas.clipPath(outline, ck.ClipOp.Intersect, true);
  const filter = renderer.filter(`backdrop:${e.radius}`, () => ck.ImageFilter.MakeBlur(e.radius / 2, e.radius / 2, ck.TileMode.Clamp, null));
  canvas.saveLayer(undefined, null, filter);
  canvas.restoreToCount(save);
}

function innerShadow(state: DrawState, canvas: Canvas, outline: Path, e: Effect): void {
  const { ck, renderer } = state;
  const bounds = outline.getBounds();
  const sigma = Math.max(0, e.radius) / 2;
  const reach = Math.max(0, e.radius) * 2 + Math.abs(finite(e.offset?.x)) + Math.abs(finite(e.offset?.y)) + Math.abs(finite(e.spread)) + 10;
  // A frame around the shape (shrunk by the spread), blurred, offset and clipped to the shape.
  const around = built(ck, (b) => b.addRect(ck.LTRBRect(bounds[0] - reach, bounds[1] - reach, bounds[2] + reach, bounds[3] + reach)));
  let inner = outline.copy();
  const spread = finite(e.spread);
  if (spread > 0) {
    const ring = inner.makeStroked({ width: spread * 2 });
    if (ring) {
      const shrunk = ck.Path.MakeFromOp(inner, ring, ck.PathOp.Difference);
      if (shrunk) {
        inner.delete();
        inner = shrunk;
      }
      ring.delete();
    }
  }
  const frame = ck.Path.MakeFromOp(around, inner, ck.PathOp.Difference);
  around.delete();
  inner.delete();
  if (!frame) return;
  const save = canvas.save();
  canvas.clipPath(outline, ck.ClipOp.Intersect, true);
  canvas.translate(finite(e.offset?.x), finite(e.offset?.y));
  const paint = renderer.paints.auxFill;
  paint.setStyle(ck.PaintStyle.Fill);
  paint.setColor(colourArray(ck, e.color));
  if (sigma > 0) paint.setMaskFilter(renderer.maskFilter(`normal:${sigma}`, () => ck.MaskFilter.MakeBlur(ck.BlurStyle.Normal, sigma, true)));
  canvas.drawPath(frame, paint);
  paint.setMaskFilter(null);
  canvas.restoreToCount(save);
  frame.delete();
}

function drawText(state: DrawState, canvas: Canvas, node: SceneNode, effects: readonly Effect[]): void {
  const { ck, renderer } = state;
  // Text read with its glyph outlines is drawn from them.
  if (node.derivedTextGlyphs && node.derivedTextGlyphs.length > 0) {
    const paint = renderer.paints.fill;
    paint.setStyle(ck.PaintStyle.Fill);
    paint.setShader(null);
    const fill = node.fills.find((f) => f.visible && f.type === "SOLID");
    if (!fill) return;
    paint.setColor(colourArray(ck, fill.color, fill.opacity), colourSpaceOf(ck, state.scene));
    for (const g of node.derivedTextGlyphs) {
      const outline = blobPath(ck, g.commandsBlob, "NONZERO");
      const k = finite(g.fontSize, 1);
      const p = transformed(ck, outline, [k, 0, finite(g.x), 0, -k, finite(g.y), 0, 0, 1]);
      outline.delete();
      canvas.drawPath(p, paint);
      p.delete();
    }
    return;
  }
  renderer.nodeFontReadiness(node);
  const paragraph = renderer.buildParagraph(node);
  try {
    layoutParagraph(paragraph, node);
    const top = paragraphTop(paragraph, node);
    for (const e of effects) {
      if (e.type !== "DROP_SHADOW") continue;
      const sigma = Math.max(0, e.radius) / 2;
      const paint = renderer.paints.effect;
      const filter = ck.ImageFilter.MakeDropShadowOnly(finite(e.offset?.x), finite(e.offset?.y), sigma, sigma, colourArray(ck, e.color), null);
      paint.setImageFilter(filter);
      canvas.saveLayer(paint);
      canvas.drawParagraph(paragraph, 0, top);
      canvas.restore();
      paint.setImageFilter(null);
      filter.delete();
    }
    canvas.drawParagraph(paragraph, 0, top);
    for (const e of effects) {
      if (e.type !== "INNER_SHADOW") continue;
      // The text recoloured, its inverse blurred and offset, kept inside the glyphs.
      const sigma = Math.max(0, e.radius) / 2;
      const paint = renderer.paints.effect;
      const colour = colourArray(ck, e.color);
      const inverse = ck.ColorFilter.MakeBlend(ck.Color4f(0, 0, 0, 1), ck.BlendMode.SrcOut);
      const inverted = ck.ImageFilter.MakeColorFilter(inverse, null);
      const shadow = ck.ImageFilter.MakeDropShadowOnly(finite(e.offset?.x), finite(e.offset?.y), sigma, sigma, colour, inverted);
      inverted.delete();
      inverse.delete();
      paint.setImageFilter(shadow);
      canvas.saveLayer();
      canvas.drawParagraph(paragraph, 0, top);
      const cut = renderer.paints.auxFill;
      cut.setBlendMode(ck.BlendMode.SrcIn);
      canvas.saveLayer(cut);
      cut.setBlendMode(ck.BlendMode.SrcOver);
      canvas.saveLayer(paint);
      canvas.drawParagraph(paragraph, 0, top);
      canvas.restore();
      canvas.restore();
      canvas.restore();
      paint.setImageFilter(null);
      shadow.delete();
    }
  } finally {
    paragraph.delete();
  }
}

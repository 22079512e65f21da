// Paints as CanvasKit shaders and colours: solid colours through bound variables, gradients under
// the paint's transform, and image fills placed by their scale mode. Every shader made here is
// owned by the caller, who deletes it after drawing.

import type { CanvasKit, Image, Shader } from "canvaskit-wasm";
import type { SceneGraph } from "../scene";
import type { Colour, Paint, SceneNode, Transform } from "../scene-types";
import { asColour, resolveForNode } from "../scene-variables";

const clamp01 = (v: number) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0);
export const finite = (v: number, fallback = 0) => (Number.isFinite(v) ? v : fallback);
const IDENTITY: Transform = { m00: 1, m01: 0, m02: 0, m10: 0, m11: 1, m12: 0 };

/** The fill's colour, through the node's variable bound to it. */
export function fillColour(scene: SceneGraph, node: SceneNode, list: "fills" | "strokes", index: number, own: Colour): Colour {
  const bound = node.boundVariables[`${list}/${index}/color`];
  const value = bound ? asColour(resolveForNode(scene, node.id, bound)) : undefined;
  return value ?? own;
}

export function colourArray(ck: CanvasKit, c: Colour, opacity = 1): Float32Array {
  return ck.Color4f(clamp01(c.r), clamp01(c.g), clamp01(c.b), clamp01(c.a) * clamp01(opacity));
}

/** The document's colour space as CanvasKit's. */
export function colourSpaceOf(ck: CanvasKit, scene: SceneGraph) {
  return scene.documentColorSpace === "display-p3" ? ck.ColorSpace.DISPLAY_P3 : ck.ColorSpace.SRGB;
}

function stops(ck: CanvasKit, paint: Paint): { colours: Float32Array[]; positions: number[] } | null {
  const list = (paint.gradientStops ?? []).filter((s) => s && s.color).map((s) => ({ c: s.color, p: clamp01(s.position) })).sort((a, b) => a.p - b.p);
  if (list.length === 0) return null;
  // A lone stop paints its colour everywhere; ends are clamped.
  if (list.length === 1) list.push({ ...list[0] });
  return { colours: list.map((s) => colourArray(ck, s.c, 1)), positions: list.map((s) => s.p) };
}

const matrixOf = (t: Transform) => [t.m00, t.m01, t.m02, t.m10, t.m11, t.m12, 0, 0, 1].map((v) => finite(v));

/** scale(w, h) · transform, as a 3 × 3 row-major matrix. */
function scaledMatrix(t: Transform, w: number, h: number): number[] {
  const m = matrixOf(t);
  return [m[0] * w, m[1] * w, m[2] * w, m[3] * h, m[4] * h, m[5] * h, 0, 0, 1];
}

function invert(t: Transform): Transform | null {
  const det = t.m00 * t.m11 - t.m01 * t.m10;
  if (!Number.isFinite(det) || Math.abs(det) < 1e-12) return null;
  return {
    m00: t.m11 / det, m01: -t.m01 / det, m02: (t.m01 * t.m12 - t.m11 * t.m02) / det,
    m10: -t.m10 / det, m11: t.m00 / det, m12: (t.m10 * t.m02 - t.m00 * t.m12) / det,
  };
}

/** A gradient's shader over a w × h box; null without stops. */
export function gradientShader(ck: CanvasKit, paint: Paint, w: number, h: number, space: ReturnType<typeof colourSpaceOf>): Shader | null {
  const s = stops(ck, paint);
  if (!s) return null;
  const t = paint.gradientTransform ?? IDENTITY;
  const clamp = ck.TileMode.Clamp;
  switch (paint.type) {
    case "GRADIENT_LINEAR":
      return ck.Shader.MakeLinearGradient([finite((t.m00 + t.m02) * w), finite((t.m10 + t.m12) * h)], [finite(t.m02 * w), finite(t.m12 * h)], s.colours, s.positions, clamp, undefined, 0, space);
    case "GRADIENT_RADIAL":
    case "GRADIENT_DIAMOND":
      return ck.Shader.MakeRadialGradient([0.5, 0.5], 0.5, s.colours, s.positions, clamp, scaledMatrix(t, w, h), 0, space);
    case "GRADIENT_ANGULAR":
      return ck.Shader.MakeSweepGradient(0.5, 0.5, s.colours, s.positions, clamp, scaledMatrix(t, w, h), 0, 0, 360, space);
    default:
      return null;
  }
}

/** An image fill's shader over a w × h box, placed by its scale mode. */
export function imageShader(ck: CanvasKit, image: Image, paint: Paint, w: number, h: number): Shader | null {
  const iw = image.width();
  const ih = image.height();
  if (!(iw > 0) || !(ih > 0) || !(w > 0) || !(h > 0)) return null;
  const mode = paint.imageScaleMode ?? "FILL";
  const transform = paint.imageTransform;
  const linear = () => [ck.FilterMode.Linear, ck.MipmapMode.Linear] as const;
  if ((mode === "CROP" || mode === "TILE") && transform) {
    const inverse = invert(transform);
    if (!inverse) return null;
    // scale(w, h) · inverse(transform) · scale(1 / iw, 1 / ih)
    const m = matrixOf(inverse);
    const local = [m[0] * w / iw, m[1] * w / ih, m[2] * w, m[3] * h / iw, m[4] * h / ih, m[5] * h, 0, 0, 1];
    if (mode === "TILE") return image.makeShaderCubic(ck.TileMode.Repeat, ck.TileMode.Repeat, 1 / 3, 1 / 3, local);
    return image.makeShaderOptions(ck.TileMode.Clamp, ck.TileMode.Clamp, ...linear(), local);
  }
  if (mode === "TILE") {
    const scale = finite(paint.scale ?? 1, 1) > 0 ? finite(paint.scale ?? 1, 1) : 1;
    return image.makeShaderCubic(ck.TileMode.Repeat, ck.TileMode.Repeat, 1 / 3, 1 / 3, [scale, 0, 0, 0, scale, 0, 0, 0, 1]);
  }
  const k = mode === "FIT" ? Math.min(w / iw, h / ih) : Math.max(w / iw, h / ih);
  const dx = (w - iw * k) / 2;
  const dy = (h - ih * k) / 2;
  // A fitted image leaves the rest of the box empty rather than smearing its edges over it.
  const edge = mode === "FIT" ? ck.TileMode.Decal : ck.TileMode.Clamp;
  return image.makeShaderOptions(edge, edge, ...linear(), [k, 0, dx, 0, k, dy, 0, 0, 1]);
}

// Colours, gradients, image fills, strokes and effects of a layer in the forms its classes write.

import type { Colour, Paint, SceneNode } from "../../render/scene";
import type { ConversionContext, InterimStyle } from "./interim";

export const round2 = (n: number) => {
  const r = Math.round(n * 100) / 100;
  return Object.is(r, -0) ? 0 : r;
};
export const round4 = (n: number) => {
  const r = Math.round(n * 10000) / 10000;
  return Object.is(r, -0) ? 0 : r;
};

const hex = (v: number) => Math.round(Math.max(0, Math.min(1, v)) * 255).toString(16).padStart(2, "0");

/** A colour with a paint's opacity: "#rrggbb", with "aa" when not opaque; Display P3 as color(). */
export function cssColourOf(c: Colour, opacity: number, space: "srgb" | "display-p3"): string {
  const a = Math.max(0, Math.min(1, c.a * opacity));
  if (space === "display-p3") {
    const f = (v: number) => round4(Math.max(0, Math.min(1, v)));
    return a < 1 ? `color(display-p3 ${f(c.r)} ${f(c.g)} ${f(c.b)} / ${f(a)})` : `color(display-p3 ${f(c.r)} ${f(c.g)} ${f(c.b)})`;
  }
  return `#${hex(c.r)}${hex(c.g)}${hex(c.b)}${a < 1 ? hex(a) : ""}`;
}

export function visiblePaint(p: Paint): boolean {
  return p.visible && p.opacity > 0 && (p.type !== "SOLID" || p.color.a * p.opacity > 0.001);
}

const pct = (n: number) => `${round4(n * 100)}%`;

function stopsText(ctx: ConversionContext, paint: Paint, positions: number[]): string {
  const stops = [...(paint.gradientStops ?? [])].map((s, i) => ({ s, p: positions[i] })).sort((a, b) => a.p - b.p);
  return stops.map(({ s, p }) => `${cssColourOf(s.color, paint.opacity, ctx.colourSpace)} ${pct(p)}`).join(", ");
}

/** A gradient paint as CSS for a layer of w × h, with the loss it brings; null when degenerate. */
export function gradientCss(ctx: ConversionContext, paint: Paint, w: number, h: number, loss: (what: string) => void): string | null {
  const t = paint.gradientTransform;
  const stops = paint.gradientStops ?? [];
  if (!t || stops.length < 2) return null;
  if (paint.type === "GRADIENT_LINEAR") {
    const start = { x: (t.m00 + t.m02) * w, y: (t.m10 + t.m12) * h };
    const end = { x: t.m02 * w, y: t.m12 * h };
    const dx = end.x - start.x;
    const dy = end.y - start.y;
    if (Math.hypot(dx, dy) < 1e-9) return null;
    let angle = (Math.atan2(dx, -dy) * 180) / Math.PI;
    angle = ((angle % 360) + 360) % 360;
    const rad = (angle * Math.PI) / 180;
    const length = Math.abs(w * Math.sin(rad)) + Math.abs(h * Math.cos(rad));
    const ux = Math.sin(rad);
    const uy = -Math.cos(rad);
    const lineStart = { x: w / 2 - (ux * length) / 2, y: h / 2 - (uy * length) / 2 };
    // Each stop sits where it projects onto the CSS gradient line.
    const positions = stops.map((s) => {
      const px = start.x + dx * s.position;
      const py = start.y + dy * s.position;
      return length > 0 ? ((px - lineStart.x) * ux + (py - lineStart.y) * uy) / length : s.position;
    });
    return `linear-gradient(${round4(angle)}deg, ${stopsText(ctx, paint, positions)})`;
  }
  if (paint.type === "GRADIENT_RADIAL" || paint.type === "GRADIENT_DIAMOND") {
    const cx = t.m00 / 2 + t.m01 / 2 + t.m02;
    const cy = t.m10 / 2 + t.m11 / 2 + t.m12;
    const rx = Math.hypot(t.m00 * w, t.m10 * h) / 2;
    const ry = Math.hypot(t.m01 * w, t.m11 * h) / 2;
    if (paint.type === "GRADIENT_DIAMOND") loss("diamond gradient drawn as a radial gradient");
    if (Math.abs(t.m10) > 1e-6 || Math.abs(t.m01) > 1e-6) loss("rotated radial gradient drawn without its rotation");
    return `radial-gradient(ellipse ${pct(w > 0 ? rx / w : 0)} ${pct(h > 0 ? ry / h : 0)} at ${pct(cx)} ${pct(cy)}, ${stopsText(ctx, paint, stops.map((s) => s.position))})`;
  }
  if (paint.type === "GRADIENT_ANGULAR") {
    const a = { x: t.m00 * w, y: t.m10 * h };
    const b = { x: t.m01 * w, y: t.m11 * h };
    const angle = ((((Math.atan2(a.y, a.x) * 180) / Math.PI + 90) % 360) + 360) % 360;
    const la = Math.hypot(a.x, a.y);
    const lb = Math.hypot(b.x, b.y);
    const dot = la > 0 && lb > 0 ? Math.abs(a.x * b.x + a.y * b.y) / (la * lb) : 0;
    if (Math.abs(la - lb) > 0.01 * Math.max(la, lb) || dot > 0.01) loss("stretched angular gradient drawn as a round one");
    const mirrored = t.m00 * t.m11 - t.m01 * t.m10 < 0;
    const positions = stops.map((s) => (mirrored ? 1 - s.position : s.position));
    return `conic-gradient(from ${round4(angle)}deg at ${pct(t.m02)} ${pct(t.m12)}, ${stopsText(ctx, paint, positions)})`;
  }
  return null;
}

export interface BackgroundLayer {
  image: string;
  size: string;
  position: string;
  repeat: string;
  blend: string;
}

/** An image fill as a background layer; null when its bytes are missing. */
export function imageLayer(ctx: ConversionContext, node: SceneNode, paint: Paint, loss: (what: string) => void): BackgroundLayer | null {
  const bytes = paint.imageHash ? ctx.scene.images.get(paint.imageHash) : undefined;
  if (!bytes || !paint.imageHash) {
    loss("image fill without image data");
    return null;
  }
  if (paint.opacity < 1) loss("image fill opacity");
  const url = ctx.assets.add(`image:${ctx.imageKeys.get(paint.imageHash) ?? paint.imageHash}`, bytes, ctx.imageTypes.get(paint.imageHash) ?? "image/png");
  const layer: BackgroundLayer = { image: `url(${url})`, size: "cover", position: "center", repeat: "no-repeat", blend: "normal" };
  const t = paint.imageTransform;
  if (paint.imageScaleMode === "FIT") layer.size = "contain";
  else if ((paint.imageScaleMode === "CROP" || paint.imageScaleMode === "TILE") && t && Math.abs(t.m01) < 1e-9 && Math.abs(t.m10) < 1e-9 && t.m00 !== 0 && t.m11 !== 0) {
    layer.size = `${round2((1 / t.m00) * node.width)}px ${round2((1 / t.m11) * node.height)}px`;
    layer.position = `${round2((-t.m02 / t.m00) * node.width)}px ${round2((-t.m12 / t.m11) * node.height)}px`;
    layer.repeat = paint.imageScaleMode === "TILE" ? "repeat" : "no-repeat";
  } else if (paint.imageScaleMode === "TILE") {
    layer.size = "auto";
    layer.position = "0 0";
    layer.repeat = "repeat";
  }
  return layer;
}

/** Writes the visible fills as background colour and image layers. */
export function writeFills(ctx: ConversionContext, node: SceneNode, style: InterimStyle, loss: (what: string) => void): void {
  const fills = node.fills.filter(visiblePaint);
  const layers: BackgroundLayer[] = [];
  fills.forEach((paint, i) => {
    if (paint.type === "SOLID") {
      const colour = cssColourOf(paint.color, paint.opacity, ctx.colourSpace);
      const bound = ctx.tokens.get(node.boundVariables[`fills/${i}/color`] ?? node.boundVariables[`fills[${i}]`] ?? "");
      if (i === 0 && (paint.blendMode ?? "NORMAL") === "NORMAL") style.props.background = bound && paint.opacity === 1 ? { token: bound } : colour;
      else layers.push({ image: `linear-gradient(${colour}, ${colour})`, size: "auto", position: "0 0", repeat: "repeat", blend: "normal" });
    } else if (paint.type.startsWith("GRADIENT_")) {
      const css = gradientCss(ctx, paint, node.width, node.height, loss);
      if (css) layers.push({ image: css, size: "auto", position: "0 0", repeat: "repeat", blend: "normal" });
    } else if (paint.type === "IMAGE") {
      const layer = imageLayer(ctx, node, paint, loss);
      if (layer) layers.push(layer);
    } else loss(`${paint.type.toLowerCase()} fill`);
  });
  if (layers.length === 0) return;
  layers.reverse();
  style.props.backgroundImage = layers.map((l) => l.image).join(", ");
  if (layers.some((l) => l.size !== "auto")) style.css["background-size"] = layers.map((l) => l.size).join(", ");
  if (layers.some((l) => l.position !== "0 0")) style.css["background-position"] = layers.map((l) => l.position).join(", ");
  if (layers.some((l) => l.repeat !== "repeat")) style.css["background-repeat"] = layers.map((l) => l.repeat).join(", ");
}

export function visibleStrokes(node: SceneNode): SceneNode["strokes"] {
  return node.strokes.filter((s) => s.visible && s.opacity > 0 && s.color.a > 0);
}

/** The top-most visible stroke as a border or outline; the others are dropped and reported. */
export function writeStrokes(ctx: ConversionContext, node: SceneNode, style: InterimStyle, loss: (what: string) => void): [number, number, number, number] | null {
  const strokes = visibleStrokes(node);
  if (strokes.length === 0) return null;
  const stroke = strokes[strokes.length - 1];
  if (strokes.length > 1) loss(`${strokes.length - 1} extra stroke(s) dropped`);
  const sides: [number, number, number, number] = node.independentStrokeWeights
    ? [node.borderTopWeight, node.borderRightWeight, node.borderBottomWeight, node.borderLeftWeight]
    : [stroke.weight, stroke.weight, stroke.weight, stroke.weight];
  const colour = cssColourOf(stroke.color, stroke.opacity, ctx.colourSpace);
  const bound = ctx.tokens.get(node.boundVariables["strokes/0/color"] ?? "");
  const dashed = (stroke.dashPattern ?? node.dashPattern).some((d) => d > 0);
  const equal = sides.every((s) => s === sides[0]);
  if (!equal || node.strokesIncludedInLayout) {
    const bw: Record<string, number> = {};
    (["top", "right", "bottom", "left"] as const).forEach((side, i) => {
      if (sides[i] > 0) bw[side] = round2(sides[i]);
    });
    style.props.borderWidth = bw;
    style.props.borderColour = bound && stroke.opacity === 1 ? { token: bound } : colour;
    if (dashed) style.props.borderStyle = "dashed";
    if (stroke.align !== "INSIDE" && !node.strokesIncludedInLayout) loss("stroke on some sides drawn inside the layer");
    return node.strokesIncludedInLayout ? null : sides;
  }
  if (sides[0] > 0) {
    const w = round2(sides[0]);
    const offset = stroke.align === "INSIDE" ? -w : stroke.align === "CENTER" ? -w / 2 : 0;
    style.props.outline = { width: w, offset: round2(offset), colour: bound && stroke.opacity === 1 ? { token: bound } : colour, style: dashed ? "dashed" : "solid" };
    if (dashed) loss("dash lengths follow the browser");
  }
  return null;
}

/** Shadows and blurs; as a CSS filter for groups and for layers that only hold children. */
export function writeEffects(ctx: ConversionContext, node: SceneNode, style: InterimStyle, asFilter: boolean, onText: boolean, loss: (what: string) => void): void {
  const effects = node.effects.filter((e) => e.visible);
  if (effects.length === 0) return;
  if (effects.some((e) => e.blendMode && e.blendMode !== "NORMAL" && e.blendMode !== "PASS_THROUGH")) loss("effect blend mode");
  const blurs = effects.filter((e) => e.type === "LAYER_BLUR" || e.type === "FOREGROUND_BLUR");
  if (blurs.length > 1) loss("several layer blurs drawn as one");
  const blur = blurs.length > 0 ? round2(Math.max(...blurs.map((b) => b.radius)) / 2) : 0;
  const shadows = effects.filter((e) => e.type === "DROP_SHADOW" || e.type === "INNER_SHADOW").reverse();
  const colour = (e: (typeof effects)[number]) => cssColourOf(e.color, 1, ctx.colourSpace);
  if (onText) {
    const drops = shadows.filter((s) => s.type === "DROP_SHADOW");
    if (shadows.some((s) => s.type === "INNER_SHADOW")) loss("inner shadow on text");
    if (drops.some((s) => s.spread !== 0)) loss("text shadow spread");
    if (drops.length > 0) style.css["text-shadow"] = drops.map((s) => `${round2(s.offset.x)}px ${round2(s.offset.y)}px ${round2(s.radius)}px ${colour(s)}`).join(", ");
    if (blur > 0) style.props.blur = blur;
  } else if (asFilter) {
    const parts: string[] = [];
    if (blur > 0) parts.push(`blur(${blur}px)`);
    for (const s of shadows) {
      if (s.type === "INNER_SHADOW") {
        loss("inner shadow on a group");
        continue;
      }
      if (s.spread !== 0) loss("drop shadow spread on a group");
      parts.push(`drop-shadow(${round2(s.offset.x)}px ${round2(s.offset.y)}px ${round2(s.radius)}px ${colour(s)})`);
    }
    if (parts.length > 0) style.css.filter = parts.join(" ");
  } else {
    if (shadows.length > 0) style.props.shadows = shadows.map((s) => `${s.type === "INNER_SHADOW" ? "inset " : ""}${round2(s.offset.x)}px ${round2(s.offset.y)}px ${round2(s.radius)}px ${round2(s.spread)}px ${colour(s)}`);
    if (blur > 0) style.props.blur = blur;
  }
  const backdrops = effects.filter((e) => e.type === "BACKGROUND_BLUR");
  if (backdrops.length > 0) style.props.backdropBlur = round2(Math.max(...backdrops.map((b) => b.radius)) / 2);
}

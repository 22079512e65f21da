// Colours, paints and effects of the SVG writer: solid colours in either colour space, gradient and
// image definitions, and the filter of a node's shadows and blurs. Every definition takes its id
// from the one counter of the document being written.

import type { Colour, Effect, Paint, SceneNode } from "../scene";
import { num } from "../geometry/blob";
import { el, type XmlElement } from "./xml";

export type ColourSpace = "srgb" | "display-p3";

/** What the writer keeps while writing one document: its definitions and their one counter. */
export interface WriteState {
  colorSpace: ColourSpace;
  images: Map<string, Uint8Array>;
  defs: XmlElement[];
  counter: number;
}

export function nextId(state: WriteState, prefix: "grad" | "img" | "fx" | "clip"): string {
  state.counter += 1;
  return `${prefix}${state.counter}`;
}

const clamp01 = (v: number) => (Number.isFinite(v) ? Math.min(1, Math.max(0, v)) : 0);
const byte = (v: number) => Math.round(clamp01(v) * 255);
const hex = (v: number) => byte(v).toString(16).toUpperCase().padStart(2, "0");
// Colour channels keep four places: two would move a channel by up to a step of 255 and band gradients.
const channel = (v: number) => String(Math.round(clamp01(v) * 10000) / 10000);

/** A colour with its alpha times `opacity`, in the document's colour space. */
export function colourText(c: Colour, opacity: number, space: ColourSpace): string {
  const alpha = clamp01(clamp01(c.a) * clamp01(opacity));
  if (space === "display-p3") return `color(display-p3 ${channel(c.r)} ${channel(c.g)} ${channel(c.b)} / ${num(alpha)})`;
  if (alpha >= 1) return `#${hex(c.r)}${hex(c.g)}${hex(c.b)}`;
  return `rgba(${byte(c.r)}, ${byte(c.g)}, ${byte(c.b)}, ${num(alpha)})`;
}

/** The colour alone, opaque: gradient stops and strokes carry their alpha in an opacity attribute. */
export const opaqueText = (c: Colour, space: ColourSpace) => colourText({ ...c, a: 1 }, 1, space);

function stops(paint: Paint, space: ColourSpace): XmlElement[] {
  return (paint.gradientStops ?? []).map((s) => {
    const alpha = clamp01(s.color.a) * clamp01(paint.opacity);
    return el("stop", [
      ["offset", `${num(clamp01(s.position) * 100)}%`],
      ["stop-color", opaqueText(s.color, space)],
      ["stop-opacity", alpha < 1 ? num(alpha) : undefined],
    ]);
  });
}

/** The data address of stored image bytes, its type read from the first bytes. */
export function imageDataUrl(bytes: Uint8Array): string {
  const type = bytes[0] === 0x89 && bytes[1] === 0x50 ? "image/png"
    : bytes[0] === 0xff && bytes[1] === 0xd8 ? "image/jpeg"
    : bytes[0] === 0x52 && bytes[1] === 0x49 ? "image/webp"
    : "image/png";
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${type};base64,${btoa(binary)}`;
}

/**
 * What a shape's `fill` (or `stroke`) says for a paint: a colour, or a reference to a new definition.
 * Null for a paint that has no SVG form (patterns, noise, an image whose bytes are missing).
 */
export function paintValue(paint: Paint, node: SceneNode, state: WriteState): string | null {
  const w = Number.isFinite(node.width) ? node.width : 0;
  const h = Number.isFinite(node.height) ? node.height : 0;
  const t = paint.gradientTransform ?? { m00: 1, m01: 0, m02: 0, m10: 0, m11: 1, m12: 0 };
  switch (paint.type) {
    case "SOLID":
      return colourText(paint.color, paint.opacity, state.colorSpace);
    case "GRADIENT_LINEAR": {
      const id = nextId(state, "grad");
      state.defs.push(el("linearGradient", [
        ["id", id], ["gradientUnits", "userSpaceOnUse"],
        ["x1", num((t.m00 + t.m02) * w)], ["y1", num((t.m10 + t.m12) * h)], ["x2", num(t.m02 * w)], ["y2", num(t.m12 * h)],
      ], stops(paint, state.colorSpace)));
      return `url(#${id})`;
    }
    case "GRADIENT_RADIAL":
    case "GRADIENT_DIAMOND": {
      const id = nextId(state, "grad");
      const matrix = [t.m00 * w, t.m10 * h, t.m01 * w, t.m11 * h, t.m02 * w, t.m12 * h].map((v) => num(v)).join(" ");
      state.defs.push(el("radialGradient", [
        ["id", id], ["gradientUnits", "userSpaceOnUse"], ["cx", "0.5"], ["cy", "0.5"], ["r", "0.5"], ["gradientTransform", `matrix(${matrix})`],
      ], stops(paint, state.colorSpace)));
      return `url(#${id})`;
    }
    case "GRADIENT_ANGULAR": {
      const id = nextId(state, "grad");
      state.defs.push(el("radialGradient", [
        ["id", id], ["gradientUnits", "userSpaceOnUse"], ["cx", num(t.m02 * w)], ["cy", num(t.m12 * h)], ["r", num(Math.max(w, h))],
      ], stops(paint, state.colorSpace)));
      return `url(#${id})`;
    }
    case "IMAGE": {
      const bytes = paint.imageHash ? state.images.get(paint.imageHash) : undefined;
      if (!bytes) return null;
      const id = nextId(state, "img");
      state.defs.push(el("pattern", [["id", id], ["patternUnits", "objectBoundingBox"], ["width", "1"], ["height", "1"]], [
        el("image", [
          ["xlink:href", imageDataUrl(bytes)], ["width", num(w)], ["height", num(h)],
          ["preserveAspectRatio", paint.imageScaleMode === "FIT" ? "xMidYMid meet" : "xMidYMid slice"],
        ]),
      ]));
      return `url(#${id})`;
    }
    default:
      return null;
  }
}

/** The filter of the node's visible shadows and blurs, as a reference; null when it has none. */
export function effectsFilter(effects: readonly Effect[], state: WriteState): string | null {
  const shown = effects.filter((e) => e.visible && (e.type === "DROP_SHADOW" || e.type === "INNER_SHADOW" || e.type === "LAYER_BLUR"));
  if (shown.length === 0) return null;
  const id = nextId(state, "fx");
  const primitives: XmlElement[] = [];
  // Each effect works on what the ones before it made (the source graphic for the first).
  let last = "SourceGraphic";
  shown.forEach((e, i) => {
    const deviation = num(Math.max(0, e.radius) / 2);
    const colour = opaqueText(e.color, state.colorSpace);
    const alpha = num(clamp01(e.color.a));
    const result = `${id}_${i}`;
    if (e.type === "DROP_SHADOW") {
      // The shadow primitive itself (feDropShadow) is not drawn by every renderer (librsvg drops the whole
      // element), so it is spelt out: what came before, blurred, offset, flooded, under what came before.
      const n = `${id}_${i}`;
      primitives.push(
        el("feGaussianBlur", [["in", last === "SourceGraphic" ? "SourceAlpha" : last], ["stdDeviation", deviation], ["result", `${n}_ds_blur`]]),
        el("feOffset", [["in", `${n}_ds_blur`], ["dx", num(e.offset.x)], ["dy", num(e.offset.y)], ["result", `${n}_ds_off`]]),
        el("feFlood", [["flood-color", colour], ["flood-opacity", alpha]]),
        el("feComposite", [["in2", `${n}_ds_off`], ["operator", "in"], ["result", `${n}_ds_shadow`]]),
        el("feMerge", [["result", result]], [el("feMergeNode", [["in", `${n}_ds_shadow`]]), el("feMergeNode", [["in", last]])]),
      );
    } else if (e.type === "LAYER_BLUR") {
      primitives.push(el("feGaussianBlur", [["in", last], ["stdDeviation", deviation], ["result", result]]));
    } else {
      const n = shown.filter((x) => x.type === "INNER_SHADOW").length > 1 ? `${id}_${i}` : id;
      primitives.push(
        el("feGaussianBlur", [["in", "SourceAlpha"], ["stdDeviation", deviation], ["result", `${n}_is_blur`]]),
        el("feOffset", [["in", `${n}_is_blur`], ["dx", num(e.offset.x)], ["dy", num(e.offset.y)], ["result", `${n}_is_off`]]),
        el("feComposite", [["in", "SourceAlpha"], ["in2", `${n}_is_off`], ["operator", "out"], ["result", `${n}_is_inv`]]),
        el("feFlood", [["flood-color", colour], ["flood-opacity", alpha]]),
        el("feComposite", [["in2", `${n}_is_inv`], ["operator", "in"], ["result", `${n}_is_shadow`]]),
        el("feMerge", [["result", result]], [el("feMergeNode", [["in", last]]), el("feMergeNode", [["in", `${n}_is_shadow`]])]),
      );
    }
    last = result;
  });
  // The default filter region (10 % around the box) would cut off wide shadows and blurs.
  state.defs.push(el("filter", [["id", id], ["x", "-50%"], ["y", "-50%"], ["width", "200%"], ["height", "200%"], ["color-interpolation-filters", "sRGB"]], primitives));
  return `url(#${id})`;
}

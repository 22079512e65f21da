// What the fill section's buttons do to a fill list, apart from drawing them.

import { colourParts, isTokenRef, withAlpha } from "../../../session/values";
import { readLayer, type Fill, type FillColour } from "./fills";
import type { Gradient } from "./gradients";

export type EditableKind = "solid" | "gradient" | "image";

/** "Add fill": a visible solid on top, white on an empty list, else black at 20 %. */
export function addFill(fills: readonly Fill[]): Fill[] {
  return [{ kind: "solid", colour: fills.length === 0 ? "#ffffff" : "#00000033", visible: true, blend: "normal" }, ...fills];
}

function firstColour(fill: Fill): FillColour | undefined {
  if (fill.kind === "solid") return fill.colour;
  if (fill.kind === "gradient") return fill.gradient.stops[0]?.colour;
  return undefined;
}

/** The colour a gradient made from a solid fades to: the same colour at alpha 0. */
function transparentOf(colour: FillColour): string {
  const out = withAlpha(typeof colour === "string" ? colour : { token: colour.token }, 0);
  return typeof out === "string" ? out : `color-mix(in oklab, var(${out.token}) 0%, transparent)`;
}

/** A fill switched to another kind, keeping what carries over. */
export function switchKind(fill: Fill, kind: EditableKind): Fill {
  const keep = { visible: fill.visible, blend: fill.blend };
  if (kind === fill.kind) return fill;
  if (kind === "solid") return { kind: "solid", colour: firstColour(fill) ?? "#ffffff", ...keep };
  if (kind === "image") return { kind: "image", url: fill.kind === "image" ? fill.url : "", ...keep };
  if (fill.kind === "gradient") return fill;
  const base = firstColour(fill) ?? "#ffffff";
  const css = typeof base === "string" ? base : `var(${base.token})`;
  const gradient: Gradient = { type: "linear", angle: 180, stops: [{ colour: css, at: 0 }, { colour: transparentOf(base), at: 100 }] };
  return { kind: "gradient", gradient, ...keep };
}

/** The kind's name on a fill's button: "Image", "CSS", or the type and angle ("Linear 180°"). */
export function fillName(fill: Fill, texts: { image: string; css: string; solid: string }): string {
  if (fill.kind === "image") return texts.image;
  if (fill.kind === "raw") return texts.css;
  if (fill.kind === "solid") return texts.solid;
  const g = fill.gradient;
  const type = g.type[0].toUpperCase() + g.type.slice(1);
  return g.type === "radial" ? type : `${type} ${g.angle}°`;
}

/** A gradient stop added where the bar was pressed, coloured like the nearest stop. */
export function addStop(g: Gradient, at: number): { gradient: Gradient; index: number } {
  const nearest = g.stops.reduce((best, s) => (Math.abs(s.at - at) < Math.abs(best.at - at) ? s : best), g.stops[0]);
  const stops = [...g.stops, { colour: nearest.colour, at }];
  return { gradient: { ...g, stops }, index: stops.length - 1 };
}

/** The stop list without one stop, never fewer than two; the previous stop is selected next. */
export function removeStop(g: Gradient, index: number): { gradient: Gradient; index: number } | null {
  if (g.stops.length <= 2) return null;
  return { gradient: { ...g, stops: g.stops.filter((_, i) => i !== index) }, index: Math.max(0, index - 1) };
}

/** A colour picked for a stop: a token goes in as its variable, the stop's alpha kept. */
export function stopColour(value: ReturnType<typeof colourParts>["base"], alpha = 1): string {
  if (isTokenRef(value)) {
    const name = value.token.startsWith("--") ? value.token : `--color-${value.token}`;
    return alpha < 1 ? `color-mix(in oklab, var(${name}) ${Math.round(alpha * 100)}%, transparent)` : `var(${name})`;
  }
  return value;
}

/** Image and raw kinds from text: an image address or CSS; empty CSS is ignored. */
export function rawFill(fill: Fill, css: string): Fill | null {
  if (css.trim() === "") return null;
  return { ...readLayer(css), visible: fill.visible, blend: fill.blend };
}

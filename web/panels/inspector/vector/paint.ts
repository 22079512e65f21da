// The paint of a vector layer's side (fill or stroke): what kind it is, and the operations that set a
// colour or switch the kind, creating or retyping gradient definitions as needed.

import { formatHex, formatHex8, parse } from "culori";
import type { IdSource } from "../../../document/ids";
import type { DesignDocument, ElementNode, Literal, Operation } from "../../../document/model";
import { attrPatch, numberOf, setValue, svgRootOf, PAINT_DEFAULTS } from "./attrs";
import { createGradientOps, findGradient, readGradient, updateGradientOps, type SvgGradient, type SvgGradientType } from "./gradients";

export type Side = "fill" | "stroke";
export type PaintKind = "none" | "current" | "solid" | "linear" | "radial" | "other";

export type Paint =
  | { kind: "none" | "current" | "other" }
  | { kind: "solid"; colour: string }
  | { kind: SvgGradientType; id: string; element: ElementNode; gradient: SvgGradient };

export const opacityAttr = (side: Side) => (side === "fill" ? "fillOpacity" : "strokeOpacity");

const round2 = (n: number) => Math.round(n * 100) / 100;

/** A colour with an alpha as "#rrggbb", or "#rrggbbaa" below 1; nothing when the text is no colour. */
export function hexWithAlpha(text: string, alpha: number): string | undefined {
  const parsed = parse(text);
  if (!parsed) return undefined;
  const a = Math.min(1, Math.max(0, (parsed.alpha ?? 1) * alpha));
  return a < 1 ? formatHex8({ ...parsed, alpha: a }) : formatHex(parsed);
}

const URL_REFERENCE = /^url\(\s*['"]?#([^'")\s]+)['"]?\s*\)$/;

/** The paint of a side as the layer shows it (its own attribute or an inherited one). */
export function readPaint(doc: DesignDocument, node: ElementNode, side: Side): Paint {
  const raw = String(setValue(doc, node, side) ?? PAINT_DEFAULTS[side]).trim();
  if (raw === "none" || raw === "transparent") return { kind: "none" };
  if (raw.toLowerCase() === "currentcolor") return { kind: "current" };
  const reference = URL_REFERENCE.exec(raw);
  if (reference) {
    const svg = svgRootOf(doc, node);
    const element = svg ? findGradient(doc, svg, reference[1]) : null;
    if (!element) return { kind: "other" };
    const gradient = readGradient(doc, element);
    return { kind: gradient.type, id: reference[1], element, gradient };
  }
  const opacity = numberOf(setValue(doc, node, opacityAttr(side))) ?? 1;
  const colour = hexWithAlpha(raw, opacity);
  return colour ? { kind: "solid", colour } : { kind: "other" };
}

/** What the layers' paint values are compared by for "Mixed". */
export const paintValue = (doc: DesignDocument, node: ElementNode, side: Side) => [setValue(doc, node, side) ?? null, setValue(doc, node, opacityAttr(side)) ?? null];

/** The attributes a colour writes: 6-digit hex and the alpha as the opacity below 1; text that is no colour as it is. */
export function colourChanges(side: Side, colour: string | undefined): Record<string, Literal | undefined> {
  const opacity = opacityAttr(side);
  if (colour === undefined || colour.trim() === "") return { [side]: "none", [opacity]: undefined };
  const parsed = parse(colour);
  if (!parsed) return { [side]: colour, [opacity]: undefined };
  const alpha = round2(parsed.alpha ?? 1);
  return { [side]: formatHex({ ...parsed, alpha: undefined }), [opacity]: alpha < 1 ? alpha : undefined };
}

export function setColourOps(side: Side, nodes: readonly ElementNode[], colour: string | undefined): Operation[] {
  const changes = colourChanges(side, colour);
  return nodes.flatMap((n) => attrPatch(n, changes));
}

const stopHex = (stop: { colour: string; opacity: number }) => hexWithAlpha(stop.colour, stop.opacity) ?? stop.colour;

/**
 * The operations of choosing a kind, judged from the inspected layer's paint (the first of `nodes`):
 * the same kind or "other" changes nothing; a new gradient is made in the inspected layer's svg.
 */
export function setKindOps(doc: DesignDocument, nodes: readonly ElementNode[], side: Side, kind: PaintKind, ids: IdSource): Operation[] {
  const first = nodes[0];
  if (!first) return [];
  const current = readPaint(doc, first, side);
  if (kind === current.kind || kind === "other") return [];
  const opacity = opacityAttr(side);
  const all = (changes: Record<string, Literal | undefined>, which = nodes) => which.flatMap((n) => attrPatch(n, changes));
  switch (kind) {
    case "none":
      return all({ [side]: "none" });
    case "current":
      return all({ [side]: "currentColor", [opacity]: undefined });
    case "solid": {
      const stop = "gradient" in current ? current.gradient.stops[0] : undefined;
      return all(colourChanges(side, stop ? stopHex(stop) : PAINT_DEFAULTS.fill));
    }
    case "linear":
    case "radial": {
      if ("gradient" in current) return updateGradientOps(doc, current.element, { ...current.gradient, type: kind }, ids);
      const svg = svgRootOf(doc, first);
      if (!svg) return [];
      const start = current.kind === "solid" ? current.colour : PAINT_DEFAULTS.fill;
      const made = createGradientOps(doc, svg, { type: kind, angle: 90, stops: svgStops([{ colour: start, at: 0 }, { colour: "#ffffff", at: 100 }]) }, ids);
      // A reference resolves only inside its own svg, so layers of other graphics keep their paint.
      const here = nodes.filter((n) => svgRootOf(doc, n)?.id === svg.id);
      return [...made.ops, ...all({ [side]: `url(#${made.id})`, [opacity]: undefined }, here)];
    }
  }
}

/** A stop colour with its alpha as the editor shows it, and back to a colour and an opacity. */
export const editorStops = (gradient: SvgGradient) => gradient.stops.map((s) => ({ colour: stopHex(s), at: s.at }));

export function svgStops(stops: readonly { colour: string; at: number }[]): SvgGradient["stops"] {
  return stops.map((s) => {
    const parsed = parse(s.colour);
    if (!parsed) return { colour: s.colour, opacity: 1, at: s.at };
    return { colour: formatHex({ ...parsed, alpha: undefined }), opacity: round2(parsed.alpha ?? 1), at: s.at };
  });
}

// The tracer's settings and its result as a layer: the options people and agents give (threshold,
// detail, smoothness, colour, invert) become the companion tracer's options and flags, and the
// traced SVG becomes one `svg` element of the design.

import { svgParts } from "./svg-tsx";

export const TRACE_DEFAULTS = { threshold: 0.5, detail: 0.75, smoothness: 0.75 } as const;

export const TURN_POLICIES = ["minority", "majority", "black", "white", "left", "right", "random"] as const;
export type TurnPolicy = (typeof TURN_POLICIES)[number];

/** What a person or an agent sets; every field may be left out. */
export interface TraceInput {
  threshold?: unknown;
  detail?: unknown;
  smoothness?: unknown;
  colour?: unknown;
  invert?: unknown;
}

/** The tracer's own options. */
export interface TracerOptions {
  threshold: number;
  turdsize: number;
  alphamax: number;
  opttolerance?: number;
  color?: string;
  invert?: boolean;
  turnpolicy?: TurnPolicy;
  longcurve?: boolean;
  upscale?: number;
}

function fraction(name: string, value: unknown, fallback: number): number {
  if (value === undefined) return fallback;
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0 || value > 1) throw new Error(`${name} is a number from 0 to 1`);
  return value;
}

/** The tracer options of the settings: detail becomes the speckle size, smoothness the corner threshold. */
export function traceSettings(input: TraceInput = {}): TracerOptions {
  const threshold = fraction("threshold", input.threshold, TRACE_DEFAULTS.threshold);
  const detail = fraction("detail", input.detail, TRACE_DEFAULTS.detail);
  const smoothness = fraction("smoothness", input.smoothness, TRACE_DEFAULTS.smoothness);
  const options: TracerOptions = {
    threshold,
    turdsize: Math.round(100 * (1 - detail) ** 3),
    alphamax: Math.round(smoothness * 1.3334 * 1000) / 1000,
  };
  if (input.colour !== undefined) {
    if (typeof input.colour !== "string" || !/^#[0-9a-fA-F]{6}$/.test(input.colour)) throw new Error('colour is a hex colour such as "#1a1a1a"');
    options.color = input.colour.toLowerCase();
  }
  if (input.invert !== undefined && typeof input.invert !== "boolean") throw new Error("invert is true or false");
  if (input.invert === true) options.invert = true;
  return options;
}

/** The companion tracer's flags, in its fixed order, only for the options that are set. */
export function traceOptionFlags(options: TracerOptions): string[] {
  const flags: string[] = ["--threshold", String(options.threshold), "--turdsize", String(options.turdsize), "--alphamax", String(options.alphamax)];
  if (options.opttolerance !== undefined) flags.push("--opttolerance", String(options.opttolerance));
  if (options.color !== undefined) flags.push("--color", options.color);
  if (options.invert) flags.push("--invert");
  if (options.turnpolicy !== undefined) flags.push("--turnpolicy", options.turnpolicy);
  if (options.longcurve) flags.push("--longcurve");
  if (options.upscale !== undefined && options.upscale !== 1) flags.push("--upscale", String(options.upscale));
  return flags;
}

export const TRACE_TEXTS = { notSvg: "The traced image is not SVG markup" } as const;

const escapeValue = (text: string) => text.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
const SVG_NS = "http://www.w3.org/2000/svg";

/** The traced SVG as the TSX of one `svg` element: its content and viewBox, sized by its classes and labelled by its name. */
export function tracedTSX(traced: { svg: string; width: number; height: number }, options: { name: string; className?: string }): string {
  const parts = svgParts(traced.svg);
  const viewBox = parts?.attributes.find(([name]) => name.toLowerCase() === "viewbox")?.[1];
  if (!parts || !viewBox) throw new Error(TRACE_TEXTS.notSvg);
  const size = (n: number) => Math.max(1, Math.round(Number.isFinite(n) ? n : 1));
  const className = options.className ?? `w-[${size(traced.width)}px] h-[${size(traced.height)}px]`;
  const attrs = [
    `xmlns="${SVG_NS}"`,
    `viewBox="${escapeValue(viewBox)}"`,
    `className="${escapeValue(className)}"`,
    `data-name="${escapeValue(options.name)}"`,
    `aria-label="${escapeValue(options.name)}"`,
    'role="img"',
  ];
  return `<svg ${attrs.join(" ")}>${parts.inner}</svg>`;
}

// Gradients as the fill editor sees them: read from CSS or from Tailwind's gradient classes, and
// printed back, keeping the text the user wrote whenever the gradient itself did not change.

import { parse } from "culori";
import { splitTopLevel } from "../../../import/capture/style";

export type GradientType = "linear" | "radial" | "conic";

export interface GradientStop {
  colour: string;
  /** 0–100. */
  at: number;
}

export interface Gradient {
  type: GradientType;
  /** Degrees: the direction of a linear gradient, the start of a conic one. */
  angle: number;
  stops: GradientStop[];
  /** A linear gradient's written direction ("to right") and the angle it stands for. */
  direction?: { css: string; angle: number };
  shape?: string;
  position?: string;
  /** The colour interpolation, such as "oklab" or "oklch longer hue". */
  space?: string;
  /** The CSS the gradient was read from. */
  source?: string;
}

const SIDES: Record<string, number> = {
  top: 0, "top right": 45, right: 90, "bottom right": 135, bottom: 180, "bottom left": 225, left: 270, "top left": 315,
};
const RECTANGULAR = new Set(["srgb", "srgb-linear", "display-p3", "a98-rgb", "prophoto-rgb", "rec2020", "lab", "oklab", "xyz", "xyz-d50", "xyz-d65"]);
const POLAR = new Set(["hsl", "hwb", "lch", "oklch"]);
const HUE_METHODS = new Set(["shorter", "longer", "increasing", "decreasing"]);
const SHAPE_WORDS = new Set(["circle", "ellipse", "closest-side", "closest-corner", "farthest-side", "farthest-corner"]);
const POSITION_WORDS = new Set(["top", "right", "bottom", "left", "center"]);
const LENGTH = /^-?(\d+\.?\d*|\.\d+)(px|%|em|rem|vw|vh|vmin|vmax|ch|ex|cm|mm|in|pt|pc|q)?$/i;

const round2 = (n: number) => Math.round(n * 100) / 100;

/** An angle in degrees from deg, turn, rad or grad; a bare "0" is 0. */
export function angleDegrees(word: string): number | null {
  if (word === "0") return 0;
  const m = /^(-?(?:\d+\.?\d*|\.\d+))(deg|turn|rad|grad)$/i.exec(word);
  if (!m) return null;
  const n = parseFloat(m[1]);
  const unit = m[2].toLowerCase();
  const deg = unit === "deg" ? n : unit === "turn" ? n * 360 : unit === "rad" ? (n * 180) / Math.PI : n * 0.9;
  return round2(deg);
}

/** A stop's colour: a parseable colour, a variable, a colour mix or the current colour. */
export function isStopColour(text: string): boolean {
  const t = text.trim().toLowerCase();
  if (t === "currentcolor" || t.startsWith("var(") || t.startsWith("color-mix(")) return true;
  return parse(text) !== undefined;
}

function words(text: string): string[] {
  return splitTopLevel(text.trim().replace(/\s+/g, " "), " ");
}

interface RawStop {
  colour: string;
  at: number | null;
}

function readStop(text: string): RawStop | null {
  const parts = words(text);
  if (parts.length === 0 || parts.length > 2 || !isStopColour(parts[0])) return null;
  if (parts.length === 1) return { colour: parts[0], at: null };
  const m = /^(-?(?:\d+\.?\d*|\.\d+))%$/.exec(parts[1]);
  return m ? { colour: parts[0], at: parseFloat(m[1]) } : null;
}

/** First at 0 %, last at 100 %, gaps spread evenly between their known neighbours. */
function placeStops(raw: RawStop[]): GradientStop[] {
  const at = raw.map((s) => s.at);
  if (at[0] === null) at[0] = 0;
  if (at[at.length - 1] === null) at[at.length - 1] = 100;
  let i = 0;
  while (i < at.length) {
    if (at[i] !== null) {
      i++;
      continue;
    }
    const start = i - 1;
    let end = i;
    while (at[end] === null) end++;
    const from = at[start] as number;
    const to = at[end] as number;
    for (let k = start + 1; k < end; k++) at[k] = from + ((to - from) * (k - start)) / (end - start);
    i = end;
  }
  return raw.map((s, k) => ({ colour: s.colour, at: round2(at[k] as number) }));
}

/** The gradient header's words, or null when one of them is not a gradient's. */
function readHeader(type: GradientType, header: string, into: Gradient): boolean {
  const w = words(header);
  let i = 0;
  while (i < w.length) {
    const word = w[i].toLowerCase();
    if (word === "in") {
      const space = w[i + 1]?.toLowerCase();
      if (!space) return false;
      if (RECTANGULAR.has(space)) {
        into.space = space;
        i += 2;
      } else if (POLAR.has(space)) {
        const method = w[i + 2]?.toLowerCase();
        if (method && HUE_METHODS.has(method) && w[i + 3]?.toLowerCase() === "hue") {
          into.space = `${space} ${method} hue`;
          i += 4;
        } else {
          into.space = space;
          i += 2;
        }
      } else return false;
    } else if (word === "at" && type !== "linear") {
      const taken: string[] = [];
      i++;
      while (i < w.length && taken.length < 4) {
        const p = w[i];
        const lower = p.toLowerCase();
        if (POSITION_WORDS.has(lower) || LENGTH.test(p) || /^(calc|var)\(/i.test(p)) taken.push(p);
        else break;
        i++;
      }
      if (taken.length === 0) return false;
      into.position = taken.join(" ");
    } else if (word === "from" && type === "conic") {
      const angle = w[i + 1] ? angleDegrees(w[i + 1]) : null;
      if (angle === null) return false;
      into.angle = angle;
      i += 2;
    } else if (word === "to" && type === "linear") {
      const first = w[i + 1]?.toLowerCase();
      const second = w[i + 2]?.toLowerCase();
      const pair = [first, second].filter((s) => s !== undefined && s in { top: 1, right: 1, bottom: 1, left: 1 });
      if (!first || !pair.includes(first)) return false;
      const sides = pair.length === 2 ? pair : [first];
      const vertical = sides.find((s) => s === "top" || s === "bottom");
      const horizontal = sides.find((s) => s === "left" || s === "right");
      if (sides.length === 2 && (!vertical || !horizontal)) return false;
      const key = [vertical, horizontal].filter(Boolean).join(" ");
      into.angle = SIDES[key];
      into.direction = { css: ["to", ...w.slice(i + 1, i + 1 + sides.length)].join(" "), angle: into.angle };
      i += 1 + sides.length;
    } else if (type === "linear" && angleDegrees(w[i]) !== null) {
      into.angle = angleDegrees(w[i]) as number;
      i++;
    } else if (type === "radial" && (SHAPE_WORDS.has(word) || LENGTH.test(w[i]))) {
      const shape: string[] = [];
      while (i < w.length && (SHAPE_WORDS.has(w[i].toLowerCase()) || LENGTH.test(w[i]))) shape.push(w[i++]);
      into.shape = shape.join(" ");
    } else return false;
  }
  return true;
}

/** A linear, radial or conic gradient; null for any other CSS, a repeating one or one it cannot read. */
export function parseGradient(css: string): Gradient | null {
  const m = /^(linear|radial|conic)-gradient\(([\s\S]*)\)$/i.exec(css.trim());
  if (!m) return null;
  const type = m[1].toLowerCase() as GradientType;
  const args = splitTopLevel(m[2], ",");
  if (args.length === 0) return null;
  const gradient: Gradient = { type, angle: type === "linear" ? 180 : 0, stops: [], source: css.trim() };
  let first = 0;
  if (!readStop(args[0])) {
    if (!readHeader(type, args[0], gradient)) return null;
    first = 1;
  }
  const raw: RawStop[] = [];
  for (const arg of args.slice(first)) {
    const stop = readStop(arg);
    if (!stop) return null;
    raw.push(stop);
  }
  if (raw.length < 2) return null;
  gradient.stops = placeStops(raw);
  return gradient;
}

/** True when the gradient CSS begins with a stop, without a header. */
export function headerless(css: string): boolean {
  const m = /^(?:linear|radial|conic)-gradient\(([\s\S]*)\)$/i.exec(css.trim());
  return m !== null && readStop(splitTopLevel(m[1], ",")[0] ?? "") !== null;
}

function sameGradient(a: Gradient, b: Gradient): boolean {
  const strip = ({ source: _s, ...rest }: Gradient) => rest;
  return JSON.stringify(strip(a)) === JSON.stringify(strip(b));
}

/** The CSS of a gradient: its source when that still reads as the same gradient. */
export function printGradient(g: Gradient): string {
  if (g.source) {
    const again = parseGradient(g.source);
    if (again && sameGradient(again, g)) return g.source;
  }
  const header: string[] = [];
  if (g.type === "linear") header.push(g.direction && g.direction.angle === g.angle ? g.direction.css : `${g.angle}deg`);
  if (g.type === "conic") header.push(`from ${g.angle}deg`);
  if (g.type === "radial" && g.shape) header.push(g.shape);
  if (g.type !== "linear" && g.position) header.push(`at ${g.position}`);
  if (g.space) header.push(`in ${g.space}`);
  const stops = [...g.stops].sort((a, b) => a.at - b.at).map((s) => `${s.colour} ${s.at}%`);
  return `${g.type}-gradient(${[header.join(" "), ...stops].filter((p) => p !== "").join(", ")})`;
}

// SVG as vector nodes of the render scene: the tree walked with its presentation state, every
// drawable element as a path in the target box with its paints, and the paths placed in a clipping
// frame, plain fills merged into one vector and clipped paths inside their own masked frames.

import { DOMParser, type Element } from "@xmldom/xmldom";
import svgpath from "svgpath";
import { addNode, type Colour, type Effect, type Paint, type SceneGraph, type SceneNode, type Stroke, type VectorNetwork } from "../../render/scene";
import { regionBlob } from "../../render/geometry/blob";
import { booleanPaths } from "../../session/geometry/boolean";
import { cssColour, linearPaintTransform } from "../gradients";
import { pathToNetwork } from "../pen/path";
import { upperSnake } from "../pen/values";
import { neutralise } from "./parse";
import { lengthPx } from "./units";

/** A 2D affine matrix [a, b, c, d, e, f]: x' = a·x + c·y + e, y' = b·x + d·y + f. */
type Matrix = [number, number, number, number, number, number];

const IDENTITY: Matrix = [1, 0, 0, 1, 0, 0];

const multiply = (m: Matrix, n: Matrix): Matrix => [
  m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1],
  m[0] * n[2] + m[2] * n[3], m[1] * n[2] + m[3] * n[3],
  m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5],
];
const apply = (m: Matrix, x: number, y: number) => ({ x: m[0] * x + m[2] * y + m[4], y: m[1] * x + m[3] * y + m[5] });
const scalesOf = (m: Matrix) => ({ x: Math.hypot(m[0], m[1]), y: Math.hypot(m[2], m[3]) });

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

interface Stop {
  color: Colour;
  position: number;
}

/** A paint with its geometry already in the target space, made into a scene paint once the vector's box is known. */
export type PaintSpec =
  | { kind: "solid"; colour: Colour; opacity: number }
  | { kind: "linear"; start: { x: number; y: number }; end: { x: number; y: number }; stops: Stop[]; opacity: number }
  | { kind: "radial"; centre: { x: number; y: number }; rx: number; ry: number; stops: Stop[]; opacity: number };

export interface StrokeSpec {
  colour: Colour;
  opacity: number;
  weight: number;
  cap: "NONE" | "ROUND" | "SQUARE";
  join: "MITER" | "ROUND" | "BEVEL";
  dash: number[];
}

/** One drawable element in the target box. */
export interface VectorPath {
  d: string;
  windingRule: "NONZERO" | "EVENODD";
  fill: PaintSpec | null;
  stroke: StrokeSpec | null;
  blur: number;
  blendMode: string | null;
  /** The clip paths around it, outermost first, each a list of path texts in the target box. */
  clips: string[][];
  bounds: Box;
}

export interface SvgVectors {
  paths: VectorPath[];
  bounds: Box;
}

export interface SvgVectorOptions {
  /** What "currentColor" means; black by default. */
  defaultColor?: string;
  /** Scale uniformly by the root's preserveAspectRatio instead of per axis. */
  preserveAspectRatio?: boolean;
  /** Where a transform that cannot be read is reported. */
  warn?: (message: string, value: string) => void;
}

interface State {
  fill: string;
  stroke: string;
  strokeWidth: string;
  cap: string;
  join: string;
  fillRule: string;
  fillOpacity: number;
  strokeOpacity: number;
  dash: string;
  blend: string;
  opacity: number;
  hidden: boolean;
  visibility: string;
}

const INITIAL: State = {
  fill: "currentColor", stroke: "none", strokeWidth: "1", cap: "butt", join: "miter", fillRule: "nonzero",
  fillOpacity: 1, strokeOpacity: 1, dash: "none", blend: "normal", opacity: 1, hidden: false, visibility: "visible",
};

const NEVER_WALKED = new Set(["style", "title", "desc", "metadata", "linearGradient", "radialGradient", "pattern", "filter", "marker", "script", "foreignObject"]);
const ONLY_REFERENCED = new Set(["defs", "clipPath", "mask", "symbol"]);
const DRAWABLE = new Set(["path", "circle", "ellipse", "rect", "line", "polygon", "polyline"]);

interface Rule {
  tag: string | null;
  id: string | null;
  classes: string[];
  specificity: number;
  order: number;
  declarations: Array<[string, string]>;
}

/** Simple compound selectors of tag, classes and id; only the last compound of a selector is matched. */
function readRules(sheets: string[]): Rule[] {
  const rules: Rule[] = [];
  let order = 0;
  for (const sheet of sheets) {
    const text = sheet.replace(/\/\*[\s\S]*?\*\//g, "");
    for (const m of text.matchAll(/([^{}@]+)\{([^{}]*)\}/g)) {
      const declarations = declarationsOf(m[2]);
      for (const selector of m[1].split(",")) {
        const last = selector.trim().split(/[\s>+~]+/).pop() ?? "";
        const compound = /^([a-zA-Z][\w-]*|\*)?((?:[.#][\w-]+)*)$/.exec(last);
        if (!compound || last === "") continue;
        const parts = compound[2].match(/[.#][\w-]+/g) ?? [];
        const id = parts.find((p) => p.startsWith("#"))?.slice(1) ?? null;
        const classes = parts.filter((p) => p.startsWith(".")).map((p) => p.slice(1));
        const tag = compound[1] && compound[1] !== "*" ? compound[1] : null;
        rules.push({ tag, id, classes, specificity: (id ? 100 : 0) + classes.length * 10 + (tag ? 1 : 0), order: order++, declarations });
      }
    }
  }
  return rules.sort((a, b) => a.specificity - b.specificity || a.order - b.order);
}

function declarationsOf(text: string): Array<[string, string]> {
  const out: Array<[string, string]> = [];
  for (const part of text.split(";")) {
    const at = part.indexOf(":");
    if (at <= 0) continue;
    out.push([part.slice(0, at).trim().toLowerCase(), part.slice(at + 1).replace(/!important/i, "").trim()]);
  }
  return out;
}

/** The element's own values: attributes, then matching rules, then its style attribute. */
function ownValues(el: Element, rules: Rule[]): Map<string, string> {
  const values = new Map<string, string>();
  for (let i = 0; i < el.attributes.length; i++) {
    const a = el.attributes.item(i)!;
    values.set(a.name.toLowerCase(), a.value);
  }
  const classes = (el.getAttribute("class") ?? "").split(/\s+/).filter(Boolean);
  const id = el.getAttribute("id");
  for (const r of rules) {
    if (r.tag && r.tag !== el.localName) continue;
    if (r.id && r.id !== id) continue;
    if (!r.classes.every((c) => classes.includes(c))) continue;
    for (const [k, v] of r.declarations) values.set(k, v);
  }
  for (const [k, v] of declarationsOf(el.getAttribute("style") ?? "")) values.set(k, v);
  return values;
}

function number(v: string | undefined, fallback: number): number {
  if (v === undefined) return fallback;
  const t = v.trim();
  const n = t.endsWith("%") ? parseFloat(t) / 100 : parseFloat(t);
  return Number.isFinite(n) ? n : fallback;
}

function stateOf(parent: State, values: Map<string, string>): State {
  const s = { ...parent };
  const take = (key: string, set: (v: string) => void) => {
    const v = values.get(key);
    if (v !== undefined && v.trim() !== "inherit") set(v.trim());
  };
  take("fill", (v) => (s.fill = v));
  take("stroke", (v) => (s.stroke = v));
  take("stroke-width", (v) => (s.strokeWidth = v));
  take("stroke-linecap", (v) => (s.cap = v));
  take("stroke-linejoin", (v) => (s.join = v));
  take("fill-rule", (v) => (s.fillRule = v));
  take("fill-opacity", (v) => (s.fillOpacity = Math.max(0, Math.min(1, number(v, 1)))));
  take("stroke-opacity", (v) => (s.strokeOpacity = Math.max(0, Math.min(1, number(v, 1)))));
  take("stroke-dasharray", (v) => (s.dash = v));
  take("mix-blend-mode", (v) => (s.blend = v));
  take("visibility", (v) => (s.visibility = v));
  const opacity = values.get("opacity");
  if (opacity !== undefined && opacity.trim() !== "inherit") s.opacity = parent.opacity * Math.max(0, Math.min(1, number(opacity, 1)));
  if (values.get("display")?.trim() === "none") s.hidden = true;
  return s;
}

/** The transform list of an attribute as one matrix; null when a part cannot be read. */
export function parseTransform(text: string | null | undefined): Matrix | null {
  if (!text || !text.trim()) return IDENTITY;
  let m: Matrix = IDENTITY;
  const re = /\s*(matrix|translate|scale|rotate|skewX|skewY)\s*\(([^)]*)\)\s*,?/giy;
  let at = 0;
  for (let part = re.exec(text); part; part = re.exec(text)) {
    at = re.lastIndex;
    const args = part[2].split(/[\s,]+/).filter(Boolean).map(Number);
    if (args.some((n) => !Number.isFinite(n))) return null;
    const kind = part[1];
    let t: Matrix;
    if (kind === "matrix" && args.length === 6) t = args as Matrix;
    else if (kind === "translate" && args.length >= 1 && args.length <= 2) t = [1, 0, 0, 1, args[0], args[1] ?? 0];
    else if (kind === "scale" && args.length >= 1 && args.length <= 2) t = [args[0], 0, 0, args[1] ?? args[0], 0, 0];
    else if (kind === "rotate" && (args.length === 1 || args.length === 3)) {
      const r = (args[0] * Math.PI) / 180;
      const [cos, sin] = [Math.cos(r), Math.sin(r)];
      const [cx, cy] = [args[1] ?? 0, args[2] ?? 0];
      t = multiply(multiply([1, 0, 0, 1, cx, cy], [cos, sin, -sin, cos, 0, 0]), [1, 0, 0, 1, -cx, -cy]);
    } else if (kind === "skewX" && args.length === 1) t = [1, 0, Math.tan((args[0] * Math.PI) / 180), 1, 0, 0];
    else if (kind === "skewY" && args.length === 1) t = [1, Math.tan((args[0] * Math.PI) / 180), 0, 1, 0, 0];
    else return null;
    m = multiply(m, t);
  }
  return text.slice(at).trim() === "" ? m : null;
}

/** The viewBox mapping of a viewport of w × h by preserveAspectRatio. */
function viewportMatrix(viewBox: number[] | null, w: number, h: number, aspect: string | null): Matrix {
  if (!viewBox || viewBox[2] <= 0 || viewBox[3] <= 0) return IDENTITY;
  const [vx, vy, vw, vh] = viewBox;
  let sx = w / vw;
  let sy = h / vh;
  const [align = "xMidYMid", mode = "meet"] = (aspect ?? "").trim().split(/\s+/).filter(Boolean);
  if (align !== "none") {
    const s = mode === "slice" ? Math.max(sx, sy) : Math.min(sx, sy);
    sx = s;
    sy = s;
  }
  const spareX = w - vw * sx;
  const spareY = h - vh * sy;
  const fx = align.includes("xMid") ? 0.5 : align.includes("xMax") ? 1 : 0;
  const fy = align.includes("YMid") ? 0.5 : align.includes("YMax") ? 1 : 0;
  return [sx, 0, 0, sy, (align === "none" ? 0 : spareX * fx) - vx * sx, (align === "none" ? 0 : spareY * fy) - vy * sy];
}

function viewBoxOf(el: Element): number[] | null {
  const parts = (el.getAttribute("viewBox") ?? "").trim().split(/[\s,]+/).map(Number);
  return parts.length === 4 && parts.every(Number.isFinite) ? parts : null;
}

const len = (el: Element, name: string, fallback = 0) => lengthPx(el.getAttribute(name), true) ?? fallback;

/** The path text of a drawable element in its own space; null when it has no geometry. */
function geometryOf(el: Element): string | null {
  switch (el.localName) {
    case "path": {
      const d = el.getAttribute("d")?.trim();
      return d ? d : null;
    }
    case "circle":
    case "ellipse": {
      const cx = len(el, "cx");
      const cy = len(el, "cy");
      const rx = el.localName === "circle" ? len(el, "r") : lengthPx(el.getAttribute("rx"), true) ?? len(el, "ry");
      const ry = el.localName === "circle" ? len(el, "r") : lengthPx(el.getAttribute("ry"), true) ?? rx;
      if (!(rx > 0) || !(ry > 0)) return null;
      return `M${cx - rx} ${cy}A${rx} ${ry} 0 1 0 ${cx + rx} ${cy}A${rx} ${ry} 0 1 0 ${cx - rx} ${cy}Z`;
    }
    case "rect": {
      const x = len(el, "x");
      const y = len(el, "y");
      const w = len(el, "width");
      const h = len(el, "height");
      if (!(w > 0) || !(h > 0)) return null;
      let rx = lengthPx(el.getAttribute("rx"), true);
      let ry = lengthPx(el.getAttribute("ry"), true);
      if (rx === null) rx = ry ?? 0;
      if (ry === null) ry = rx;
      rx = Math.max(0, Math.min(rx, w / 2));
      ry = Math.max(0, Math.min(ry, h / 2));
      if (rx === 0 || ry === 0) return `M${x} ${y}H${x + w}V${y + h}H${x}Z`;
      return `M${x + rx} ${y}H${x + w - rx}A${rx} ${ry} 0 0 1 ${x + w} ${y + ry}V${y + h - ry}A${rx} ${ry} 0 0 1 ${x + w - rx} ${y + h}H${x + rx}A${rx} ${ry} 0 0 1 ${x} ${y + h - ry}V${y + ry}A${rx} ${ry} 0 0 1 ${x + rx} ${y}Z`;
    }
    case "line":
      return `M${len(el, "x1")} ${len(el, "y1")}L${len(el, "x2")} ${len(el, "y2")}`;
    case "polygon":
    case "polyline": {
      const n = (el.getAttribute("points") ?? "").trim().split(/[\s,]+/).filter(Boolean).map(Number);
      if (n.some((v) => !Number.isFinite(v))) return null;
      const points = [];
      for (let i = 0; i + 1 < n.length; i += 2) points.push(`${n[i]} ${n[i + 1]}`);
      if (points.length < 2) return null;
      return `M${points.join("L")}${el.localName === "polygon" ? "Z" : ""}`;
    }
    default:
      return null;
  }
}

/** The path text with a matrix applied, absolute, arcs as curves. */
function transformed(d: string, m: Matrix): string {
  return svgpath(d).abs().unarc().matrix(m).round(4).toString();
}

/** Bounds of a path text from its end and control points. */
export function pathBounds(d: string): Box | null {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const see = (x: number, y: number) => {
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    minX = Math.min(minX, x);
    minY = Math.min(minY, y);
    maxX = Math.max(maxX, x);
    maxY = Math.max(maxY, y);
  };
  let cx = 0;
  let cy = 0;
  svgpath(d).abs().unarc().iterate((seg) => {
    const [c, ...n] = seg as [string, ...number[]];
    if (c === "H") cx = n[0];
    else if (c === "V") cy = n[0];
    else if (c !== "Z") {
      for (let i = 0; i + 1 < n.length; i += 2) see(n[i], n[i + 1]);
      cx = n[n.length - 2];
      cy = n[n.length - 1];
    }
    see(cx, cy);
  });
  return Number.isFinite(minX) ? { x: minX, y: minY, width: maxX - minX, height: maxY - minY } : null;
}

function colourOf(value: string, defaultColour: Colour): Colour | null {
  const v = value.trim();
  if (v === "none" || v === "") return null;
  if (v.toLowerCase() === "currentcolor") return defaultColour;
  return cssColour(v);
}

interface Walk {
  rules: Rule[];
  ids: Map<string, Element>;
  defaultColour: Colour;
  paths: VectorPath[];
  /** The content space into the target box, applied to everything drawn. */
  root: Matrix;
  stack: Set<Element>;
  drawn: number;
  warn: (message: string, value: string) => void;
}

const MAX_DRAWN = 100_000;

function referenced(w: Walk, value: string | undefined): Element | null {
  const m = /url\(\s*['"]?#([^'")\s]+)['"]?\s*\)/.exec(value ?? "");
  return m ? (w.ids.get(m[1]) ?? null) : null;
}

/** A gradient's attributes and stops, following its href chain (each attribute from the nearest that has it). */
function gradientChain(w: Walk, el: Element): { attr: (name: string) => string | null; stops: Element[] } {
  const chain: Element[] = [];
  for (let at: Element | null = el; at && !chain.includes(at) && chain.length < 16; ) {
    chain.push(at);
    const href: string | null = at.getAttribute("href") ?? at.getAttribute("xlink:href");
    at = href?.startsWith("#") ? (w.ids.get(href.slice(1)) ?? null) : null;
  }
  const attr = (name: string) => chain.find((g) => g.hasAttribute(name))?.getAttribute(name) ?? null;
  const holder = chain.find((g) => childElements(g).some((c) => c.localName === "stop"));
  return { attr, stops: holder ? childElements(holder).filter((c) => c.localName === "stop") : [] };
}

function stopsOf(w: Walk, stops: Element[]): Stop[] {
  let last = 0;
  return stops.map((s) => {
    const values = ownValues(s, w.rules);
    const position = Math.max(last, Math.max(0, Math.min(1, number(values.get("offset"), 0))));
    last = position;
    const colour = colourOf(values.get("stop-color") ?? "black", w.defaultColour) ?? { r: 0, g: 0, b: 0, a: 0 };
    const opacity = Math.max(0, Math.min(1, number(values.get("stop-opacity"), 1)));
    return { color: { ...colour, a: colour.a * opacity }, position };
  });
}

/** A gradient paint with its geometry mapped through the element's matrix (and its box for bounding-box units). */
function gradientSpec(w: Walk, el: Element, local: Box, m: Matrix, opacity: number): PaintSpec | null {
  const { attr, stops: stopEls } = gradientChain(w, el);
  const stops = stopsOf(w, stopEls);
  if (stops.length === 0) return null;
  if (stops.length === 1) return { kind: "solid", colour: { ...stops[0].color, a: 1 }, opacity: stops[0].color.a * opacity };
  const box = (attr("gradientUnits") ?? "objectBoundingBox") !== "userSpaceOnUse";
  const own = parseTransform(attr("gradientTransform")) ?? IDENTITY;
  const unit: Matrix = box ? [local.width, 0, 0, local.height, local.x, local.y] : IDENTITY;
  const full = multiply(m, multiply(unit, own));
  const coord = (name: string, fallback: number) => {
    const v = attr(name);
    if (v === null) return fallback;
    return box || v.trim().endsWith("%") ? number(v, fallback) : (lengthPx(v, true) ?? fallback);
  };
  if (el.localName === "linearGradient") {
    const start = apply(full, coord("x1", 0), coord("y1", 0));
    const end = apply(full, coord("x2", box ? 1 : 0), coord("y2", 0));
    return { kind: "linear", start, end, stops, opacity };
  }
  const cx = coord("cx", box ? 0.5 : 0);
  const cy = coord("cy", box ? 0.5 : 0);
  const r = coord("r", box ? 0.5 : 0);
  const scale = scalesOf(full);
  return { kind: "radial", centre: apply(full, cx, cy), rx: r * scale.x, ry: r * scale.y, stops, opacity };
}

function paintSpec(w: Walk, value: string, opacity: number, local: Box, m: Matrix): PaintSpec | null {
  const target = referenced(w, value);
  if (target && (target.localName === "linearGradient" || target.localName === "radialGradient")) return gradientSpec(w, target, local, m, opacity);
  if (/^url\(/i.test(value.trim())) {
    // A fallback colour after the reference is used when the reference names nothing drawable.
    const fallback = value.replace(/^url\([^)]*\)\s*/i, "");
    return fallback ? paintSpec(w, fallback, opacity, local, m) : null;
  }
  const colour = colourOf(value, w.defaultColour);
  return colour ? { kind: "solid", colour: { ...colour, a: 1 }, opacity: colour.a * opacity } : null;
}

function blurOf(w: Walk, value: string | undefined): number {
  const filter = referenced(w, value);
  if (!filter || filter.localName !== "filter") return 0;
  let most = 0;
  const visit = (el: Element) => {
    for (const c of childElements(el)) {
      if (c.localName === "feGaussianBlur") {
        const devs = (c.getAttribute("stdDeviation") ?? "0").trim().split(/[\s,]+/).map(Number).filter(Number.isFinite);
        most = Math.max(most, ...devs);
      }
      visit(c);
    }
  };
  visit(filter);
  return most;
}

function childElements(el: Element): Element[] {
  const out: Element[] = [];
  for (let c = el.firstChild; c; c = c.nextSibling) if (c.nodeType === 1) out.push(c as unknown as Element);
  return out;
}

/** The clip path (or mask) an element names, as path texts in the target box; `m` maps the element's space into that box. */
function clipPaths(w: Walk, el: Element, values: Map<string, string>, local: Box, m: Matrix): string[][] {
  const out: string[][] = [];
  for (const key of ["clip-path", "mask"]) {
    const ref = referenced(w, values.get(key));
    if (!ref || (ref.localName !== "clipPath" && ref.localName !== "mask") || w.stack.has(ref)) continue;
    const units = ref.getAttribute(ref.localName === "clipPath" ? "clipPathUnits" : "maskContentUnits") ?? "userSpaceOnUse";
    const base = units === "objectBoundingBox" ? multiply(m, [local.width, 0, 0, local.height, local.x, local.y]) : m;
    const own = parseTransform(ref.getAttribute("transform")) ?? IDENTITY;
    const texts: string[] = [];
    const luminance = ref.localName === "mask";
    // A luminance mask is painted in order: a light shape lets the content through, a dark one
    // painted over it takes that part away again.
    let lit: string | null = null;
    let cut = false;
    const collect = (node: Element, at: Matrix) => {
      for (const c of childElements(node)) {
        const cv = ownValues(c, w.rules);
        if (cv.get("display")?.trim() === "none") continue;
        const cm = multiply(at, parseTransform(c.getAttribute("transform")) ?? IDENTITY);
        if (c.localName === "g") collect(c, cm);
        else if (DRAWABLE.has(c.localName ?? "")) {
          const d = geometryOf(c);
          if (!d) continue;
          const shape = transformed(d, cm);
          if (!luminance) {
            texts.push(shape);
            continue;
          }
          const colour = colourOf(cv.get("fill") ?? "black", w.defaultColour);
          if (!colour) continue;
          const rule = cv.get("fill-rule")?.trim() === "evenodd" ? "evenodd" : "nonzero";
          const light = 0.2126 * colour.r + 0.7152 * colour.g + 0.0722 * colour.b >= 0.5;
          if (light) {
            texts.push(shape);
            lit = lit === null ? booleanPaths("union", [{ d: shape, fillRule: rule }]) : booleanPaths("union", [{ d: lit, fillRule: "nonzero" }, { d: shape, fillRule: rule }]);
          } else if (lit !== null && lit !== "") {
            lit = booleanPaths("subtract", [{ d: lit, fillRule: "nonzero" }, { d: shape, fillRule: rule }]);
            cut = true;
          }
        }
      }
    };
    w.stack.add(ref);
    collect(ref, multiply(base, own));
    w.stack.delete(ref);
    out.push(cut ? (lit ? [lit] : []) : texts);
  }
  return out;
}

function dashOf(value: string, scale: number): number[] {
  if (value === "none") return [];
  const parts = value.split(/[\s,]+/).filter(Boolean).map((v) => lengthPx(v, true) ?? NaN);
  if (parts.length === 0 || parts.some((n) => !Number.isFinite(n) || n < 0) || parts.every((n) => n === 0)) return [];
  const list = parts.length % 2 === 1 ? [...parts, ...parts] : parts;
  return list.map((n) => n * scale);
}

const CAPS: Record<string, StrokeSpec["cap"]> = { butt: "NONE", round: "ROUND", square: "SQUARE" };
const JOINS: Record<string, StrokeSpec["join"]> = { miter: "MITER", "miter-clip": "MITER", arcs: "MITER", round: "ROUND", bevel: "BEVEL" };

function draw(w: Walk, el: Element, state: State, values: Map<string, string>, m: Matrix, clips: string[][]): void {
  if (state.hidden || state.visibility === "hidden" || state.visibility === "collapse") return;
  const d = geometryOf(el);
  if (!d) return;
  if (++w.drawn > MAX_DRAWN) return;
  const local = pathBounds(d) ?? { x: 0, y: 0, width: 0, height: 0 };
  const full = multiply(w.root, m);
  const fill = paintSpec(w, state.fill, state.fillOpacity * state.opacity, local, full);
  const strokeWidth = lengthPx(state.strokeWidth, true) ?? 1;
  const scale = Math.min(scalesOf(full).x, scalesOf(full).y);
  const strokePaint = strokeWidth > 0 ? paintSpec(w, state.stroke, state.strokeOpacity * state.opacity, local, full) : null;
  const stroke: StrokeSpec | null = strokePaint
    ? {
        colour: strokePaint.kind === "solid" ? strokePaint.colour : (strokePaint.stops[0]?.color ?? { r: 0, g: 0, b: 0, a: 1 }),
        opacity: strokePaint.opacity,
        weight: strokeWidth * scale,
        cap: CAPS[state.cap] ?? "NONE",
        join: JOINS[state.join] ?? "MITER",
        dash: dashOf(state.dash, scale),
      }
    : null;
  if (!fill && !stroke) return;
  const text = transformed(d, full);
  const bounds = pathBounds(text);
  if (!bounds) return;
  const blur = blurOf(w, values.get("filter"));
  w.paths.push({
    d: text,
    windingRule: state.fillRule === "evenodd" ? "EVENODD" : "NONZERO",
    fill,
    stroke,
    blur: blur * scale,
    blendMode: state.blend !== "normal" ? upperSnake(state.blend) : null,
    clips: [...clips, ...clipPaths(w, el, values, local, full)],
    bounds,
  });
}

function walk(w: Walk, el: Element, parent: State, m: Matrix, clips: string[][], placed = false): void {
  const tag = el.localName ?? "";
  if (NEVER_WALKED.has(tag)) return;
  const values = ownValues(el, w.rules);
  const state = stateOf(parent, values);
  if (state.hidden) return;
  const own = parseTransform(el.getAttribute("transform"));
  if (own === null) w.warn("Ignoring unsupported SVG transform:", el.getAttribute("transform") ?? "");
  let at = multiply(m, own ?? IDENTITY);
  if (DRAWABLE.has(tag)) return draw(w, el, state, values, at, clips);
  if (tag === "use") {
    const href = el.getAttribute("href") ?? el.getAttribute("xlink:href") ?? "";
    const target = href.startsWith("#") ? w.ids.get(href.slice(1)) : undefined;
    if (!target || w.stack.has(target)) return;
    at = multiply(at, [1, 0, 0, 1, len(el, "x"), len(el, "y")]);
    w.stack.add(target);
    if (target.localName === "symbol" || target.localName === "svg") {
      const vb = viewBoxOf(target);
      const width = lengthPx(el.getAttribute("width") ?? target.getAttribute("width"), true) ?? vb?.[2] ?? 0;
      const height = lengthPx(el.getAttribute("height") ?? target.getAttribute("height"), true) ?? vb?.[3] ?? 0;
      const inner = multiply(at, viewportMatrix(vb, width, height, target.getAttribute("preserveAspectRatio")));
      const tState = stateOf(state, ownValues(target, w.rules));
      for (const c of childElements(target)) walk(w, c, tState, inner, clips);
    } else walk(w, target, state, at, clips, true);
    w.stack.delete(target);
    return;
  }
  if (ONLY_REFERENCED.has(tag) && !placed) return;
  if (tag === "svg" && !placed) {
    const vb = viewBoxOf(el);
    const width = lengthPx(el.getAttribute("width"), true) ?? vb?.[2] ?? 0;
    const height = lengthPx(el.getAttribute("height"), true) ?? vb?.[3] ?? 0;
    at = multiply(multiply(at, [1, 0, 0, 1, len(el, "x"), len(el, "y")]), viewportMatrix(vb, width, height, el.getAttribute("preserveAspectRatio")));
  }
  const local = { x: 0, y: 0, width: 0, height: 0 };
  const around = values.has("clip-path") || values.has("mask") ? [...clips, ...clipPaths(w, el, values, local, multiply(w.root, at))] : clips;
  for (const c of childElements(el)) walk(w, c, state, at, around);
}

/** The SVG text as an element tree: named entities numeric, parse errors fatal, a fragment wrapped in an svg. */
function parseStrict(text: string): Element | null {
  const parse = (t: string): Element | null => {
    let failed = false;
    const parser = new DOMParser({ onError: (level) => void (level !== "warning" && (failed = true)) });
    try {
      const doc = parser.parseFromString(neutralise(t), "image/svg+xml");
      const root = doc.documentElement as unknown as Element | null;
      return failed || !root ? null : root;
    } catch {
      return null;
    }
  };
  const root = parse(text);
  if (root?.localName === "svg") return root;
  const wrapped = parse(`<svg xmlns="http://www.w3.org/2000/svg">${text.replace(/^\s*<\?xml[\s\S]*?\?>/, "")}</svg>`);
  return wrapped?.localName === "svg" ? wrapped : null;
}

/** Every path of the SVG mapped into a box of the given size; null when nothing draws or the content box is empty. */
export function svgToVectors(text: string, size: { width: number; height: number }, options: SvgVectorOptions = {}): SvgVectors | null {
  const root = parseStrict(text);
  if (!root || !(size.width > 0) || !(size.height > 0)) return null;
  const ids = new Map<string, Element>();
  const sheets: string[] = [];
  const index = (el: Element) => {
    const id = el.getAttribute("id");
    if (id && !ids.has(id)) ids.set(id, el);
    if (el.localName === "style") sheets.push(el.textContent ?? "");
    for (const c of childElements(el)) index(c);
  };
  index(root);
  const defaultColour = cssColour(options.defaultColor ?? "#000000") ?? { r: 0, g: 0, b: 0, a: 1 };
  const w: Walk = { rules: readRules(sheets), ids, defaultColour, paths: [], root: IDENTITY, stack: new Set(), drawn: 0, warn: options.warn ?? ((m, v) => console.warn(m, v)) };
  // The content space: the view box, else the root's width and height, else the drawn paths' own bounds.
  const vb = viewBoxOf(root);
  let space: Box | null = vb ? { x: vb[0], y: vb[1], width: vb[2], height: vb[3] } : null;
  if (!space) {
    const width = lengthPx(root.getAttribute("width"), true);
    const height = lengthPx(root.getAttribute("height"), true);
    if (width && height && width > 0 && height > 0) space = { x: 0, y: 0, width, height };
  }
  const rootState = stateOf(INITIAL, ownValues(root, w.rules));
  const drawAll = () => {
    w.paths = [];
    w.drawn = 0;
    for (const c of childElements(root)) walk(w, c, rootState, parseTransform(root.getAttribute("transform")) ?? IDENTITY, []);
  };
  if (!space) {
    drawAll();
    const all = union(w.paths.map((p) => p.bounds));
    if (!all) return null;
    space = all;
  }
  if (!(space.width > 0) || !(space.height > 0)) return null;
  let sx = size.width / space.width;
  let sy = size.height / space.height;
  let ox = 0;
  let oy = 0;
  if (options.preserveAspectRatio) {
    const m = viewportMatrix([space.x, space.y, space.width, space.height], size.width, size.height, root.getAttribute("preserveAspectRatio"));
    [sx, sy, ox, oy] = [m[0], m[3], m[4] + space.x * m[0], m[5] + space.y * m[3]];
  }
  w.root = [sx, 0, 0, sy, ox - space.x * sx, oy - space.y * sy];
  drawAll();
  const bounds = union(w.paths.map((p) => p.bounds));
  if (!bounds || w.paths.length === 0) return null;
  return { paths: w.paths, bounds };
}

function union(boxes: Box[]): Box | null {
  if (boxes.length === 0) return null;
  const x = Math.min(...boxes.map((b) => b.x));
  const y = Math.min(...boxes.map((b) => b.y));
  const right = Math.max(...boxes.map((b) => b.x + b.width));
  const bottom = Math.max(...boxes.map((b) => b.y + b.height));
  return { x, y, width: right - x, height: bottom - y };
}

/** A paint for a vector whose box is `box` (in the target space). */
export function scenePaint(spec: PaintSpec, box: Box): Paint {
  const black = { r: 0, g: 0, b: 0, a: 1 };
  if (spec.kind === "solid") return { type: "SOLID", color: spec.colour, opacity: spec.opacity, visible: true };
  const w = box.width || 1;
  const h = box.height || 1;
  if (spec.kind === "linear") {
    const start = { x: (spec.start.x - box.x) / w, y: (spec.start.y - box.y) / h };
    const end = { x: (spec.end.x - box.x) / w, y: (spec.end.y - box.y) / h };
    return { type: "GRADIENT_LINEAR", color: black, opacity: spec.opacity, visible: true, gradientStops: spec.stops, gradientTransform: linearPaintTransform(start, end, w, h) };
  }
  const rx = Math.max(spec.rx, 1e-6);
  const ry = Math.max(spec.ry, 1e-6);
  return {
    type: "GRADIENT_RADIAL", color: black, opacity: spec.opacity, visible: true, gradientStops: spec.stops,
    gradientTransform: { m00: (2 * rx) / w, m01: 0, m02: (spec.centre.x - rx - box.x) / w, m10: 0, m11: (2 * ry) / h, m12: (spec.centre.y - ry - box.y) / h },
  };
}

function networkAt(d: string, rule: VectorPath["windingRule"], closeAll: boolean, dx: number, dy: number): VectorNetwork {
  return pathToNetwork(svgpath(d).translate(-dx, -dy).round(4).toString(), rule, { closeAll });
}

function strokeOf(s: StrokeSpec): Stroke {
  return { color: s.colour, weight: s.weight, opacity: s.opacity, visible: true, align: "CENTER", cap: s.cap, join: s.join, ...(s.dash.length ? { dashPattern: s.dash } : {}) };
}

const onlyFills = (p: VectorPath) => p.fill !== null && p.stroke === null && p.blur === 0 && p.blendMode === null;
const clipKey = (p: VectorPath) => JSON.stringify(p.clips);

function vectorNode(scene: SceneGraph, parentId: string, name: string, group: VectorPath[], offset: { x: number; y: number }): SceneNode {
  const box = union(group.map((p) => p.bounds))!;
  const network: VectorNetwork = { vertices: [], segments: [], regions: [] };
  const merged = group.length > 1;
  for (const p of group) {
    const part = networkAt(p.d, p.windingRule, p.fill !== null && p.stroke === null, box.x, box.y);
    const v0 = network.vertices.length;
    const s0 = network.segments.length;
    network.vertices.push(...part.vertices);
    network.segments.push(...part.segments.map((s) => ({ ...s, start: s.start + v0, end: s.end + v0 })));
    const fills = merged && p.fill ? [scenePaint(p.fill, box)] : undefined;
    for (const r of part.regions) network.regions.push({ windingRule: r.windingRule, loops: r.loops.map((l) => l.map((i) => i + s0)), ...(fills ? { fills } : {}) });
  }
  const first = group[0];
  const effects: Effect[] = first.blur > 0 ? [{ type: "LAYER_BLUR", color: { r: 0, g: 0, b: 0, a: 0 }, offset: { x: 0, y: 0 }, radius: 2 * first.blur, spread: 0, visible: true }] : [];
  return addNode(scene, "VECTOR", parentId, {
    name,
    x: box.x - offset.x,
    y: box.y - offset.y,
    width: Math.max(box.width, 0.01),
    height: Math.max(box.height, 0.01),
    vectorNetwork: network,
    fills: merged ? [] : first.fill ? [scenePaint(first.fill, box)] : [],
    strokes: first.stroke ? [strokeOf(first.stroke)] : [],
    ...(first.stroke ? { strokeCap: first.stroke.cap, strokeJoin: first.stroke.join, dashPattern: first.stroke.dash } : {}),
    effects,
    ...(first.blendMode ? { blendMode: first.blendMode } : {}),
    fillGeometry: network.regions.map((r) => ({ windingRule: r.windingRule, commandsBlob: regionBlob(network, r), ...(r.fills ? { fills: r.fills } : {}) })),
  });
}

/**
 * The vectors in a clipping frame at x, y of the given size under the parent; nothing when no vector
 * results (the frame is then removed).
 */
export function placeSvgVectors(scene: SceneGraph, parentId: string, vectors: SvgVectors | null, size: { width: number; height: number }, options: { name?: string; x?: number; y?: number } = {}): SceneNode | null {
  if (!vectors || vectors.paths.length === 0) return null;
  const frame = addNode(scene, "FRAME", parentId, { name: options.name ?? "SVG", x: options.x ?? 0, y: options.y ?? 0, width: size.width, height: size.height, clipsContent: true, fills: [] });
  let clipCount = 0;
  let pathCount = 0;
  // Frames of the clip paths now open, outermost first, with the origin each one's children are placed against.
  const open: Array<{ key: string; id: string; origin: { x: number; y: number } }> = [];
  const target = (p: VectorPath) => {
    let depth = 0;
    while (depth < open.length && depth < p.clips.length && open[depth].key === JSON.stringify(p.clips.slice(0, depth + 1))) depth++;
    open.length = depth;
    for (let i = depth; i < p.clips.length; i++) {
      const parent = open[i - 1] ?? { id: frame.id, origin: { x: 0, y: 0 } };
      const clip = p.clips[i];
      const box = union(clip.map(pathBounds).filter((b): b is Box => b !== null)) ?? { x: 0, y: 0, width: 0, height: 0 };
      const holder = addNode(scene, "FRAME", parent.id, { name: `clip ${++clipCount}`, x: box.x - parent.origin.x, y: box.y - parent.origin.y, width: Math.max(box.width, 0.01), height: Math.max(box.height, 0.01), fills: [] });
      if (clip.length > 0) {
        const mask: VectorPath = { d: clip.join(" "), windingRule: "NONZERO", fill: { kind: "solid", colour: { r: 1, g: 1, b: 1, a: 1 }, opacity: 1 }, stroke: null, blur: 0, blendMode: null, clips: [], bounds: box };
        const node = vectorNode(scene, holder.id, "mask", [mask], box);
        scene.updateNode(node.id, { isMask: true, maskType: "VECTOR" });
      }
      open.push({ key: JSON.stringify(p.clips.slice(0, i + 1)), id: holder.id, origin: { x: box.x, y: box.y } });
    }
    return open[open.length - 1] ?? { id: frame.id, origin: { x: 0, y: 0 } };
  };
  const paths = vectors.paths;
  for (let i = 0; i < paths.length; ) {
    const p = paths[i];
    let j = i + 1;
    if (onlyFills(p)) while (j < paths.length && onlyFills(paths[j]) && clipKey(paths[j]) === clipKey(p)) j++;
    const group = paths.slice(i, j);
    const holder = target(p);
    pathCount += group.length;
    vectorNode(scene, holder.id, group.length > 1 ? `path ${pathCount - group.length + 1}` : `path ${pathCount}`, group, holder.origin);
    i = j;
  }
  return frame;
}

// CSS colours and gradients as scene paints: colours through culori, gradient lines and stops
// by the CSS rules, each gradient mapped into the node's box by its paint transform.

import { converter, parse } from "culori";
import type { Colour, Paint, Transform } from "../render/scene";
import { splitTopLevel } from "../import/capture/style";

const toRgb = converter("rgb");

/** A CSS colour as an sRGB colour; null for empty, "transparent" and fully transparent black. */
export function cssColour(text: string | undefined | null): Colour | null {
  if (!text) return null;
  const t = text.trim();
  if (t === "" || t === "transparent") return null;
  const parsed = parse(t);
  if (!parsed) return null;
  const rgb = toRgb(parsed);
  const clamp = (v: number | undefined) => Math.max(0, Math.min(1, Number.isFinite(v) ? (v as number) : 0));
  const colour = { r: clamp(rgb.r), g: clamp(rgb.g), b: clamp(rgb.b), a: rgb.alpha === undefined ? 1 : clamp(rgb.alpha) };
  if (colour.a === 0 && colour.r === 0 && colour.g === 0 && colour.b === 0) return null;
  return colour;
}

function angleOf(word: string): number | null {
  const m = /^(-?[\d.]+)(deg|turn|rad|grad)$/.exec(word.trim());
  if (!m) return null;
  const n = parseFloat(m[1]);
  return m[2] === "deg" ? n : m[2] === "turn" ? n * 360 : m[2] === "rad" ? (n * 180) / Math.PI : n * 0.9;
}

interface Stop {
  color: Colour;
  position: number | null;
}

/** Stops with up to two positions each, in % or px of the gradient's length. */
function readStops(parts: string[], length: number): Array<{ color: Colour; position: number }> {
  const raw: Stop[] = [];
  for (const part of parts) {
    const fn = /^((?:[a-z-]+\([^)]*\))|#[0-9a-f]+|[a-z]+)\s*(.*)$/i.exec(part.trim());
    if (!fn) continue;
    const colour = cssColour(fn[1]) ?? { r: 0, g: 0, b: 0, a: 0 };
    const positions = fn[2].split(/\s+/).filter(Boolean).map((p) => (p.endsWith("%") ? parseFloat(p) / 100 : p.endsWith("px") && length > 0 ? parseFloat(p) / length : angleOf(p) !== null ? angleOf(p)! / 360 : NaN)).filter((n) => Number.isFinite(n));
    if (positions.length === 0) raw.push({ color: colour, position: null });
    else for (const p of positions.slice(0, 2)) raw.push({ color: colour, position: p });
  }
  if (raw.length < 2) return [];
  if (raw[0].position === null) raw[0].position = 0;
  if (raw[raw.length - 1].position === null) raw[raw.length - 1].position = 1;
  for (let i = 1; i < raw.length - 1; i++) {
    if (raw[i].position !== null) continue;
    let j = i;
    while (raw[j].position === null) j++;
    const from = raw[i - 1].position!;
    const to = raw[j].position!;
    for (let k = i; k < j; k++) raw[k].position = from + ((to - from) * (k - i + 1)) / (j - i + 1);
  }
  let last = 0;
  const stops = raw.map((s) => {
    const p = Math.max(last, Math.max(0, Math.min(1, s.position!)));
    last = p;
    return { color: s.color, position: p };
  });
  // A transparent stop fades the hue of its neighbours instead of passing through black.
  const out: Array<{ color: Colour; position: number }> = [];
  stops.forEach((s, i) => {
    if (s.color.a > 0) return out.push(s);
    const before = stops.slice(0, i).reverse().find((x) => x.color.a > 0);
    const after = stops.slice(i + 1).find((x) => x.color.a > 0);
    const same = before && after && before.color.r === after.color.r && before.color.g === after.color.g && before.color.b === after.color.b;
    if (before && after && !same) {
      out.push({ color: { ...before.color, a: 0 }, position: s.position }, { color: { ...after.color, a: 0 }, position: s.position });
    } else {
      const near = before ?? after;
      out.push({ color: near ? { ...near.color, a: 0 } : s.color, position: s.position });
    }
  });
  return out;
}

function positionValue(word: string | undefined, size: number, fallback: number): number {
  if (word === undefined) return fallback;
  if (word === "left" || word === "top") return 0;
  if (word === "center") return 0.5;
  if (word === "right" || word === "bottom") return 1;
  if (word.endsWith("%")) return parseFloat(word) / 100;
  if (word.endsWith("px") && size > 0) return parseFloat(word) / size;
  return fallback;
}

function centreOf(words: string[], w: number, h: number): { cx: number; cy: number } {
  let [a, b] = words;
  if (a === "top" || a === "bottom") [a, b] = [b ?? "center", a];
  return { cx: positionValue(a, w, 0.5), cy: positionValue(b, h, 0.5) };
}

/**
 * The paint transform of a linear gradient from `start` to `end` (in units of a w × h box): the paint's
 * (1, 0) is the start of the line and (0, 0) its end; the perpendicular keeps the matrix invertible.
 */
export function linearPaintTransform(start: { x: number; y: number }, end: { x: number; y: number }, w: number, h: number): Transform {
  return { m00: start.x - end.x, m01: -(end.y - start.y) * (h / w), m02: end.x, m10: start.y - end.y, m11: (end.x - start.x) * (w / h), m12: end.y };
}

/** A CSS gradient as a paint in a box of w × h; null when it cannot be read or has fewer than two stops. */
export function gradientPaint(css: string, w: number, h: number): Paint | null {
  const m = /^(repeating-)?(linear|radial|conic)-gradient\((.*)\)$/is.exec(css.trim());
  if (!m) return null;
  const kind = m[2].toLowerCase();
  let parts = splitTopLevel(m[3]);
  // The interpolation space changes how colours mix, which a paint cannot say; it is left out.
  parts = parts.map((p) => p.replace(/\bin\s+[a-z-]+(\s+(shorter|longer|increasing|decreasing)\s+hue)?/i, "").trim()).filter(Boolean);
  const first = parts[0] ?? "";
  const startsWithColour = cssColour(first.split(/\s+/)[0]) !== null || /^(transparent|#|rgb|hsl|oklch|oklab|lab|lch|color)/i.test(first);
  if (kind === "linear") {
    let angle = 180;
    if (!startsWithColour) {
      parts = parts.slice(1);
      const a = angleOf(first);
      if (a !== null) angle = a;
      else if (first.startsWith("to ")) {
        const sides = first.slice(3).trim().split(/\s+/);
        const x = sides.includes("left") ? -1 : sides.includes("right") ? 1 : 0;
        const y = sides.includes("top") ? -1 : sides.includes("bottom") ? 1 : 0;
        if (x !== 0 && y !== 0) angle = (Math.atan2(x * h, -y * w) * 180) / Math.PI;
        else angle = y === -1 ? 0 : x === 1 ? 90 : y === 1 ? 180 : 270;
      }
    }
    const rad = (angle * Math.PI) / 180;
    const length = Math.abs(w * Math.sin(rad)) + Math.abs(h * Math.cos(rad));
    const stops = readStops(parts, length);
    if (stops.length < 2 || w <= 0 || h <= 0) return null;
    const dx = (Math.sin(rad) * length) / 2;
    const dy = (-Math.cos(rad) * length) / 2;
    const start = { x: (w / 2 - dx) / w, y: (h / 2 - dy) / h };
    const end = { x: (w / 2 + dx) / w, y: (h / 2 + dy) / h };
    return { type: "GRADIENT_LINEAR", color: { r: 0, g: 0, b: 0, a: 1 }, opacity: 1, visible: true, gradientStops: stops, gradientTransform: linearPaintTransform(start, end, w, h) };
  }
  if (kind === "radial") {
    let shape = "ellipse";
    let extent = "farthest-corner";
    let centre = { cx: 0.5, cy: 0.5 };
    let sizes: number[] = [];
    if (!startsWithColour) {
      parts = parts.slice(1);
      const [shapePart, atPart] = first.split(/\bat\b/);
      if (atPart) centre = centreOf(atPart.trim().split(/\s+/), w, h);
      for (const word of shapePart.trim().split(/\s+/).filter(Boolean)) {
        if (word === "circle" || word === "ellipse") shape = word;
        else if (/^(closest|farthest)-(side|corner)$/.test(word)) extent = word;
        else if (word.endsWith("px")) sizes.push(parseFloat(word));
        else if (word.endsWith("%")) sizes.push((parseFloat(word) / 100) * (sizes.length === 0 ? w : h));
      }
    }
    const cx = centre.cx * w;
    const cy = centre.cy * h;
    let rx: number;
    let ry: number;
    if (sizes.length > 0) {
      rx = sizes[0];
      ry = sizes[1] ?? sizes[0];
    } else {
      const sx = extent.startsWith("closest") ? Math.min(cx, w - cx) : Math.max(cx, w - cx);
      const sy = extent.startsWith("closest") ? Math.min(cy, h - cy) : Math.max(cy, h - cy);
      if (shape === "circle") {
        const r = extent.endsWith("corner") ? Math.hypot(sx, sy) : extent.startsWith("closest") ? Math.min(sx, sy) : Math.max(sx, sy);
        rx = ry = r;
      } else if (extent.endsWith("corner")) {
        rx = sx * Math.SQRT2;
        ry = sy * Math.SQRT2;
      } else {
        rx = sx;
        ry = sy;
      }
    }
    const stops = readStops(parts, rx);
    if (stops.length < 2 || w <= 0 || h <= 0) return null;
    const t: Transform = { m00: (2 * rx) / w, m01: 0, m02: (cx - rx) / w, m10: 0, m11: (2 * ry) / h, m12: (cy - ry) / h };
    return { type: "GRADIENT_RADIAL", color: { r: 0, g: 0, b: 0, a: 1 }, opacity: 1, visible: true, gradientStops: stops, gradientTransform: t };
  }
  let from = 0;
  let centre = { cx: 0.5, cy: 0.5 };
  if (!startsWithColour) {
    parts = parts.slice(1);
    const f = /from\s+(\S+)/.exec(first);
    if (f) from = angleOf(f[1]) ?? 0;
    const at = /\bat\s+(.*)$/.exec(first);
    if (at) centre = centreOf(at[1].trim().split(/\s+/), w, h);
  }
  const stops = readStops(parts, 360);
  if (stops.length < 2) return null;
  // The first axis points along the start angle, turned back by the quarter the converter adds.
  const dir = ((from - 90) * Math.PI) / 180;
  const t: Transform = { m00: Math.cos(dir), m01: -Math.sin(dir), m02: centre.cx, m10: Math.sin(dir), m11: Math.cos(dir), m12: centre.cy };
  return { type: "GRADIENT_ANGULAR", color: { r: 0, g: 0, b: 0, a: 1 }, opacity: 1, visible: true, gradientStops: stops, gradientTransform: t };
}

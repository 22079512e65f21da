// 2D affine matrices [a, b, c, d, e, f] mapping (x, y) to (a·x + c·y + e, b·x + d·y + f), and SVG transform texts.
import { formatNumber, type Point } from "./path";

export type Matrix = [number, number, number, number, number, number];

export const IDENTITY: Matrix = [1, 0, 0, 1, 0, 0];

const SINGULAR = 1e-9;
const NEAR = 1e-9;

/** a × b: the result applies b first, then a. */
export function multiply(a: Matrix, b: Matrix): Matrix {
  return [
    a[0] * b[0] + a[2] * b[1],
    a[1] * b[0] + a[3] * b[1],
    a[0] * b[2] + a[2] * b[3],
    a[1] * b[2] + a[3] * b[3],
    a[0] * b[4] + a[2] * b[5] + a[4],
    a[1] * b[4] + a[3] * b[5] + a[5],
  ];
}

export const determinant = (m: Matrix): number => m[0] * m[3] - m[1] * m[2];

/** The inverse, or null when the matrix flattens the plane. */
export function invert(m: Matrix): Matrix | null {
  const det = determinant(m);
  if (!Number.isFinite(det) || Math.abs(det) < SINGULAR) return null;
  const [a, b, c, d, e, f] = m;
  return [d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det];
}

export function applyToPoint(m: Matrix, p: Point): Point {
  return { x: m[0] * p.x + m[2] * p.y + m[4], y: m[1] * p.x + m[3] * p.y + m[5] };
}

export const translation = (x: number, y: number): Matrix => [1, 0, 0, 1, x, y];
export const scaling = (sx: number, sy = sx): Matrix => [sx, 0, 0, sy, 0, 0];

export function rotation(degrees: number, cx = 0, cy = 0): Matrix {
  const r = (degrees * Math.PI) / 180;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  const turn: Matrix = [cos, sin, -sin, cos, 0, 0];
  if (cx === 0 && cy === 0) return turn;
  return multiply(translation(cx, cy), multiply(turn, translation(-cx, -cy)));
}

export function isIdentity(m: Matrix): boolean {
  return m.every((v, i) => Math.abs(v - IDENTITY[i]) < NEAR);
}

/** True when the matrix neither rotates nor skews. */
export const isAxisAligned = (m: Matrix): boolean => Math.abs(m[1]) < NEAR && Math.abs(m[2]) < NEAR;

const ITEM = /^\s*([A-Za-z]+)\s*\(([^()]*)\)\s*,?/;
const NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

function itemMatrix(name: string, n: number[]): Matrix | "invalid" {
  const count = n.length;
  switch (name) {
    case "matrix":
      return count === 6 ? (n as Matrix) : "invalid";
    case "translate":
      return count === 1 || count === 2 ? translation(n[0], n[1] ?? 0) : "invalid";
    case "scale":
      return count === 1 || count === 2 ? scaling(n[0], n[1] ?? n[0]) : "invalid";
    case "rotate":
      return count === 1 || count === 3 ? rotation(n[0], n[1] ?? 0, n[2] ?? 0) : "invalid";
    case "skewX":
      return count === 1 ? [1, 0, Math.tan((n[0] * Math.PI) / 180), 1, 0, 0] : "invalid";
    case "skewY":
      return count === 1 ? [1, Math.tan((n[0] * Math.PI) / 180), 0, 1, 0, 0] : "invalid";
    default:
      return "invalid";
  }
}

/**
 * Reads a transform list. Text that is not a transform list gives the identity, as a browser ignores it;
 * an item whose numbers are not finite is skipped on its own.
 */
export function parseTransform(text: string | null | undefined): Matrix {
  if (typeof text !== "string") return [...IDENTITY];
  let rest = text.trim();
  let result: Matrix = [...IDENTITY];
  while (rest.length > 0) {
    const match = ITEM.exec(rest);
    if (!match) return [...IDENTITY];
    rest = rest.slice(match[0].length).trimStart();
    const words = match[2].trim() === "" ? [] : match[2].trim().split(/\s*,\s*|\s+/);
    if (!words.every((w) => NUMBER.test(w) || /^[+-]?(inf|infinity|nan)$/i.test(w))) return [...IDENTITY];
    const numbers = words.map(Number);
    const item = itemMatrix(match[1], numbers);
    if (item === "invalid") return [...IDENTITY];
    if (!item.every(Number.isFinite)) continue;
    result = multiply(result, item);
  }
  return result;
}

const factor = (v: number) => formatNumber(v, 5);
const offset = (v: number) => formatNumber(v, 3);

/** The shortest transform text for a matrix; the empty text for the identity. */
export function printTransform(m: Matrix): string {
  const [a, b, c, d, e, f] = m;
  const zero = (v: number) => Math.abs(v) < NEAR;
  if (isIdentity(m)) return "";
  if (zero(b) && zero(c) && zero(a - 1) && zero(d - 1)) return `translate(${offset(e)} ${offset(f)})`;
  if (zero(b) && zero(c) && zero(e) && zero(f)) {
    return zero(a - d) ? `scale(${factor(a)})` : `scale(${factor(a)} ${factor(d)})`;
  }
  const rigid = Math.abs(a - d) < 1e-9 && Math.abs(b + c) < 1e-9 && Math.abs(a * a + b * b - 1) < 1e-9;
  if (rigid) {
    const angle = factor((Math.atan2(b, a) * 180) / Math.PI);
    if (Math.abs(e) < 1e-4 && Math.abs(f) < 1e-4) return `rotate(${angle})`;
    // The centre p solves (I − R)·p = t; it exists whenever the rotation is not nil.
    const m00 = 1 - a;
    const m01 = -c;
    const m10 = -b;
    const m11 = 1 - d;
    const det = m00 * m11 - m01 * m10;
    if (Math.abs(det) > 1e-9) {
      const cx = (m11 * e - m01 * f) / det;
      const cy = (m00 * f - m10 * e) / det;
      return `rotate(${angle} ${offset(cx)} ${offset(cy)})`;
    }
  }
  return `matrix(${factor(a)} ${factor(b)} ${factor(c)} ${factor(d)} ${offset(e)} ${offset(f)})`;
}

/** The change expressed in a part's local coordinates: inverse(L) × change × L; null when L has no inverse. */
export function conjugate(localToHost: Matrix, change: Matrix): Matrix | null {
  const inverse = invert(localToHost);
  if (!inverse) return null;
  return multiply(inverse, multiply(change, localToHost));
}

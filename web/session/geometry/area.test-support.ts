// Measures of path data for the shape-operation tests: the filled area (holes wound the other way count
// negative) and the subpath count, read through the path model and sampled finely.
import { cubicPoint, parsePath, segmentCount, segmentCubic, type Point } from "./path";

export function pathArea(d: string | null): number {
  let total = 0;
  for (const sub of parsePath(d)) {
    const pts: Point[] = [sub.anchors[0]];
    const count = sub.closed ? sub.anchors.length : segmentCount(sub);
    for (let i = 0; i < count; i++) {
      const c = segmentCubic(sub, i);
      for (let k = 1; k <= 64; k++) pts.push(cubicPoint(c, k / 64));
    }
    let twice = 0;
    for (let i = 0; i < pts.length; i++) {
      const a = pts[i];
      const b = pts[(i + 1) % pts.length];
      twice += a.x * b.y - b.x * a.y;
    }
    total += twice / 2;
  }
  return Math.abs(total);
}

export const subpathCount = (d: string | null) => parsePath(d).length;

// Where a page thumbnail looks: the page's largest boxes are clustered, the clusters holding most
// of the area kept, and a frame of the thumbnail's aspect placed over them where it covers most.

import type { Box } from "../geometry/bounds";

export const THUMBNAIL_MAX_BOXES = 300;
export const THUMBNAIL_AREA_SHARE = 0.75;
export const THUMBNAIL_ASPECT_TOLERANCE = 2;

const area = (b: Box) => b.width * b.height;

function gap(a: Box, b: Box): number {
  const dx = Math.max(0, Math.max(a.x, b.x) - Math.min(a.x + a.width, b.x + b.width));
  const dy = Math.max(0, Math.max(a.y, b.y) - Math.min(a.y + a.height, b.y + b.height));
  return Math.max(dx, dy);
}

function union(boxes: readonly Box[]): Box {
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const b of boxes) {
    x0 = Math.min(x0, b.x); y0 = Math.min(y0, b.y);
    x1 = Math.max(x1, b.x + b.width); y1 = Math.max(y1, b.y + b.height);
  }
  return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
}

/** The boxes worth framing: the largest ones' clusters, largest first, until they hold 75 % of the area. */
export function keptBoxes(all: readonly Box[]): Box[] {
  const boxes = all.filter((b) => Number.isFinite(area(b)) && area(b) > 0).sort((a, b) => area(b) - area(a)).slice(0, THUMBNAIL_MAX_BOXES);
  // Clusters by union-find: two boxes join when their gap is at most the larger of their smaller sides.
  const parent = boxes.map((_, i) => i);
  const find = (i: number): number => (parent[i] === i ? i : (parent[i] = find(parent[i])));
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const reach = Math.max(Math.min(boxes[i].width, boxes[i].height), Math.min(boxes[j].width, boxes[j].height));
      if (gap(boxes[i], boxes[j]) <= reach) parent[find(i)] = find(j);
    }
  }
  const clusters = new Map<number, Box[]>();
  boxes.forEach((b, i) => clusters.set(find(i), [...(clusters.get(find(i)) ?? []), b]));
  const sized = [...clusters.values()].map((members) => ({ members, area: members.reduce((n, b) => n + area(b), 0) })).sort((a, b) => b.area - a.area);
  const total = sized.reduce((n, c) => n + c.area, 0);
  const kept: Box[] = [];
  let held = 0;
  for (const c of sized) {
    if (held >= THUMBNAIL_AREA_SHARE * total) break;
    kept.push(...c.members);
    held += c.area;
  }
  return kept;
}

/** Covered area of the boxes by the span [start, start + size) on one axis. */
function coverage(boxes: readonly Box[], axis: "x" | "y", start: number, size: number): number {
  const end = start + size;
  let sum = 0;
  for (const b of boxes) {
    const lo = axis === "x" ? b.x : b.y;
    const len = axis === "x" ? b.width : b.height;
    const other = axis === "x" ? b.height : b.width;
    sum += Math.max(0, Math.min(end, lo + len) - Math.max(start, lo)) * other;
  }
  return sum;
}

function place(boxes: readonly Box[], bounds: Box, axis: "x" | "y", size: number): number {
  const lo = axis === "x" ? bounds.x : bounds.y;
  const len = axis === "x" ? bounds.width : bounds.height;
  const centred = lo + (len - size) / 2;
  if (size >= len) return centred;
  const candidates = [centred];
  for (const b of boxes) {
    const start = axis === "x" ? b.x : b.y;
    const bl = axis === "x" ? b.width : b.height;
    candidates.push(Math.min(Math.max(start, lo), lo + len - size), Math.min(Math.max(start + bl - size, lo), lo + len - size));
  }
  let best = centred;
  let bestCover = -1;
  for (const c of candidates) {
    const cover = coverage(boxes, axis, c, size);
    const better = cover > bestCover + 1e-9;
    const tie = Math.abs(cover - bestCover) <= 1e-9;
    // Ties go to the position nearest the centre; vertically, to the higher one among equals.
    if (better || (tie && (Math.abs(c - centred) < Math.abs(best - centred) - 1e-9 || (axis === "y" && Math.abs(Math.abs(c - centred) - Math.abs(best - centred)) <= 1e-9 && c < best)))) {
      best = c;
      bestCover = cover;
    }
  }
  return best;
}

/** The part of the page a thumbnail of `width` × `height` shows; null when the page has nothing to frame. */
export function thumbnailFrame(all: readonly Box[], width: number, height: number): Box | null {
  const kept = keptBoxes(all);
  if (kept.length === 0 || !(width > 0) || !(height > 0)) return null;
  const bounds = union(kept);
  const aspect = width / height;
  const wide = Math.max(bounds.width, bounds.height * aspect);
  const narrow = Math.min(bounds.width, bounds.height * aspect);
  const frameWidth = narrow > 0 && wide <= THUMBNAIL_ASPECT_TOLERANCE * narrow ? wide : narrow > 0 ? narrow : wide;
  const frameHeight = frameWidth / aspect;
  return { x: place(kept, bounds, "x", frameWidth), y: place(kept, bounds, "y", frameHeight), width: frameWidth, height: frameHeight };
}

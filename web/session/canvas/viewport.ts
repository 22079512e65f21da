// Viewport arithmetic: a world point p is drawn at host point p × scale + (x, y).

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Rect extends Point, Size {}

export interface Viewport {
  x: number;
  y: number;
  scale: number;
}

export const MIN_SCALE = 0.01;
export const MAX_SCALE = 64;

export const defaultViewport = (): Viewport => ({ x: 80, y: 80, scale: 0.45 });

export function clampScale(s: number): number {
  return Math.min(MAX_SCALE, Math.max(MIN_SCALE, s));
}

/** Scales by `factor` about a host point, so the world point under it stays there. */
export function zoomAt(viewport: Viewport, factor: number, point: Point): Viewport {
  const scale = clampScale(viewport.scale * factor);
  const a = scale / viewport.scale;
  return { x: point.x - (point.x - viewport.x) * a, y: point.y - (point.y - viewport.y) * a, scale };
}

export function zoomTo(viewport: Viewport, scale: number, point: Point): Viewport {
  return zoomAt(viewport, clampScale(scale) / viewport.scale, point);
}

/** The viewport that centres a world box in a host area of `size`, at most at `maxScale`. */
export function fitViewport(box: Rect, size: Size, margin = 64, maxScale = 1): Viewport {
  const availableWidth = Math.max(1, size.width - 2 * margin);
  const availableHeight = Math.max(1, size.height - 2 * margin);
  const scale = clampScale(Math.min(maxScale, availableWidth / Math.max(1, box.width), availableHeight / Math.max(1, box.height)));
  return {
    x: size.width / 2 - (box.x + box.width / 2) * scale,
    y: size.height / 2 - (box.y + box.height / 2) * scale,
    scale,
  };
}

export function hostToWorld(viewport: Viewport, point: Point): Point {
  return { x: (point.x - viewport.x) / viewport.scale, y: (point.y - viewport.y) / viewport.scale };
}

export function worldToHost(viewport: Viewport, point: Point): Point {
  return { x: point.x * viewport.scale + viewport.x, y: point.y * viewport.scale + viewport.y };
}

export function hostRectToWorld(viewport: Viewport, rect: Rect): Rect {
  const corner = hostToWorld(viewport, rect);
  return { ...corner, width: rect.width / viewport.scale, height: rect.height / viewport.scale };
}

export function worldRectToHost(viewport: Viewport, rect: Rect): Rect {
  return {
    x: rect.x * viewport.scale + viewport.x,
    y: rect.y * viewport.scale + viewport.y,
    width: rect.width * viewport.scale,
    height: rect.height * viewport.scale,
  };
}

export function sameRect(a: Rect | null | undefined, b: Rect | null | undefined): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  return a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
}

/** The bounding box of the rectangles, or null for none. */
export function unionRect(rects: readonly Rect[]): Rect | null {
  if (rects.length === 0) return null;
  let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity;
  for (const r of rects) {
    left = Math.min(left, r.x);
    top = Math.min(top, r.y);
    right = Math.max(right, r.x + r.width);
    bottom = Math.max(bottom, r.y + r.height);
  }
  return { x: left, y: top, width: right - left, height: bottom - top };
}

export function rectFromPoints(a: Point, b: Point): Rect {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(a.x - b.x), height: Math.abs(a.y - b.y) };
}

/** Whether two rectangles share some area; touching edges do not count. */
export function rectsOverlap(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Refitting an svg's viewBox around its only shape after a path edit, so a drawing that
// grew past its box keeps its place on the page: the new view, the svg's new size and
// how far it has to move, all from the mapping's scales.

import type { Rect, ViewBox } from "../geometry";

const round2 = (v: number) => Math.round(v * 100) / 100;

export interface Refit {
  viewBox: ViewBox;
  width: number;
  height: number;
  /** How far the svg moves on the page, in canvas units. */
  dx: number;
  dy: number;
}

/** The view around the bounds (at least 1 by 1 about their centre, 2 decimals), or null when it stays. */
export function refitView(view: ViewBox, bounds: Rect, scales: { x: number; y: number }): Refit | null {
  const width = Math.max(1, bounds.width);
  const height = Math.max(1, bounds.height);
  const cx = bounds.x + bounds.width / 2;
  const cy = bounds.y + bounds.height / 2;
  const next: ViewBox = { x: round2(cx - width / 2), y: round2(cy - height / 2), width: round2(width), height: round2(height) };
  if (next.x === view.x && next.y === view.y && next.width === view.width && next.height === view.height) return null;
  return {
    viewBox: next,
    width: round2(next.width * scales.x),
    height: round2(next.height * scales.y),
    dx: (next.x - view.x) * scales.x,
    dy: (next.y - view.y) * scales.y,
  };
}

export const printViewBox = (v: ViewBox) => [v.x, v.y, v.width, v.height].map((n) => String(round2(n))).join(" ");

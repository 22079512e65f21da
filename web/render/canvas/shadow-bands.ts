// Shadows cut out under a box drawn around the box only. Such a shadow covers the box's whole
// area and the cut leaves nothing of it there, yet CanvasKit still blends every pixel under the
// box. Cut as before and then drawn once in each of four bands around the box's inner part (whole
// device pixels, off the box's anti-aliased edge), it gives every pixel outside that part the same
// value and skips the part itself.

import type { Canvas, CanvasKit, SkPicture } from "canvaskit-wasm";

/** Device pixels kept between the skipped part and the box's inner edge. */
const EDGE_MARGIN = 2;
/** A skipped part narrower than this in device pixels is not worth four drawings. */
const SMALLEST_HOLE = 16;

/**
 * The part of a rounded rectangle (left, top, right, bottom and the corners' x and y radii,
 * clockwise from the top left) inside it whatever its corners: less its largest radius on each side.
 */
export function innerRect(rrect: Float32Array): [number, number, number, number] {
  const [l, t, r, b, tlx, tly, trx, try_, brx, bry, blx, bly] = rrect;
  return [l + Math.max(tlx, blx), t + Math.max(tly, try_), r - Math.max(trx, brx), b - Math.max(bly, bry)];
}

const scalesAndMoves = (m: number[]) => m[1] === 0 && m[3] === 0 && m[6] === 0 && m[7] === 0 && m[8] === 1 && m[0] !== 0 && m[4] !== 0;
const whole = (v: number) => Math.abs(v - Math.round(v)) < 1e-3;

/** Whether the rectangle falls on whole device pixels under the canvas's matrix (so a clip to it has no soft edge). */
export function onWholePixels(canvas: Canvas, l: number, t: number, r: number, b: number): boolean {
  const m = canvas.getTotalMatrix();
  return scalesAndMoves(m) && [m[0] * l + m[2], m[0] * r + m[2]].every(whole) && [m[4] * t + m[5], m[4] * b + m[5]].every(whole);
}

/**
 * Draws `shadows` with the rounded rectangle `box` cut out of them. Where the canvas's clip has no
 * soft edge (`hardClip`; a soft one blends the bands' edges a little differently) and its matrix
 * only scales and moves, in four bands that leave out the whole device pixels well inside the box;
 * otherwise (or for a small box) at once.
 */
export function drawAround(ck: CanvasKit, canvas: Canvas, shadows: SkPicture, box: Float32Array, hardClip: boolean): void {
  const cut = (band: Float32Array | null) => {
    const save = canvas.save();
    // The cut comes first, made over the same clip as when drawn at once, so its edge is the same.
    canvas.clipRRect(box, ck.ClipOp.Difference, true);
    if (band) canvas.clipRect(band, ck.ClipOp.Intersect, false);
    canvas.drawPicture(shadows);
    canvas.restoreToCount(save);
  };
  const hole = hardClip ? wholePixelsInside(canvas, ...innerRect(box)) : null;
  if (!hole) {
    cut(null);
    return;
  }
  const m = canvas.getTotalMatrix();
  const [left, top, right, bottom] = devicePixels(m, hole);
  const [cl, ct, cr, cb] = canvas.getDeviceClipBounds();
  const bands: Array<[number, number, number, number]> = [
    [cl, ct, cr, Math.min(top, cb)],
    [cl, Math.max(bottom, ct), cr, cb],
    [cl, Math.max(top, ct), Math.min(left, cr), Math.min(bottom, cb)],
    [Math.max(right, cl), Math.max(top, ct), cr, Math.min(bottom, cb)],
  ];
  for (const [l, t, r, b] of bands) if (r > l && b > t) cut(localRect(m, l, t, r, b));
}

/** A rectangle of whole device pixels in the canvas's coordinates; they come back whole, so such rectangles meet exactly. */
function localRect(m: number[], l: number, t: number, r: number, b: number): Float32Array {
  const [x0, y0, x1, y1] = [(l - m[2]) / m[0], (t - m[5]) / m[4], (r - m[2]) / m[0], (b - m[5]) / m[4]];
  return Float32Array.of(Math.min(x0, x1), Math.min(y0, y1), Math.max(x0, x1), Math.max(y0, y1));
}

function devicePixels(m: number[], rect: Float32Array): [number, number, number, number] {
  const xs = [m[0] * rect[0] + m[2], m[0] * rect[2] + m[2]];
  const ys = [m[4] * rect[1] + m[5], m[4] * rect[3] + m[5]];
  return [Math.round(Math.min(xs[0], xs[1])), Math.round(Math.min(ys[0], ys[1])), Math.round(Math.max(xs[0], xs[1])), Math.round(Math.max(ys[0], ys[1]))];
}

/**
 * The whole device pixels at least two pixels inside the rectangle, as a rectangle in the canvas's
 * coordinates; null under a matrix that does more than scale and move, or when they are too few.
 */
export function wholePixelsInside(canvas: Canvas, l: number, t: number, r: number, b: number): Float32Array | null {
  const m = canvas.getTotalMatrix();
  if (!scalesAndMoves(m)) return null;
  const xs = [m[0] * l + m[2], m[0] * r + m[2]];
  const ys = [m[4] * t + m[5], m[4] * b + m[5]];
  const left = Math.ceil(Math.min(xs[0], xs[1]) + EDGE_MARGIN);
  const right = Math.floor(Math.max(xs[0], xs[1]) - EDGE_MARGIN);
  const top = Math.ceil(Math.min(ys[0], ys[1]) + EDGE_MARGIN);
  const bottom = Math.floor(Math.max(ys[0], ys[1]) - EDGE_MARGIN);
  if (!(right - left >= SMALLEST_HOLE) || !(bottom - top >= SMALLEST_HOLE)) return null;
  return localRect(m, left, top, right, bottom);
}

// The rules of raster exports that need no drawing: how much to supersample, which sizes are too
// large, and where transparent margins are trimmed.

/** The largest image drawn at once, in bytes of RGBA pixels. */
export const MAX_IMAGE_BYTES = 268_435_456;
/** Margins narrower than this stay when transparent margins are trimmed. */
export const TRIM_MIN_MARGIN = 2;

export const rasterTexts = {
  tooLarge: (w: number, h: number) => `A ${w}×${h} px image is too large to render; render a smaller layer or use a lower scale`,
  outOfMemory: (w: number, h: number) => `Not enough memory to render a ${w}×${h} px image`,
  encodeFallbackFailed: "Raster encode fallback failed:",
} as const;

export class RasterError extends Error {}

const bytesOf = (w: number, h: number) => w * h * 4;

/** The target's pixel size, or a RasterError when it has none or is too large. */
export function targetSize(width: number, height: number): { width: number; height: number } {
  const w = Math.round(width);
  const h = Math.round(height);
  if (!Number.isFinite(w) || !Number.isFinite(h) || w < 1 || h < 1) throw new RasterError(`A ${width}×${height} px image has no pixels to render`);
  if (bytesOf(w, h) > MAX_IMAGE_BYTES) throw new RasterError(rasterTexts.tooLarge(w, h));
  return { width: w, height: h };
}

/** 2 while the doubled image stays within the largest image, else 1. */
export function supersampleFactor(width: number, height: number): 1 | 2 {
  return bytesOf(2 * width, 2 * height) <= MAX_IMAGE_BYTES ? 2 : 1;
}

export interface PixelBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * The box of pixels with any alpha in RGBA rows of `width`, when trimming to it removes a margin of at least
 * two pixels on some side; null to keep the whole image (no margin that wide, or nothing drawn at all).
 */
export function trimBox(pixels: Uint8Array | Uint8ClampedArray, width: number, height: number): PixelBox | null {
  let x0 = width, y0 = height, x1 = -1, y1 = -1;
  for (let y = 0; y < height; y++) {
    const row = y * width * 4;
    for (let x = 0; x < width; x++) {
      if (pixels[row + x * 4 + 3] === 0) continue;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
  }
  if (x1 < 0) return null;
  const margins = [x0, y0, width - 1 - x1, height - 1 - y1];
  if (!margins.some((m) => m >= TRIM_MIN_MARGIN)) return null;
  return { x: x0, y: y0, width: x1 - x0 + 1, height: y1 - y0 + 1 };
}

export type RasterFormat = "PNG" | "JPG" | "WEBP";

export const RASTER_MIME: Record<RasterFormat, string> = { PNG: "image/png", JPG: "image/jpeg", WEBP: "image/webp" };

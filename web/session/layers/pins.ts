// Comment pins on the canvas: held relative to a layer's box when one is under the pin, so
// that the pin follows the layer, else at a canvas point.

import type { Point, Rect, Viewport } from "../canvas/viewport";
import { worldToHost } from "../canvas/viewport";

export interface CommentPin {
  page: string;
  /** The layer key, or null for a pin on the bare canvas. */
  layer: string | null;
  /** Relative to the layer's box (0 to 1), or a canvas point. */
  x: number;
  y: number;
}

/** The pin for a canvas point; `layer` is the layer under it with its box in host coordinates. */
export function pinFromPoint(page: string, point: Point, layer: { key: string; box: Rect } | null, viewport: Viewport): CommentPin {
  if (layer && layer.box.width > 0 && layer.box.height > 0) {
    const host = worldToHost(viewport, point);
    return { page, layer: layer.key, x: (host.x - layer.box.x) / layer.box.width, y: (host.y - layer.box.y) / layer.box.height };
  }
  return { page, layer: null, x: point.x, y: point.y };
}

/** Where the pin shows in host coordinates; null when its layer is gone. */
export function pinToHostPoint(pin: CommentPin, box: Rect | null, viewport: Viewport): Point | null {
  if (pin.layer === null) return worldToHost(viewport, { x: pin.x, y: pin.y });
  if (!box) return null;
  return { x: box.x + pin.x * box.width, y: box.y + pin.y * box.height };
}

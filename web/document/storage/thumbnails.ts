// Thumbnails of designs: the frame shown, its size on the 720 × 400 picture, the
// drawing, and where the picture is kept.

import type { DesignDocument, Item, Page } from "../model";
import { EMPTY_THUMBNAIL, THUMBNAIL_BACKGROUND, THUMBNAIL_HEIGHT, THUMBNAIL_WIDTH, thumbnailItem } from "../pages";
import type { SyncEngine } from "./sync";

export interface ThumbnailCapture {
  /** The captured size of the frame, in CSS pixels. */
  width: number;
  height: number;
  scale: number;
  /** Where the capture sits on the thumbnail. */
  x: number;
  y: number;
}

/** The capture of a frame: tall frames are cut at the larger of 1000 pixels and three quarters of their width. */
export function thumbnailCapture(width: number, height: number): ThumbnailCapture {
  const w = Math.max(1, Math.ceil(width));
  const h = Math.min(Math.max(1, Math.ceil(height)), Math.max(1000, Math.ceil(w * 0.75)));
  const scale = Math.min(4, 656 / w, 336 / h);
  return { width: w, height: h, scale, x: Math.round((THUMBNAIL_WIDTH - w * scale) / 2), y: Math.round((THUMBNAIL_HEIGHT - h * scale) / 2) };
}

/** What drawing needs of a canvas; an HTML canvas and an offscreen canvas both offer it. */
export interface ThumbnailCanvas {
  getContext(kind: "2d"): Pick<CanvasRenderingContext2D, "fillStyle" | "fillRect" | "drawImage"> | null;
  toBlob?(callback: (blob: Blob | null) => void, type?: string, quality?: number): void;
  convertToBlob?(options?: { type?: string; quality?: number }): Promise<Blob>;
}

export interface ThumbnailDeps {
  /** Lays the frame out off screen and captures it as a PNG image at that size and scale. */
  captureFrame(doc: DesignDocument, page: Page, item: Item, capture: ThumbnailCapture): Promise<CanvasImageSource>;
  /** The frame's laid-out size. */
  frameSize(doc: DesignDocument, page: Page, item: Item): Promise<{ width: number; height: number } | null>;
  createCanvas?: (width: number, height: number) => ThumbnailCanvas | null;
}

export const NO_CANVAS = "This browser cannot draw thumbnails.";

function defaultCanvas(width: number, height: number): ThumbnailCanvas | null {
  if (typeof OffscreenCanvas !== "undefined") return new OffscreenCanvas(width, height) as unknown as ThumbnailCanvas;
  if (typeof document !== "undefined") {
    const c = document.createElement("canvas");
    c.width = width;
    c.height = height;
    return c;
  }
  return null;
}

async function encode(canvas: ThumbnailCanvas, type: string): Promise<Uint8Array> {
  let blob: Blob | null = null;
  if (canvas.convertToBlob) blob = await canvas.convertToBlob({ type, quality: 0.85 });
  else if (canvas.toBlob) blob = await new Promise<Blob | null>((resolve) => canvas.toBlob!(resolve, type, 0.85));
  if (!blob) throw new Error(NO_CANVAS);
  return new Uint8Array(await blob.arrayBuffer());
}

/** Draws the thumbnail of a design; without a frame to show it is plain white. */
export async function renderThumbnail(doc: DesignDocument, deps: ThumbnailDeps, type = "image/jpeg"): Promise<Uint8Array> {
  const canvas = (deps.createCanvas ?? defaultCanvas)(THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
  const ctx = canvas?.getContext("2d");
  if (!canvas || !ctx) throw new Error(NO_CANVAS);
  const shown = thumbnailItem(doc);
  const size = shown ? await deps.frameSize(doc, shown.page, shown.item) : null;
  if (!shown || !size) {
    ctx.fillStyle = EMPTY_THUMBNAIL.colour;
    ctx.fillRect(0, 0, EMPTY_THUMBNAIL.width, EMPTY_THUMBNAIL.height);
    return encode(canvas, type);
  }
  const capture = thumbnailCapture(size.width, size.height);
  const image = await deps.captureFrame(doc, shown.page, shown.item, capture);
  const w = Math.round(capture.width * capture.scale);
  const h = Math.round(capture.height * capture.scale);
  ctx.fillStyle = THUMBNAIL_BACKGROUND;
  ctx.fillRect(0, 0, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT);
  ctx.fillStyle = "#ffffff";
  ctx.fillRect(capture.x, capture.y, w, h);
  ctx.drawImage(image, capture.x, capture.y, w, h);
  return encode(canvas, type);
}

/**
 * Keeps a new thumbnail: in the mirror when the design is mirrored, then queued for
 * upload, or sent at once for a given content version (queued after all when that fails).
 */
export async function storeThumbnail(engine: SyncEngine, providerId: string, documentId: string, bytes: Uint8Array, version?: number): Promise<void> {
  const written = await engine.mirror.writeThumb(documentId, bytes);
  engine.events.emit({ providerId, documentId, kind: "changed" });
  const queue = async () => {
    const record = await engine.mirror.getMeta(documentId);
    await engine.enqueuePutThumb(documentId, record?.revision ?? 0);
  };
  if (written && version === undefined) {
    await queue();
    return;
  }
  const adapter = engine.providers.adapter(providerId);
  try {
    if (!adapter.putThumbnail) throw new Error("This storage keeps no thumbnails.");
    await adapter.putThumbnail(documentId, bytes, version);
  } catch (e) {
    if (!written) throw e;
    await queue();
  }
}

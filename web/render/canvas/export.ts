// Raster exports of scene nodes and page thumbnails through one shared headless renderer:
// drawn supersampled, scaled down, trimmed of transparent margins and encoded as PNG, JPEG or
// WebP (through the page's canvas encoder when CanvasKit's cannot encode the format).

import type { CanvasKit, Image, Surface } from "canvaskit-wasm";
import { createLogger } from "../../shell/log";
import { absoluteMatrix, unionBoxes, visualBounds, type Box } from "../geometry/bounds";
import type { SceneGraph } from "../scene";
import { drawNode } from "./draw";
import { colourArray } from "./paint";
import { RASTER_MIME, RasterError, rasterTexts, supersampleFactor, targetSize, trimBox, type RasterFormat } from "./raster-rules";
import { SceneRenderer } from "./renderer";
import { thumbnailFrame } from "./thumbnail-frame";

const log = createLogger("Renderer");

let shared: Promise<SceneRenderer> | null = null;

/** The one headless renderer, made on first use; a failed start is forgotten. */
export function headlessRenderer(): Promise<SceneRenderer> {
  if (!shared) {
    shared = SceneRenderer.create();
    shared.catch(() => {
      shared = null;
    });
  }
  return shared;
}

function makeSurface(ck: CanvasKit, w: number, h: number): Surface {
  let surface: Surface | null = null;
  try {
    surface = ck.MakeSurface(w, h);
  } catch {
    surface = null;
  }
  if (!surface) throw new RasterError(rasterTexts.outOfMemory(w, h));
  return surface;
}

/**
 * Draws the region of the page into a `width` × `height` image: supersampled by 2 while that stays
 * within the largest image, then scaled down with linear filtering.
 */
function drawRegion(renderer: SceneRenderer, scene: SceneGraph, region: Box, width: number, height: number, draw: (canvas: ReturnType<Surface["getCanvas"]>) => void, background: Float32Array | null): Image {
  const { ck } = renderer;
  const target = targetSize(width, height);
  const k = supersampleFactor(target.width, target.height);
  const big = makeSurface(ck, target.width * k, target.height * k);
  let large: Image | null = null;
  try {
    const canvas = big.getCanvas();
    canvas.clear(background ?? ck.TRANSPARENT);
    canvas.scale((target.width * k) / region.width, (target.height * k) / region.height);
    canvas.translate(-region.x, -region.y);
    renderer.state(scene);
    draw(canvas);
    big.flush();
    large = big.makeImageSnapshot();
  } finally {
    big.dispose();
  }
  if (k === 1) return large;
  const small = makeSurface(ck, target.width, target.height);
  try {
    const canvas = small.getCanvas();
    // The surface starts transparent, so the scaled picture replaces its pixels rather than
    // blending over them: the same pixels without reading the destination.
    const paint = new ck.Paint();
    paint.setBlendMode(ck.BlendMode.Src);
    canvas.drawImageRectOptions(large, ck.XYWHRect(0, 0, large.width(), large.height()), ck.XYWHRect(0, 0, target.width, target.height), ck.FilterMode.Linear, ck.MipmapMode.None, paint);
    paint.delete();
    small.flush();
    return small.makeImageSnapshot();
  } finally {
    large.delete();
    small.dispose();
  }
}

function pixelsOf(ck: CanvasKit, image: Image): Uint8Array | null {
  const pixels = image.readPixels(0, 0, { width: image.width(), height: image.height(), colorType: ck.ColorType.RGBA_8888, alphaType: ck.AlphaType.Unpremul, colorSpace: ck.ColorSpace.SRGB });
  return pixels instanceof Uint8Array ? pixels : pixels ? new Uint8Array(pixels.buffer) : null;
}

/** The pixels through the page's 2D canvas encoder; null (logged) when there is none or it fails. */
export async function encodeRasterFallback(pixels: Uint8Array, width: number, height: number, format: RasterFormat, quality: number): Promise<Uint8Array | null> {
  try {
    const canvas: OffscreenCanvas | HTMLCanvasElement = typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(width, height)
      : typeof document !== "undefined" ? Object.assign(document.createElement("canvas"), { width, height })
      : (() => { throw new Error("no canvas to encode with"); })();
    const context = canvas.getContext("2d") as OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D | null;
    if (!context) throw new Error("no 2D context");
    context.putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
    const type = RASTER_MIME[format];
    const q = Math.max(0, Math.min(100, quality)) / 100;
    const blob = "convertToBlob" in canvas ? await canvas.convertToBlob({ type, quality: q })
      : await new Promise<Blob | null>((ok) => (canvas as HTMLCanvasElement).toBlob(ok, type, q));
    if (!blob || blob.type !== type) throw new Error(`the canvas gave ${blob?.type ?? "nothing"}`);
    return new Uint8Array(await blob.arrayBuffer());
  } catch (e) {
    log.error(rasterTexts.encodeFallbackFailed, e);
    return null;
  }
}

async function encode(ck: CanvasKit, image: Image, format: RasterFormat, quality: number): Promise<Uint8Array | null> {
  const kind = format === "PNG" ? ck.ImageFormat.PNG : format === "JPG" ? ck.ImageFormat.JPEG : ck.ImageFormat.WEBP;
  const q = Math.max(0, Math.min(100, Number.isFinite(quality) ? quality : 100));
  let bytes: Uint8Array | null = null;
  try {
    bytes = image.encodeToBytes(kind, q);
  } catch {
    bytes = null;
  }
  if (bytes && bytes.length > 0) return bytes;
  if (format === "PNG") return null;
  const pixels = pixelsOf(ck, image);
  return pixels ? encodeRasterFallback(pixels, image.width(), image.height(), format, q) : null;
}

export interface RasterRequest {
  scene: SceneGraph;
  pageId: string;
  nodeIds: readonly string[];
  width: number;
  height: number;
  format: RasterFormat;
  quality?: number;
  trimTransparent?: boolean;
}

/**
 * The nodes as one image of `width` × `height` pixels over their visual bounds; null when they draw nothing
 * or the image cannot be encoded. Throws a RasterError with the size texts for images too large to render.
 */
export async function exportNodesAsRaster(request: RasterRequest, renderer?: SceneRenderer): Promise<Uint8Array | null> {
  const { scene, nodeIds } = request;
  targetSize(request.width, request.height);
  const r = renderer ?? (await headlessRenderer());
  const restore = await r.prepareForExport(scene, request.pageId, nodeIds);
  let image: Image | null = null;
  try {
    let bounds: Box | null = null;
    for (const id of nodeIds) bounds = unionBoxes(bounds, visualBounds(scene, id));
    if (!bounds || !(bounds.width > 0) || !(bounds.height > 0)) return null;
    image = drawRegion(r, scene, bounds, request.width, request.height, (canvas) => {
      // The surface's own clip: the whole surface.
      const state = r.state(scene, true);
      for (const id of nodeIds) {
        const node = scene.nodes.get(id);
        if (!node) continue;
        const parent = node.parentId ? scene.nodes.get(node.parentId) : undefined;
        const m = parent ? absoluteMatrix(scene, parent) : [1, 0, 0, 1, 0, 0];
        canvas.save();
        canvas.concat([m[0], m[2], m[4], m[1], m[3], m[5], 0, 0, 1]);
        drawNode(state, canvas, id);
        canvas.restore();
      }
    }, null);
    if (request.trimTransparent) {
      const pixels = pixelsOf(r.ck, image);
      const box = pixels ? trimBox(pixels, image.width(), image.height()) : null;
      if (box) {
        const cut = cropImage(r.ck, image, box);
        if (cut !== image) {
          image.delete();
          image = cut;
        }
      }
    }
    return await encode(r.ck, image, request.format, request.quality ?? 100);
  } finally {
    image?.delete();
    restore();
  }
}

function cropImage(ck: CanvasKit, image: Image, box: { x: number; y: number; width: number; height: number }): Image {
  const surface = makeSurface(ck, box.width, box.height);
  try {
    const canvas = surface.getCanvas();
    canvas.clear(ck.TRANSPARENT);
    canvas.drawImage(image, -box.x, -box.y, null);
    surface.flush();
    return surface.makeImageSnapshot();
  } finally {
    surface.dispose();
  }
}

/** A PNG of the page's busiest part at `width` × `height` on the page colour; null when the page is empty. */
export async function headlessRenderThumbnail(scene: SceneGraph, pageId: string, width: number, height: number, renderer?: SceneRenderer): Promise<Uint8Array | null> {
  const page = scene.nodes.get(pageId);
  if (!page) return null;
  const r = renderer ?? (await headlessRenderer());
  const visible = page.childIds.filter((id) => scene.nodes.get(id)?.visible);
  const boxes = visible.map((id) => visualBounds(scene, id)).filter((b): b is Box => b !== null);
  const frame = thumbnailFrame(boxes, width, height);
  if (!frame) return null;
  const restore = await r.prepareForExport(scene, pageId, visible);
  let image: Image | null = null;
  try {
    const fill = page.fills.find((f) => f.visible && f.type === "SOLID");
    const background = colourArray(r.ck, fill ? fill.color : r.pageColor, fill ? fill.opacity : 1);
    image = drawRegion(r, scene, frame, width, height, (canvas) => r.renderSceneToCanvas(canvas, scene, pageId), background);
    return await encode(r.ck, image, "PNG", 100);
  } finally {
    image?.delete();
    restore();
  }
}

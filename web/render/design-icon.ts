// The picture a saved design file shows in the file manager: the design's thumbnail, its frame
// rendered by the desktop app's export view and drawn on the thumbnail's canvas, as a PNG data URL.

import { base64 } from "../document/page/assets";
import type { DesignDocument, Item } from "../document/model";
import { writeDesign } from "../document/page";
import { loadOfflineRuntime } from "../document/runtime";
import { renderThumbnail, type ThumbnailCapture, type ThumbnailDeps } from "../document/storage/thumbnails";
import { renderWithWebKit } from "./container";
import { frameRoutes } from "./share";

const NOT_RENDERED = "The frame did not render.";

interface RenderedPicture {
  bytes: Uint8Array;
  /** The frame's laid-out size, in CSS pixels. */
  width: number;
  height: number;
  scale: number;
}

/** The width and height a PNG's header gives; null when the bytes are no PNG. */
export function pngSize(bytes: Uint8Array): { width: number; height: number } | null {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (bytes.length < 24 || signature.some((b, i) => bytes[i] !== b)) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const width = view.getUint32(16);
  const height = view.getUint32(20);
  return width > 0 && height > 0 ? { width, height } : null;
}


export interface DesignIconDeps {
  /** Renders one frame of the design page as a PNG at a whole scale. */
  renderFrame(html: string, route: string, scale: number): Promise<Uint8Array | null>;
  /** The part of a rendered picture the thumbnail shows. */
  crop(bytes: Uint8Array, width: number, height: number): Promise<CanvasImageSource>;
  createCanvas?: ThumbnailDeps["createCanvas"];
}

const hostDeps: DesignIconDeps = {
  async renderFrame(html, route, scale) {
    const [frame] = await renderWithWebKit(html, [route], "png", scale);
    return frame?.bytes ?? null;
  },
  crop: (bytes, width, height) => createImageBitmap(new Blob([bytes as BlobPart], { type: "image/png" }), 0, 0, width, height),
};

/**
 * The drawing of a design's thumbnail through the desktop app's export view. The shown frame is
 * rendered once, at the smallest whole scale the thumbnail needs; a tall frame is cut where the
 * thumbnail cuts it.
 */
export async function webKitThumbnailDeps(doc: DesignDocument, deps: DesignIconDeps = hostDeps): Promise<ThumbnailDeps> {
  const { html } = await writeDesign(doc, { mode: "single-file", ...(await loadOfflineRuntime()) });
  const routes = frameRoutes(doc);
  const rendered = new Map<string, Promise<RenderedPicture | null>>();
  const render = (item: Item, scale: number) => {
    const key = `${item.id}@${scale}`;
    let picture = rendered.get(key);
    if (!picture) {
      picture = deps.renderFrame(html, routes.get(item.id)!, scale).then((bytes) => {
        const size = bytes && pngSize(bytes);
        return bytes && size ? { bytes, width: size.width / scale, height: size.height / scale, scale } : null;
      });
      rendered.set(key, picture);
    }
    return picture;
  };
  return {
    async frameSize(_doc, _page, item) {
      if (!routes.has(item.id)) return null;
      const picture = await render(item, 1);
      if (!picture) throw new Error(NOT_RENDERED);
      return { width: picture.width, height: picture.height };
    },
    async captureFrame(_doc, _page, item, capture: ThumbnailCapture) {
      // Past one CSS pixel per thumbnail pixel, a sharper picture is rendered (the export view's scales are 1 to 3).
      const scale = Math.min(3, Math.max(1, Math.ceil(capture.scale)));
      const picture = (await render(item, scale)) ?? (await render(item, 1));
      if (!picture) throw new Error(NOT_RENDERED);
      const width = Math.min(Math.round(capture.width * picture.scale), Math.round(picture.width * picture.scale));
      const height = Math.min(Math.round(capture.height * picture.scale), Math.round(picture.height * picture.scale));
      return deps.crop(picture.bytes, width, height);
    },
    createCanvas: deps.createCanvas,
  };
}

/** The design's thumbnail as a PNG data URL, drawn through the desktop app's export view. */
export async function drawDesignIcon(doc: DesignDocument, deps: DesignIconDeps = hostDeps): Promise<string> {
  const png = await renderThumbnail(doc, await webKitThumbnailDeps(doc, deps), "image/png");
  return `data:image/png;base64,${base64(png)}`;
}

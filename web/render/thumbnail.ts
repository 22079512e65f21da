// The thumbnail of a stored design, the 720 × 400 picture its card shows: in the desktop app drawn
// from the export view's rendering, in a browser from the frame laid out in a hidden frame
// document of this page and painted there.

import type { DesignDocument, Item } from "../document/model";
import { renderThumbnail, type ThumbnailCapture, type ThumbnailDeps } from "../document/storage/thumbnails";
import { hostPresent } from "../shell/env";
import type { StagedFrame } from "./browser/frame";

export const THUMBNAIL_TYPE = "image/jpeg";

/** What the browser's drawing needs of the frame staging and painting, replaceable in tests. */
export interface BrowserStage {
  stage(doc: DesignDocument, item: Item): Promise<StagedFrame>;
  paint(staged: StagedFrame, options: { scale: number; width: number; height: number }): Promise<CanvasImageSource>;
}

const pageStage: BrowserStage = {
  async stage(doc, item) {
    const { stageFrame } = await import("./browser/frame");
    return stageFrame(doc, { item, name: item.component });
  },
  async paint(staged, options) {
    const { captureStage } = await import("./browser/frame");
    const picture = await captureStage(staged, { type: "image/png", ...options });
    return createImageBitmap(picture);
  },
};

/**
 * The drawing of a thumbnail in this page: the shown frame is staged once, measured, and painted
 * at the thumbnail's scale; `dispose` takes the staged frame away again.
 */
export function browserThumbnailDeps(stage: BrowserStage = pageStage): ThumbnailDeps & { dispose(): void } {
  let staged: { id: string; frame: Promise<StagedFrame> } | null = null;
  const staging = (doc: DesignDocument, item: Item) => {
    if (staged?.id !== item.id) {
      dispose();
      staged = { id: item.id, frame: stage.stage(doc, item) };
    }
    return staged.frame;
  };
  function dispose(): void {
    const was = staged;
    staged = null;
    void was?.frame.then((s) => s.dispose(), () => undefined);
  }
  return {
    async frameSize(doc, _page, item) {
      const box = (await staging(doc, item)).frame.getBoundingClientRect();
      return { width: box.width, height: box.height };
    },
    async captureFrame(doc, _page, item, capture: ThumbnailCapture) {
      return stage.paint(await staging(doc, item), { scale: capture.scale, width: capture.width, height: capture.height });
    },
    dispose,
  };
}

/** Draws a design's thumbnail as JPEG bytes, the desktop app's way or the browser's. */
export async function drawThumbnail(doc: DesignDocument, inHost: boolean = hostPresent): Promise<Uint8Array> {
  if (inHost) {
    const { webKitThumbnailDeps } = await import("./design-icon");
    return renderThumbnail(doc, await webKitThumbnailDeps(doc), THUMBNAIL_TYPE);
  }
  const deps = browserThumbnailDeps();
  try {
    return await renderThumbnail(doc, deps, THUMBNAIL_TYPE);
  } finally {
    deps.dispose();
  }
}

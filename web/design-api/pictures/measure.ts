// Layer boxes read from the canvas: a hidden canvas surface draws the call's copy of the design
// (which the editor's canvas does not show yet) and the boxes are read from it.

import type { DesignDocument } from "../../document/model";
import { createStore } from "../../document/store";
import { createCanvasSurface } from "../../session/canvas/surface";
import { createUiStore } from "../../session/canvas/ui-store";
import type { Box, ShotTarget } from "./types";

/** The viewport the hidden canvas lays screens out in, as the export view's first size. */
const VIEW = { width: 1280, height: 800 };
/** Offscreen items are laid out in full, so that boxes far from the viewport are exact. */
const FULL_LAYOUT = "[data-pv-item]{content-visibility:visible!important}";

/** Boxes of the targets from the top left of their screens, by target key; a target not drawn (or of no size) has none. */
export async function measureOnCanvas(doc: DesignDocument, targets: readonly ShotTarget[]): Promise<Map<string, Box>> {
  const boxes = new Map<string, Box>();
  const byPage = new Map<string, ShotTarget[]>();
  for (const t of targets) {
    const page = doc.pages.find((p) => p.items.some((i) => i.id === t.item));
    if (page) byPage.set(page.id, [...(byPage.get(page.id) ?? []), t]);
  }
  if (byPage.size === 0) return boxes;
  const host = document.createElement("div");
  host.setAttribute("aria-hidden", "true");
  // In the viewport but unseen: WebKit slows animation frames down in frames off screen.
  Object.assign(host.style, { position: "fixed", left: "0", top: "0", width: `${VIEW.width}px`, height: `${VIEW.height}px`, overflow: "hidden", opacity: "0", zIndex: "-2147483647", pointerEvents: "none" });
  document.body.append(host);
  const ui = createUiStore();
  const surface = createCanvasSurface({ store: createStore(doc) }, ui);
  try {
    for (const [pageId, list] of byPage) {
      ui.setState({ pageId, viewport: { x: 0, y: 0, scale: 1 } });
      if (!surface.document) {
        surface.mount(host);
        await surface.loaded;
        const style = surface.document!.createElement("style");
        style.textContent = FULL_LAYOUT;
        surface.document!.head.append(style);
      }
      await surface.ready();
      for (const t of list) {
        const screen = surface.hostBoxOf(t.item);
        if (!screen) continue;
        const own = t.node ? surface.hostBoxOf(t.node) : screen;
        if (!own || own.width <= 0 || own.height <= 0) continue;
        boxes.set(t.key, { x: own.x - screen.x, y: own.y - screen.y, width: own.width, height: own.height });
      }
    }
  } finally {
    surface.unmount();
    host.remove();
  }
  return boxes;
}

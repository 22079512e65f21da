// Smart zoom: a double click with the hand tool (or with Space, or Control without Command)
// zooms in on the layer under the pointer, and the same gesture again returns to the view
// before it. The host's "smart-zoom" event is followed too, for a host whose trackpad reports
// the gesture; the one under GTK never sends it.

import { EVENTS } from "../../shell/events";
import { hostPresent } from "../../shell/env";
import { createLogger } from "../../shell/log";
import { listenHere } from "../../shell/windows";
import { fitViewport, hostRectToWorld, type Point, type UiStore, type Viewport } from "../canvas";
import type { TabContext } from "../design";
import { zoomToSelection } from "../editor/fit";

export const SMART_ZOOM_MARGIN = 64;
export const SMART_ZOOM_MAX_SCALE = 4;

const log = createLogger("Editor");

/** The layer a single click would pick from the chain under the pointer (top item first), or null. */
export type SmartZoomPick = (chain: readonly string[], selection: readonly string[]) => string | null;

interface Memory {
  from: Viewport;
  to: Viewport;
}

// One memory per canvas: a tab has one UI store and one canvas view.
const memories = new WeakMap<UiStore, Memory>();
// A double click is handled once, whether the canvas view's listener or the press code got it first.
const handled = new WeakSet<object>();

/** Viewports this close look the same on screen. */
export function sameViewport(a: Viewport, b: Viewport): boolean {
  return Math.abs(a.x - b.x) < 0.5 && Math.abs(a.y - b.y) < 0.5 && Math.abs(a.scale - b.scale) < 0.0001;
}

/** Only while designing and not typing into a layer. */
export function smartZoomAllowed(ctx: TabContext): boolean {
  const { mode, editingText } = ctx.ui.getState();
  return mode === "design" && editingText === null;
}

/** Zooms in on what is under a client point, or back to the view before the last smart zoom. */
export function smartZoomAt(ctx: TabContext, client: Point, pick: SmartZoomPick): void {
  const { ui, surface } = ctx;
  const { viewport: before, selection } = ui.getState();
  const memory = memories.get(ui);
  if (memory && sameViewport(before, memory.to)) {
    ui.setState({ viewport: memory.from });
    memories.delete(ui);
    return;
  }
  const id = pick(surface.chainAt(surface.clientToHost(client.x, client.y)), selection);
  const box = id === null ? null : surface.hostBoxOf(id);
  const size = surface.hostSize;
  if (box && (box.width > 0 || box.height > 0) && size.width > 0 && size.height > 0) {
    ui.setState({ viewport: fitViewport(hostRectToWorld(before, box), size, SMART_ZOOM_MARGIN, SMART_ZOOM_MAX_SCALE) });
  } else {
    zoomToSelection(ctx);
  }
  memories.set(ui, { from: before, to: ui.getState().viewport });
}

type DoubleClick = Pick<MouseEvent, "clientX" | "clientY" | "ctrlKey" | "metaKey" | "preventDefault" | "stopPropagation">;

/**
 * The double-click trigger: with the hand tool, Space held, or Control without Command, the
 * double click is stopped and zooms. True when it was taken (also when it was taken before).
 */
export function smartZoomOnDoubleClick(ctx: TabContext, event: DoubleClick, pick: SmartZoomPick): boolean {
  if (handled.has(event)) return true;
  if (!smartZoomAllowed(ctx)) return false;
  const { tool, spaceHeld } = ctx.ui.getState();
  if (!(tool === "hand" || spaceHeld || (event.ctrlKey && !event.metaKey))) return false;
  handled.add(event);
  event.preventDefault();
  event.stopPropagation();
  smartZoomAt(ctx, { x: event.clientX, y: event.clientY }, pick);
  return true;
}

/** Installs smart zoom on the canvas view's element; returns the function that removes it. */
export function installSmartZoom(ctx: TabContext, element: HTMLElement, pick: SmartZoomPick): () => void {
  // Capture: the zoom comes before the canvas's own double-click handling.
  const onDoubleClick = (e: MouseEvent) => void smartZoomOnDoubleClick(ctx, e, pick);
  element.addEventListener("dblclick", onDoubleClick, true);
  let removed = false;
  let unlisten: (() => void) | null = null;
  if (hostPresent) {
    listenHere<{ x: number; y: number }>(EVENTS.smartZoom, ({ payload }) => {
      const top = element.ownerDocument.elementFromPoint(payload.x, payload.y);
      if (top && element.contains(top) && smartZoomAllowed(ctx)) smartZoomAt(ctx, payload, pick);
    }).then(
      (stop) => (removed ? stop() : (unlisten = stop)),
      (error: unknown) => log.warn("Could not follow smart zoom:", error),
    );
  }
  return () => {
    removed = true;
    element.removeEventListener("dblclick", onDoubleClick, true);
    unlisten?.();
  };
}

// The minimap's numbers: the snapshot of the page's drawn frames, when it is needed at
// all, and the transform that fits the frames and the visible area into its box.

import { pageOf } from "../../../editing/queries";
import type { TabContext } from "../../../design/context";
import { hasStories, showsComponent } from "../layers";
import { hostRectToWorld, unionRect, type Rect, type Size, type Viewport } from "../../viewport";

export const MINIMAP_WIDTH = 200;
export const MINIMAP_HEIGHT = 140;
export const MINIMAP_MARGIN = 8;
export const LABEL_MIN = { width: 32, height: 14 } as const;

export interface MinimapFrame {
  id: string;
  name: string;
  component: boolean;
  stories: boolean;
  /** In canvas-host pixels. */
  box: Rect;
}

export interface MinimapSnapshot {
  frames: MinimapFrame[];
  host: Size;
  view: Viewport;
}

export const EMPTY_SNAPSHOT: MinimapSnapshot = { frames: [], host: { width: 0, height: 0 }, view: { x: 0, y: 0, scale: 1 } };

export function minimapSnapshot(ctx: Pick<TabContext, "ui" | "surface" | "session">): MinimapSnapshot {
  const doc = ctx.session.store.document();
  const { pageId, viewport } = ctx.ui.getState();
  const frames = (pageOf(doc, pageId)?.items ?? []).flatMap((item): MinimapFrame[] => {
    const box = ctx.surface.hostBoxOf(item.id);
    if (!box) return [];
    return [{ id: item.id, name: item.component, component: showsComponent(doc, item.id, item.component), stories: hasStories(doc, item.component), box }];
  });
  return { frames, host: ctx.surface.hostSize, view: viewport };
}

const sameRect = (a: Rect, b: Rect) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;

export function sameSnapshot(a: MinimapSnapshot, b: MinimapSnapshot): boolean {
  return (
    a.host.width === b.host.width && a.host.height === b.host.height &&
    a.view.x === b.view.x && a.view.y === b.view.y && a.view.scale === b.view.scale &&
    a.frames.length === b.frames.length &&
    a.frames.every((f, i) => {
      const g = b.frames[i];
      return f.id === g.id && f.name === g.name && f.component === g.component && f.stories === g.stories && sameRect(f.box, g.box);
    })
  );
}

/** True when no frame reaches beyond an edge of the host, so the whole page is on screen already. */
export function allFramesInside(snapshot: MinimapSnapshot): boolean {
  const { width, height } = snapshot.host;
  return snapshot.frames.every((f) => f.box.x >= 0 && f.box.y >= 0 && f.box.x + f.box.width <= width && f.box.y + f.box.height <= height);
}

export interface MinimapTransform {
  scale: number;
  /** Minimap pixel = world × scale + offset. */
  x: number;
  y: number;
}

export interface MinimapWorld {
  frames: Array<MinimapFrame & { world: Rect }>;
  visible: Rect;
}

/** The frames and the visible area in canvas units. */
export function minimapWorld(snapshot: MinimapSnapshot): MinimapWorld {
  const toWorld = (r: Rect) => hostRectToWorld(snapshot.view, r);
  return {
    frames: snapshot.frames.map((f) => ({ ...f, world: toWorld(f.box) })),
    visible: toWorld({ x: 0, y: 0, ...snapshot.host }),
  };
}

/** Fits the frames and the visible area into the minimap, inside its margin, centred. */
export function fitMinimap(world: MinimapWorld): MinimapTransform {
  const all = unionRect([...world.frames.map((f) => f.world), world.visible])!;
  const width = Math.max(all.width, 1);
  const height = Math.max(all.height, 1);
  const inner = { width: MINIMAP_WIDTH - 2 * MINIMAP_MARGIN, height: MINIMAP_HEIGHT - 2 * MINIMAP_MARGIN };
  const scale = Math.min(inner.width / width, inner.height / height);
  return {
    scale,
    x: (MINIMAP_WIDTH - all.width * scale) / 2 - all.x * scale,
    y: (MINIMAP_HEIGHT - all.height * scale) / 2 - all.y * scale,
  };
}

export const toMinimap = (t: MinimapTransform, r: Rect): Rect => ({ x: r.x * t.scale + t.x, y: r.y * t.scale + t.y, width: r.width * t.scale, height: r.height * t.scale });

export const fromMinimap = (t: MinimapTransform, p: { x: number; y: number }) => ({ x: (p.x - t.x) / t.scale, y: (p.y - t.y) / t.scale });

export const showsLabel = (box: Rect) => box.width >= LABEL_MIN.width && box.height >= LABEL_MIN.height;

/** The view centred on a canvas point at the current zoom. */
export function centredOn(view: Viewport, host: Size, point: { x: number; y: number }): Viewport {
  return { ...view, x: host.width / 2 - point.x * view.scale, y: host.height / 2 - point.y * view.scale };
}

/** The view after the pointer moved (dx, dy) minimap pixels from where the drag started. */
export function dragged(start: Viewport, transform: MinimapTransform, dx: number, dy: number): Viewport {
  return { ...start, x: start.x - (dx / transform.scale) * start.scale, y: start.y - (dy / transform.scale) * start.scale };
}

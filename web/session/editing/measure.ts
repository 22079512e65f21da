// Boxes of rendered layers in canvas units, and what a gesture snaps to, measured once
// when the gesture starts.

import type { TabContext } from "../design/context";
import { hostRectToWorld, type Point, type Rect } from "../canvas/viewport";
import { findItem, pageOf } from "./queries";
import { snapTargetsOf, type TargetLayer } from "./snap-step";

export function worldBoxOf(ctx: TabContext, element: Element): Rect {
  return hostRectToWorld(ctx.ui.getState().viewport, ctx.surface.hostBox(element));
}

export function hostPointOf(ctx: TabContext, event: { clientX: number; clientY: number }): Point {
  return ctx.surface.clientToHost(event.clientX, event.clientY);
}

const layerIdOf = (el: Element) => el.getAttribute("data-pv-item") ?? el.getAttribute("data-pv-i")?.split(" ")[0] ?? el.getAttribute("data-pv");

/**
 * The boxes the dragged layers snap to: the page's other frames, or the first layer's siblings, parent and frame.
 * `hostBox` measures an element in host pixels (a gesture passes the one of its layout cache).
 */
export function measureSnapTargets(
  ctx: TabContext, ids: readonly string[], elements: readonly Element[], hostBox: (element: Element) => Rect = (el) => ctx.surface.hostBox(el),
): Rect[] {
  const viewport = ctx.ui.getState().viewport;
  const boxOf = (element: Element) => hostRectToWorld(viewport, hostBox(element));
  const doc = ctx.session.store.document();
  const first = ids[0];
  if (first === undefined) return [];
  if (findItem(doc, first)) {
    const page = pageOf(doc, ctx.ui.getState().pageId);
    const items: TargetLayer[] = [];
    for (const it of page?.items ?? []) {
      const el = ctx.surface.elementFor(it.id);
      if (el) items.push({ id: it.id, box: boxOf(el) });
    }
    return snapTargetsOf({ kind: "item", items, dragged: ids });
  }
  const own = elements[0];
  const parentEl = own?.parentElement;
  if (!own || !parentEl) return [];
  const dragged = new Set(elements);
  const siblings: TargetLayer[] = [];
  for (const child of parentEl.children) {
    if (dragged.has(child)) continue;
    siblings.push({ id: layerIdOf(child) ?? "", box: boxOf(child) });
  }
  const itemEl = own.closest("[data-pv-item]");
  const parentId = layerIdOf(parentEl) ?? "";
  const item = itemEl ? { id: layerIdOf(itemEl) ?? "", box: boxOf(itemEl) } : null;
  return snapTargetsOf({ kind: "layer", siblings, dragged: ids, parent: { id: parentId, box: boxOf(parentEl) }, item });
}

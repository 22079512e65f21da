// Where a layer dragged in its parent's layout would land: the container under the
// pointer, the index among its children and the line that shows it.

import type { DesignDocument } from "../../document/model";
import type { Line } from "../canvas/ui-store";
import type { Point, Rect } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { canHoldChildren } from "./queries";

/** The container's edge band that belongs to the parent rather than to the container. */
export const DROP_EDGE = 8;
/** Where the line sits in an empty container, inside its start. */
export const EMPTY_INSET = 4;

export interface DropTarget {
  containerId: string;
  /** Among the container's children that are not dragged. */
  index: number;
  /** The child the layers go before, or null for the end. */
  beforeId: string | null;
  /** Host coordinates. */
  line: Line;
}

const layerIdOf = (el: Element) => el.getAttribute("data-pv-i")?.split(" ")[0] ?? el.getAttribute("data-pv");

/** The one component of all dragged layers when it is used as an instance somewhere, else null. */
function sharedInstancedComponent(doc: DesignDocument, ids: readonly string[]): string | null {
  const components = new Set(ids.map((id) => doc.nodes.get(id)?.component));
  if (components.size !== 1) return null;
  const [name] = components;
  if (!name) return null;
  for (const n of doc.nodes.values()) if (n.kind === "instance" && n.of === name) return name;
  return null;
}

export function isRowLayout(style: CSSStyleDeclaration): boolean {
  return (style.display === "flex" || style.display === "inline-flex") && style.flexDirection.startsWith("row");
}

/** Host boxes of elements and the layout of containers, each measured once for a gesture. */
export interface LayoutCache {
  box(element: Element): Rect;
  container(element: Element, dragged: ReadonlySet<Element>): { row: boolean; children: { id: string; box: Rect }[] };
  /** The frame's elements under a host point, topmost first. */
  hits(point: Point): Element[];
  /** The frame's topmost element under a host point (of any kind), or null. */
  top(point: Point): Element | null;
}

export function createLayoutCache(ctx: TabContext): LayoutCache {
  const boxes = new Map<Element, Rect>();
  const containers = new Map<Element, { row: boolean; children: { id: string; box: Rect }[] }>();
  const cache: LayoutCache = {
    box(element) {
      let b = boxes.get(element);
      if (!b) boxes.set(element, (b = ctx.surface.hostBox(element)));
      return b;
    },
    hits: (point) => ctx.surface.hitElements(point),
    top: (point) => ctx.surface.hitTop(point),
    container(element, dragged) {
      let c = containers.get(element);
      if (!c) {
        const win = element.ownerDocument.defaultView!;
        const children = [...element.children].filter((e) => !dragged.has(e) && layerIdOf(e) !== null).map((e) => ({ id: layerIdOf(e)!, box: cache.box(e) }));
        containers.set(element, (c = { row: isRowLayout(win.getComputedStyle(element)), children }));
      }
      return c;
    },
  };
  return cache;
}

/** The index and line of a drop at `point` (host) among the children of `container` that are not dragged. */
export function dropSpot(
  ctx: TabContext, container: Element, point: Point, dragged: ReadonlySet<Element>, layout: LayoutCache = createLayoutCache(ctx),
): { index: number; beforeId: string | null; line: Line } {
  const { row, children } = layout.container(container, dragged);
  const box = layout.box(container);
  const across = (at: number): Line => (row
    ? { x1: at, y1: box.y, x2: at, y2: box.y + box.height }
    : { x1: box.x, y1: at, x2: box.x + box.width, y2: at });
  let last: Rect | null = null;
  for (let i = 0; i < children.length; i++) {
    const b = children[i].box;
    last = b;
    const mid = row ? b.x + b.width / 2 : b.y + b.height / 2;
    if (mid > (row ? point.x : point.y)) return { index: i, beforeId: children[i].id, line: across(row ? b.x : b.y) };
  }
  const end = last ? (row ? last.x + last.width : last.y + last.height) : (row ? box.x : box.y) + EMPTY_INSET;
  return { index: children.length, beforeId: null, line: across(end) };
}

export function findDropTarget(
  ctx: TabContext, point: Point, ids: readonly string[], dragged: ReadonlySet<Element>, layout: LayoutCache = createLayoutCache(ctx),
): DropTarget | null {
  const doc = ctx.session.store.document();
  const inDragged = (el: Element) => {
    for (const d of dragged) if (d.contains(el)) return true;
    return false;
  };
  const accepted = (e: Element) => !inDragged(e) && e.closest("[data-pv-item]") !== null;
  // The topmost element alone is a much cheaper hit test than the list of all; the list is only asked for when
  // the topmost is not the one. A move keeps the dragged layers out of hit testing, so that is seldom.
  const top = layout.top(point);
  const win = top?.ownerDocument.defaultView;
  const first = top && win && (top instanceof win.HTMLElement || top instanceof win.SVGElement) && accepted(top) ? top : null;
  let el: Element | null = first ?? layout.hits(point).find(accepted) ?? null;
  for (let svg = el?.closest("svg") ?? null; el && svg; svg = el?.closest("svg") ?? null) el = svg.parentElement;
  const component = sharedInstancedComponent(doc, ids);
  for (let cur = el; cur; cur = cur.parentElement) {
    if (cur.hasAttribute("data-pv-item")) return null;
    const id = cur.getAttribute("data-pv");
    if (!id || !canHoldChildren(doc, id)) continue;
    if (component !== null ? doc.nodes.get(id)?.component !== component : cur.closest("[data-pv-i]") !== null) continue;
    const box = layout.box(cur);
    const sx = Math.min(DROP_EDGE, box.width / 4);
    const sy = Math.min(DROP_EDGE, box.height / 4);
    const inside = point.x >= box.x + sx && point.x <= box.x + box.width - sx && point.y >= box.y + sy && point.y <= box.y + box.height - sy;
    if (inside || cur.parentElement?.hasAttribute("data-pv-item")) {
      return { containerId: id, ...dropSpot(ctx, cur, point, dragged, layout) };
    }
  }
  return null;
}

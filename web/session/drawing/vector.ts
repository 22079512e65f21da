// Vector layers of the drawing tools: an `svg` holding one `path`, fitted to the path's
// whole-unit bounds, and the polygon, star and arrow shapes.

import type { Attr } from "../../document/model";
import { pathBounds, printPath, translatePath, type Anchor, type Path, type Point, type Rect } from "../geometry";
import { worldRectToHost } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import type { InsertContainer, InsertRequest } from "./insert";
import { element, literal, sizeProps, type Paint } from "./templates";

export interface VectorSpec {
  /** Canvas coordinates. */
  path: Path;
  paint: Paint;
  name: string;
  classes?: string[];
}

const corner = (p: Point): Anchor => ({ x: p.x, y: p.y, in: null, out: null });

/** The whole-unit box around a path (at least 1 by 1), or null for an empty path. */
export function vectorBounds(path: Path): Rect | null {
  const b = pathBounds(path);
  if (!b) return null;
  const x = Math.floor(b.x);
  const y = Math.floor(b.y);
  return { x, y, width: Math.max(1, Math.ceil(b.x + b.width) - x), height: Math.max(1, Math.ceil(b.y + b.height) - y) };
}

const num = (v: number) => String(Number(v.toFixed(2)));

/** The insert request of a vector: its `svg` sized to the bounds and its `path` moved to the origin. */
export function vectorRequest(ctx: Pick<TabContext, "ui">, spec: VectorSpec, container?: InsertContainer | null): InsertRequest | null {
  const bounds = vectorBounds(spec.path);
  if (!bounds) return null;
  const d = printPath(translatePath(spec.path, -bounds.x, -bounds.y));
  const size = { width: bounds.width, height: bounds.height };
  return {
    name: spec.name,
    box: worldRectToHost(ctx.ui.getState().viewport, bounds),
    size,
    container,
    build(props, place, engine) {
      const svgId = place.ids.next();
      const pathId = place.ids.next();
      const classes = engine.write(["overflow-visible", ...(spec.classes ?? [])], { ...sizeProps(size), ...props });
      const paint: Attr[] = Object.entries(spec.paint).map(([name, value]) => literal(name, value));
      return [
        element(svgId, place, "svg", classes, [literal("data-name", spec.name), literal("viewBox", `0 0 ${num(bounds.width)} ${num(bounds.height)}`)], [pathId]),
        element(pathId, { component: place.component, parentId: svgId }, "path", [], [literal("d", d), ...paint]),
      ];
    },
  };
}

/** Points on a circle from −90°, every other one at `inner` times the radius when given. */
function ring(count: number, inner?: number): Point[] {
  return Array.from({ length: count }, (_, i) => {
    const angle = -Math.PI / 2 + (i * 2 * Math.PI) / count;
    const r = inner !== undefined && i % 2 === 1 ? inner : 1;
    return { x: r * Math.cos(angle), y: r * Math.sin(angle) };
  });
}

/** The points' extent scaled to fill the box. */
function fitted(points: Point[], box: Rect): Path {
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const minX = Math.min(...xs);
  const minY = Math.min(...ys);
  const w = Math.max(...xs) - minX || 1;
  const h = Math.max(...ys) - minY || 1;
  const anchors = points.map((p) => corner({ x: box.x + ((p.x - minX) / w) * box.width, y: box.y + ((p.y - minY) / h) * box.height }));
  return [{ closed: true, anchors }];
}

export const STAR_INNER = 0.382;

/** The polygon (3 vertices) or star (10 points) filling a box in canvas units. */
export function shapePath(shape: "polygon" | "star", box: Rect): Path {
  return fitted(shape === "polygon" ? ring(3) : ring(10, STAR_INNER), box);
}

const HEAD = 12;
const HEAD_TURN = Math.PI / 6;

/** The arrow from start to end: the shaft, and a head of two 30° barbs unless the arrow has no length. */
export function arrowPath(start: Point, end: Point): Path {
  const shaft = { closed: false, anchors: [corner(start), corner(end)] };
  const length = Math.hypot(end.x - start.x, end.y - start.y);
  if (length === 0) return [shaft];
  const size = Math.min(HEAD, length / 2);
  const back = Math.atan2(start.y - end.y, start.x - end.x);
  const barb = (turn: number) => corner({ x: end.x + size * Math.cos(back + turn), y: end.y + size * Math.sin(back + turn) });
  return [shaft, { closed: false, anchors: [barb(HEAD_TURN), corner(end), barb(-HEAD_TURN)] }];
}

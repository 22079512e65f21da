// Vector layers of the drawing tools, placed as the shape operations place theirs, and the
// polygon, star and arrow shapes.

import { placeVector, type Anchor, type Path, type Point, type Rect, type VectorSpec } from "../geometry";
import { selectLayers } from "../canvas/ui-store";
import type { TabContext } from "../design/context";
import { classEngineOf, tryEdit } from "../editing/apply";
import type { InsertContainer, Inserted } from "./insert";

const corner = (p: Point): Anchor => ({ x: p.x, y: p.y, in: null, out: null });

/** Places a vector as the shape operations do, records it ("Add {name}" unless labelled) and selects it. */
export function placeVectorLayer(ctx: TabContext, spec: VectorSpec, container: InsertContainer | null, label = `Add ${spec.name}`): Inserted | null {
  let placed: Inserted | null = null;
  const recorded = tryEdit(ctx, label, () => {
    const engine = classEngineOf(ctx);
    const made = engine ? placeVector(ctx, engine, ctx.session.store.document(), spec, container) : null;
    placed = made ? { id: made.itemId ?? made.id, rootId: made.id } : null;
    return made?.ops ?? [];
  });
  if (!recorded || !placed) return null;
  const { id } = placed as Inserted;
  selectLayers(ctx.ui, [id]);
  return placed;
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

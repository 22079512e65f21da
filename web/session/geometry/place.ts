// New vectors in a design: an `svg` with one `path` made from a path in canvas coordinates, placed into a
// container (in its flow or at an absolute inset), on the page as a new frame, or in place of another layer.
import type { ClassEngine } from "../../document/class-engine";
import type { Attr, DesignDocument, ElementNode, Literal, NodeId, Operation } from "../../document/model";
import { worldRectToHost, type Rect } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { documentIds } from "../editing/duplicate";
import { worldBoxOf } from "../editing/measure";
import { insetProps, offsetsOf } from "../editing/move";
import { insertOps } from "../drawing/insert";
import { findItem, itemOfComponent, positionInParent } from "../editing/queries";
import { formatNumber, pathBounds, printPath, translatePath, type Path } from "./path";

/** Presentation attributes for the new `path`, camel-cased as they are written. */
export type Paint = Record<string, Literal>;

export interface VectorSpec {
  /** In canvas coordinates. */
  path: Path;
  paint: Paint;
  name: string;
  classes?: readonly string[];
}

/** Where a vector goes: a container layer, or none for a new frame on the page. */
export type VectorContainer = { id: NodeId; element?: Element | null } | null;

export interface PlacedVector {
  ops: Operation[];
  /** The new `svg`. */
  id: NodeId;
  /** The new frame's item when one was made. */
  itemId?: string;
}

/** The path's bounds on whole units, at least 1 × 1; null for an empty path. */
export function wholeBounds(path: Path): Rect | null {
  const b = pathBounds(path);
  if (!b) return null;
  const x = Math.floor(b.x);
  const y = Math.floor(b.y);
  return { x, y, width: Math.max(1, Math.ceil(b.x + b.width) - x), height: Math.max(1, Math.ceil(b.y + b.height) - y) };
}

const attr = (name: string, value: Literal): Attr => ({ name, value: { kind: "literal", value } });

/** The `svg` and its `path`, root first, with the path moved to the origin of its bounds. */
function vectorNodes(
  ids: { next(): string }, component: string, parentId: NodeId | null, spec: VectorSpec, bounds: Rect, engine: ClassEngine, extra: Record<string, unknown> = {},
): [ElementNode, ElementNode] {
  const svgId = ids.next();
  const pathId = ids.next();
  const d = printPath(translatePath(spec.path, -bounds.x, -bounds.y));
  const view = [0, 0, bounds.width, bounds.height].map((v) => formatNumber(v, 2)).join(" ");
  const classes = engine.write(["overflow-visible", ...(spec.classes ?? [])], { width: bounds.width, height: bounds.height, ...extra });
  const svg: ElementNode = {
    id: svgId, parentId, component, kind: "element", tag: "svg",
    className: { classes, parts: [] }, attrs: [attr("data-name", spec.name), attr("viewBox", view)], childIds: [pathId],
  };
  const path: ElementNode = {
    id: pathId, parentId: svgId, component, kind: "element", tag: "path",
    className: { classes: [], parts: [] }, attrs: [attr("d", d), ...Object.entries(spec.paint).map(([n, v]) => attr(n, v))], childIds: [],
  };
  return [svg, path];
}

const styleOf = (el: Element) => el.ownerDocument.defaultView!.getComputedStyle(el);
/**
 * The operations that place the vector as any new layer is placed: in the container's flow, at an
 * absolute inset inside it, or as a new frame on the page. The caller records them under its own
 * label. Null for an empty path.
 */
export function placeVector(ctx: TabContext, engine: ClassEngine, doc: DesignDocument, spec: VectorSpec, container: VectorContainer): PlacedVector | null {
  const bounds = wholeBounds(spec.path);
  if (!bounds) return null;
  const target = container ? doc.nodes.get(container.id) : undefined;
  const element = container ? container.element ?? ctx.surface.elementFor(container.id) : null;
  const made = insertOps(ctx, {
    name: spec.name,
    box: worldRectToHost(ctx.ui.getState().viewport, bounds),
    size: { width: bounds.width, height: bounds.height },
    container: container && target?.kind === "element" && element ? { id: container.id, element } : null,
    build: (_size, place, engine) => vectorNodes(place.ids, place.component, place.parentId, spec, bounds, engine),
  }, engine, doc);
  if (!made) return null;
  const { id, rootId } = made.inserted;
  return { ops: made.ops, id: rootId, ...(id !== rootId ? { itemId: id } : {}) };
}

/** The operations that put the vector where the layer is, removing the layer; null for an empty path. */
export function replaceByVector(ctx: TabContext, engine: ClassEngine, doc: DesignDocument, id: NodeId, spec: VectorSpec): PlacedVector | null {
  const bounds = wholeBounds(spec.path);
  if (!bounds) return null;
  const ids = documentIds(doc);
  const node = doc.nodes.get(id);
  // A frame stands for its root: the root is replaced and the frame takes the vector's box.
  const found = findItem(doc, id) ?? (node && node.parentId === null ? itemOfComponent(doc, node.component) : undefined);
  if (found) {
    const component = doc.components.get(found.item.component);
    if (!component) return null;
    const [svg, path] = vectorNodes(ids, component.name, null, spec, bounds, engine);
    const ops: Operation[] = [];
    if (component.rootId !== null) ops.push({ op: "remove", id: component.rootId });
    ops.push({ op: "insert", component: component.name, parentId: null, index: 0, nodes: [svg, path] });
    ops.push({ op: "item", pageId: found.page.id, index: found.index, set: { ...found.item, ...bounds } });
    return { ops, id: svg.id, itemId: found.item.id };
  }
  const where = positionInParent(doc, id);
  if (!node || !where) return null;
  const parent = doc.nodes.get(where.parentId)!;
  const element = ctx.surface.elementFor(id);
  let extra: Record<string, unknown> = {};
  if (element && /^(absolute|fixed)$/.test(styleOf(element).position)) {
    const at = offsetsOf(element);
    if (at) {
      const box = worldBoxOf(ctx, element);
      const dx = bounds.x - box.x;
      const dy = bounds.y - box.y;
      const used = node.kind === "element" ? engine.read(node.className.classes).props.inset : undefined;
      extra = {
        position: styleOf(element).position,
        ...insetProps(used as Parameters<typeof insetProps>[0], {
          left: at.left + dx, top: at.top + dy,
          right: at.right - (bounds.x + bounds.width - box.x - box.width), bottom: at.bottom - (bounds.y + bounds.height - box.y - box.height),
        }),
      };
    }
  }
  const nodes = vectorNodes(ids, parent.component, parent.id, spec, bounds, engine, extra);
  return {
    ops: [{ op: "insert", component: parent.component, parentId: parent.id, index: where.index, nodes }, { op: "remove", id }],
    id: nodes[0].id,
  };
}

// The one placement rule of every new layer: into the container under it (in its flow,
// or at an absolute inset), or on empty canvas as the root of a new component shown by
// a new frame on the page. Drawing, paste, drop and quick insert all end here.

import type { ClassEngine, WriteProps } from "../../document/class-engine";
import type { DesignDocument, Item, Node, Operation } from "../../document/model";
import { hostRectToWorld, type Rect } from "../canvas/viewport";
import { selectLayers } from "../canvas/ui-store";
import type { TabContext } from "../design/context";
import { classEngineOf, tryEdit } from "../editing/apply";
import { findDropTarget, dropSpot } from "../editing/drop-target";
import { documentIds } from "../editing/duplicate";
import { worldBoxOf } from "../editing/measure";
import { nextFreeComponentName, pageOf } from "../editing/queries";
import type { BuildPlace } from "./templates";

/** A layer that takes the new one, with its rendered element. */
export interface InsertContainer {
  id: string;
  element: Element;
}

export interface InsertRequest {
  /** The layer's name: the new component's name on empty canvas and the entry's "Add {}". */
  name: string;
  /** Host coordinates. */
  box: Rect;
  /** Canvas units for the new root: a new frame takes them too. */
  size: { width?: number; height?: number };
  /** Null: the page; absent: the container found at the box. */
  container?: InsertContainer | null;
  /** In flow even when the container does not lay out with flex. */
  flow?: boolean;
  /** Operations moving existing layers into the new root, given its id; they follow an absolute placement. */
  adopt?: (rootId: string) => Operation[];
  /** The entry's label when it is not "Add {name}". */
  label?: string;
  /** The new nodes, root first. */
  build(size: WriteProps, place: BuildPlace, engine: ClassEngine, doc: DesignDocument): Node[];
}

export interface Inserted {
  /** What is selected: the new frame when one was made, else the new root. */
  id: string;
  rootId: string;
}

/** The container under a host point: the drop container of a move with nothing dragged. */
export function containerAt(ctx: TabContext, point: { x: number; y: number }): InsertContainer | null {
  const target = findDropTarget(ctx, point, [], new Set());
  if (!target) return null;
  const element = ctx.surface.elementFor(target.containerId);
  return element ? { id: target.containerId, element } : null;
}

const isFlex = (style: CSSStyleDeclaration) => style.display === "flex" || style.display === "inline-flex";

/** Whether a new layer in this container goes into its flow rather than to an absolute position. */
export function laysOutInFlow(element: Element): boolean {
  const win = element.ownerDocument.defaultView;
  return !!win && isFlex(win.getComputedStyle(element));
}

function placeInContainer(ctx: TabContext, engine: ClassEngine, doc: DesignDocument, request: InsertRequest, container: InsertContainer, root: Node[], ops: Operation[]): boolean {
  const node = doc.nodes.get(container.id);
  if (!node || node.kind !== "element") return false;
  const { element } = container;
  const win = element.ownerDocument.defaultView;
  const style = win?.getComputedStyle(element);
  const flow = request.flow || (style ? isFlex(style) : false);
  let index = node.childIds.length;
  if (flow) {
    // The drop spot counts rendered layers; the document may hold more children (conditions, texts).
    const before = dropSpot(ctx, element, { x: request.box.x, y: request.box.y }, new Set()).beforeId;
    const at = before === null ? -1 : node.childIds.indexOf(before);
    if (at >= 0) index = at;
  } else {
    if (!style || style.position === "static") {
      ops.push({ op: "patch", id: node.id, set: { className: { ...node.className, classes: engine.write(node.className.classes, { position: "relative" }) } } });
    }
    const here = worldBoxOf(ctx, element);
    const box = hostRectToWorld(ctx.ui.getState().viewport, request.box);
    const html = element as HTMLElement;
    const left = Math.round(box.x - here.x - (html.clientLeft ?? 0));
    const top = Math.round(box.y - here.y - (html.clientTop ?? 0));
    const first = root[0];
    if (first.kind === "element") {
      root[0] = { ...first, className: { ...first.className, classes: engine.write(first.className.classes, { position: "absolute", inset: { left, top } }) } };
    }
  }
  ops.push({ op: "insert", component: node.component, parentId: node.id, index, nodes: root });
  if (!flow && request.adopt) ops.push(...request.adopt(root[0].id));
  return true;
}

/** The operations of an insert and what it made; null when it cannot be placed. */
export function insertOps(
  ctx: TabContext, request: InsertRequest, engine: ClassEngine | null = classEngineOf(ctx), doc: DesignDocument = ctx.session.store.document(),
): { ops: Operation[]; inserted: Inserted } | null {
  if (!engine) return null;
  const ids = documentIds(doc);
  const container = request.container === undefined ? containerAt(ctx, { x: request.box.x, y: request.box.y }) : request.container;
  const ops: Operation[] = [];
  if (container) {
    const node = doc.nodes.get(container.id);
    if (!node) return null;
    const root = request.build({ ...request.size }, { component: node.component, parentId: node.id, ids }, engine, doc);
    if (root.length === 0 || !placeInContainer(ctx, engine, doc, request, container, root, ops)) return null;
    return { ops, inserted: { id: root[0].id, rootId: root[0].id } };
  }
  const page = pageOf(doc, ctx.ui.getState().pageId);
  if (!page) return null;
  const name = nextFreeComponentName(doc, request.name);
  const root = request.build({ ...request.size }, { component: name, parentId: null, ids }, engine, doc);
  if (root.length === 0) return null;
  const at = hostRectToWorld(ctx.ui.getState().viewport, request.box);
  const item: Item = { id: ids.next(), component: name, props: {}, x: Math.round(at.x), y: Math.round(at.y) };
  if (request.size.width !== undefined) item.width = request.size.width;
  if (request.size.height !== undefined) item.height = request.size.height;
  ops.push(
    { op: "component", name, set: { name, props: [], variantMaps: [], rootId: null } },
    { op: "order", set: [...doc.order, { kind: "component", name }] },
    { op: "insert", component: name, parentId: null, index: 0, nodes: root },
    { op: "item", pageId: page.id, index: page.items.length, set: item },
  );
  return { ops, inserted: { id: item.id, rootId: root[0].id } };
}

/** Places a new layer, records one entry ("Add {name}" unless labelled) and selects it; nothing when it fails. */
export function insert(ctx: TabContext, request: InsertRequest): Inserted | null {
  let inserted: Inserted | null = null;
  const recorded = tryEdit(ctx, request.label ?? `Add ${request.name}`, () => {
    const made = insertOps(ctx, request);
    inserted = made?.inserted ?? null;
    return made?.ops ?? [];
  });
  if (!recorded || !inserted) return null;
  const { id } = inserted as Inserted;
  selectLayers(ctx.ui, [id]);
  return inserted;
}

// Putting component instances on the canvas (a drop, quick insert, the Components panel):
// into the container under the point at the index there, or on empty canvas into a new
// frame whose flex root holds the instance.

import { insertInstanceNodes } from "../../document/components";
import type { ElementNode, Item, Node, Operation } from "../../document/model";
import { toasts } from "../../shell/kit/toasts";
import { hostRectToWorld, type Point } from "../canvas/viewport";
import { selectLayers } from "../canvas/ui-store";
import type { TabContext } from "../design/context";
import { tryEdit } from "../editing/apply";
import { dropSpot } from "../editing/drop-target";
import { documentIds } from "../editing/duplicate";
import { nextFreeComponentName, pageOf } from "../editing/queries";
import { containerAt } from "./insert";

/** What a dragged component carries: its name. */
export const COMPONENT_MIME = "application/x-plovik-component";

export const insertLabel = (name: string) => `Insert ${name}`;
export const ADD_FRAME_LABEL = "Add Frame";
export const couldNotInsert = (name: string) => `Could not insert ${name}`;

function reportInsertFailure(name: string, error: unknown): void {
  toasts.error(couldNotInsert(name), error);
}

/** The operations of a drop of a component at a host point, and the id of the new instance. */
export function instanceAtPointOps(ctx: TabContext, name: string, point: Point): { ops: Operation[]; instanceId: string; label: string } {
  const doc = ctx.session.store.document();
  if (!doc.components.has(name)) throw new Error(`There is no component ${name}.`);
  const container = containerAt(ctx, point);
  if (container) {
    const parent = doc.nodes.get(container.id);
    if (!parent || parent.kind !== "element") throw new Error(`There is no layer ${container.id} to hold ${name}.`);
    const before = dropSpot(ctx, container.element, point, new Set()).beforeId;
    const at = before === null ? -1 : parent.childIds.indexOf(before);
    const ops = insertInstanceNodes(doc, name, { parentId: parent.id, component: parent.component, index: at >= 0 ? at : undefined });
    const inserted = ops[0].op === "insert" ? ops[0].nodes[0].id : "";
    return { ops, instanceId: inserted, label: insertLabel(name) };
  }
  const page = pageOf(doc, ctx.ui.getState().pageId);
  if (!page) throw new Error("There is no page to put it on.");
  const frame = nextFreeComponentName(doc, "Frame");
  const ids = documentIds(doc);
  const rootId = ids.next();
  const instanceId = ids.next();
  const root: ElementNode = {
    id: rootId, parentId: null, component: frame, kind: "element", tag: "div",
    className: { classes: ["flex"], parts: [] }, attrs: [], childIds: [instanceId],
  };
  const instance: Node = { id: instanceId, parentId: rootId, component: frame, kind: "instance", of: name, props: [], childIds: [] };
  const world = hostRectToWorld(ctx.ui.getState().viewport, { x: point.x, y: point.y, width: 0, height: 0 });
  const item: Item = { id: ids.next(), component: frame, props: {}, x: Math.round(world.x), y: Math.round(world.y) };
  return {
    ops: [
      { op: "component", name: frame, set: { name: frame, props: [], variantMaps: [], rootId: null } },
      { op: "order", set: [...doc.order, { kind: "component", name: frame }] },
      { op: "insert", component: frame, parentId: null, index: 0, nodes: [root, instance] },
      { op: "item", pageId: page.id, index: page.items.length, set: item },
    ],
    instanceId,
    label: ADD_FRAME_LABEL,
  };
}

/** Inserts an instance at a host point, in the container there or in a new frame, and selects it. */
export function insertInstanceAtPoint(ctx: TabContext, name: string, point: Point): string | null {
  let made: ReturnType<typeof instanceAtPointOps>;
  try {
    made = instanceAtPointOps(ctx, name, point);
  } catch (error) {
    reportInsertFailure(name, error);
    return null;
  }
  if (!tryEdit(ctx, made.label, () => made.ops)) return null;
  selectLayers(ctx.ui, [made.instanceId]);
  return made.instanceId;
}

export function insertInstanceAtCentre(ctx: TabContext, name: string): string | null {
  const { width, height } = ctx.surface.hostSize;
  return insertInstanceAtPoint(ctx, name, { x: width / 2, y: height / 2 });
}


// Adding an icon from the panel: into the last selected layer (or just after it when it holds no
// children), or as a new 24 × 24 "Icon" component in the middle of what the canvas shows.

import { createIdSource } from "../../document/ids";
import type { Item, Operation } from "../../document/model";
import { hostToWorld } from "../../session/canvas/viewport";
import { selectLayers } from "../../session/canvas/ui-store";
import type { TabContext } from "../../session/design/context";
import { canHoldChildren, layerElementOf, nextFreeComponentName, pageOf, positionInParent } from "../../session/editing/queries";
import type { Icon, IconSet } from "../../session/quick-insert/icons";
import { addIconLabel, ICON_COMPONENT, ICON_SIZE, newComponent, readIconNodes } from "../../session/quick-insert/place-icon";
import { toasts } from "../../shell/kit/toasts";
import { createLogger } from "../../shell/log";
import { ICONS_TEXTS as T } from "./texts";

const log = createLogger("IconsPanel");

/** The operations of adding the icon, and the id to select. */
export function insertIconOps(ctx: TabContext, set: IconSet, icon: Icon): { ops: Operation[]; select: string } {
  const doc = ctx.session.store.document();
  const { selection, pageId, viewport } = ctx.ui.getState();
  const last = selection.length > 0 ? selection[selection.length - 1] : null;
  // A selected canvas item stands for its component's root.
  const target = last === null ? undefined : layerElementOf(doc, last);
  const inside = target ? canHoldChildren(doc, target.id) : false;
  const spot = target && (inside ? { parentId: target.id, index: target.childIds.length } : positionInParent(doc, target.id));
  // A frame whose root holds no children (an icon just added) has no place beside it: the icon starts a new frame.
  if (target && spot) {
    const nodes = readIconNodes(doc, set, icon, target.component, spot.parentId);
    return { ops: [{ op: "insert", component: target.component, parentId: spot.parentId, index: inside ? spot.index : spot.index + 1, nodes }], select: nodes[0].id };
  }
  const page = pageOf(doc, pageId);
  if (!page) throw new Error(T.noPage);
  const name = nextFreeComponentName(doc, ICON_COMPONENT);
  const component = newComponent(name);
  const nodes = readIconNodes(doc, set, icon, name, null);
  const area = ctx.surface.visibleArea();
  const centre = hostToWorld(viewport, { x: area.x + area.width / 2, y: area.y + area.height / 2 });
  const made = new Set(nodes.map((n) => n.id));
  const items = new Set(doc.pages.flatMap((p) => [p.id, ...p.items.map((i) => i.id)]));
  const item: Item = {
    id: createIdSource((id) => doc.nodes.has(id) || made.has(id) || items.has(id)).next(), component: name, props: {},
    x: Math.round(centre.x - ICON_SIZE / 2), y: Math.round(centre.y - ICON_SIZE / 2), width: ICON_SIZE, height: ICON_SIZE,
  };
  return {
    ops: [
      { op: "component", name, set: component },
      { op: "order", set: [...doc.order, { kind: "component", name }] },
      { op: "insert", component: name, parentId: null, index: 0, nodes },
      { op: "item", pageId: page.id, index: page.items.length, set: item },
    ],
    select: item.id,
  };
}

/** Adds one icon as one history step and selects it; a failure says so and changes nothing. */
export function insertIcon(ctx: TabContext, set: IconSet, icon: Icon): boolean {
  try {
    const { ops, select } = insertIconOps(ctx, set, icon);
    ctx.session.history.apply({ label: addIconLabel(icon.name), origin: "user", ops });
    selectLayers(ctx.ui, [select]);
    return true;
  } catch (error) {
    log.warn("Adding an icon failed:", error);
    toasts.error(T.couldNotAdd, error);
    return false;
  }
}

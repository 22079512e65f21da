// An icon as layers of the design: its TSX read into a component (one about to be made too), and
// placed at a point of the canvas by the one placement rule of new layers.

import type { Component, DesignDocument, Node } from "../../document/model";
import { parseFragment } from "../../document/tsx";
import type { Point } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { insert, type Inserted } from "../drawing";
import { iconTsx, type Icon, type IconSet } from "./icons";

export const ICON_SIZE = 24;
export const ICON_COMPONENT = "Icon";
export const ICON_UNREADABLE = "The icon could not be read";
export const addIconLabel = (name: string) => `Add ${name} icon`;

/** A new component with no props, as the component operation sets it. */
export const newComponent = (name: string): Component => ({ name, props: [], variantMaps: [], rootId: null });

/** The icon's nodes under a parent of a component; throws the reader's first complaint. */
export function readIconNodes(doc: DesignDocument, set: IconSet, icon: Icon, component: string, parentId: string | null): Node[] {
  // The reader places layers in an existing component, so a new one is read against as if made.
  const withComponent = doc.components.has(component) ? doc : { ...doc, components: new Map([...doc.components, [component, newComponent(component)]]) };
  const read = parseFragment(iconTsx(set, icon), { doc: withComponent, component, parentId });
  if (read.rootId === null || read.nodes.length === 0) throw new Error(read.diagnostics[0]?.message ?? ICON_UNREADABLE);
  return read.nodes;
}

/** Places the icon with its top-left corner at a host point: into the layer there, or as a new 24 × 24 frame. */
export function placeIconAt(ctx: TabContext, set: IconSet, icon: Icon, at: Point): Inserted | null {
  const scale = ctx.ui.getState().viewport.scale;
  return insert(ctx, {
    name: ICON_COMPONENT,
    label: addIconLabel(icon.name),
    box: { x: at.x, y: at.y, width: ICON_SIZE * scale, height: ICON_SIZE * scale },
    size: { width: ICON_SIZE, height: ICON_SIZE },
    build: (_size, place, _engine, doc) => readIconNodes(doc, set, icon, place.component, place.parentId),
  });
}

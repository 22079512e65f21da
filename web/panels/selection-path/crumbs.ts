// The selection path's crumbs and the sentence that announces a selection, worked out
// from the document and the canvas without touching either.

import type { DesignDocument } from "../../document/model";
import { showsComponent } from "../../session/canvas/view/layers";
import { findItem, itemOfComponent, layerLabel, layerType, pageOf, selectableParent } from "../../session/editing/queries";

export const SELECTION_PATH_LABEL = "Selection path";
export const PAGE_NAME = "Page";

export interface Crumb {
  /** Null for the page. */
  id: string | null;
  name: string;
  component: boolean;
}

/** One step up: a frame has none; a component's root goes to the frame showing it; anything else to its selectable parent. */
function up(doc: DesignDocument, id: string): string | undefined {
  if (findItem(doc, id)) return undefined;
  const n = doc.nodes.get(id);
  if (!n) return undefined;
  if (n.parentId === null) return doc.components.get(n.component)?.rootId === n.id ? itemOfComponent(doc, n.component)?.item.id : undefined;
  return selectableParent(doc, id);
}

/** The page, then every layer from the outermost frame down to the last selected layer. */
export function selectionCrumbs(doc: DesignDocument, selection: readonly string[], currentPage: string | null): Crumb[] {
  const last = selection[selection.length - 1];
  const chain: string[] = [];
  const seen = new Set<string>();
  for (let id: string | undefined = last; id !== undefined && !seen.has(id); id = up(doc, id)) {
    if (!doc.nodes.has(id) && !findItem(doc, id)) break;
    seen.add(id);
    chain.push(id);
  }
  chain.reverse();
  const outer = chain.length > 0 ? findItem(doc, chain[0]) : undefined;
  const page = outer?.page ?? pageOf(doc, currentPage);
  const crumbs: Crumb[] = [{ id: null, name: page?.name || PAGE_NAME, component: false }];
  for (const id of chain) crumbs.push({ id, name: layerLabel(doc, id), component: showsComponent(doc, id, findItem(doc, id)?.item.component) });
  return crumbs;
}

export interface AnnouncedLayer {
  name: string;
  /** Frame, Instance, Vector, Image, Text or Layer. */
  kind: string;
  size?: { width: number; height: number };
}

export function selectionText(layers: readonly AnnouncedLayer[]): string {
  if (layers.length === 0) return "Nothing selected";
  if (layers.length > 1) return `Selected ${layers.length} layers`;
  const [one] = layers;
  const size = one.size ? `, ${Math.round(one.size.width)} by ${Math.round(one.size.height)}` : "";
  return `Selected: ${one.name}, ${one.kind.toLowerCase()}${size}`;
}

export function announcedLayers(doc: DesignDocument, ids: readonly string[], sizeOf: (id: string) => { width: number; height: number } | null): AnnouncedLayer[] {
  if (ids.length !== 1) return ids.map((id) => ({ name: layerLabel(doc, id), kind: layerType(doc, id) }));
  const size = sizeOf(ids[0]) ?? undefined;
  return [{ name: layerLabel(doc, ids[0]), kind: layerType(doc, ids[0]), size }];
}

// What the Layers panel does to the design and the tab: clicks, renames, the lock and hide
// toggles and drops. Kept out of the components so that tests can drive them on a tab.

import type { DesignDocument } from "../../document/model";
import { selectLayers } from "../../session/canvas/ui-store";
import type { TabContext } from "../../session/design/context";
import { applyEdit } from "../../session/editing/apply";
import { findItem, itemOfComponent, layerElementOf } from "../../session/editing/queries";
import { LOCK_LABEL, toggleClassOps, toggleLockOps, VISIBILITY_LABEL } from "../../session/editor/arrange";
import { renameLayers, renameNotice } from "../../session/editor/rename";
import { REORDER_LABEL, dropChangesNothing, type LayerRow } from "../../session/layers";
import { toasts } from "../../shell/kit/toasts";
import { LAYERS_TEXTS } from "./texts";
import { resolveDrop } from "./visible";

export type PanelContext = Pick<TabContext, "session" | "ui">;

const docOf = (ctx: PanelContext) => ctx.session.store.document();

/** The page that shows a row: a frame's page, or the page of a frame of the layer's component. */
export function pageOfRow(doc: DesignDocument, id: string): string | undefined {
  const found = findItem(doc, id);
  if (found) return found.page.id;
  const node = doc.nodes.get(id);
  return node ? itemOfComponent(doc, node.component)?.page.id : undefined;
}

export interface ClickModifiers {
  shift: boolean;
  toggle: boolean;
}

/**
 * A click on a row of `list` (the visible rows); gives the new range anchor. A page row
 * switches the page and clears the selection; other rows switch to their page first.
 */
export function clickRow(ctx: PanelContext, list: readonly LayerRow[], row: LayerRow, mods: ClickModifiers, anchor: string | null): string | null {
  const doc = docOf(ctx);
  if (row.kind === "page") {
    ctx.ui.setState({ pageId: row.id });
    selectLayers(ctx.ui, []);
    return anchor;
  }
  const page = pageOfRow(doc, row.id);
  if (page !== undefined && page !== ctx.ui.getState().pageId) ctx.ui.setState({ pageId: page });
  if (mods.shift) {
    const selection = ctx.ui.getState().selection;
    const from = anchor ?? selection[selection.length - 1] ?? row.id;
    const a = list.findIndex((r) => r.id === from);
    const b = list.indexOf(row);
    if (a < 0) {
      selectLayers(ctx.ui, [row.id]);
      return row.id;
    }
    const [lo, hi] = a <= b ? [a, b] : [b, a];
    const range = list.slice(lo, hi + 1).filter((r) => r.kind !== "page").map((r) => r.id);
    selectLayers(ctx.ui, [...new Set(range)]);
    return anchor;
  }
  if (mods.toggle) {
    selectLayers(ctx.ui, [row.id], true);
    return anchor;
  }
  selectLayers(ctx.ui, [row.id]);
  return row.id;
}

/** The layers a row toggle acts on: the whole selection when the row is in it, else the row. */
function toggleTargets(ctx: PanelContext, id: string): string[] {
  const selection = ctx.ui.getState().selection;
  return selection.includes(id) ? selection : [id];
}

export function toggleRowLock(ctx: PanelContext, id: string): boolean {
  return applyEdit(ctx, LOCK_LABEL, toggleLockOps(docOf(ctx), toggleTargets(ctx, id)));
}

export function toggleRowHidden(ctx: PanelContext, id: string): boolean {
  return applyEdit(ctx, VISIBILITY_LABEL, toggleClassOps(docOf(ctx), toggleTargets(ctx, id), "hidden"));
}

/** Commits a typed name; a frame's name that had to change or was taken is told in a notice. */
export function commitRename(ctx: PanelContext, id: string, typed: string): boolean {
  const doc = docOf(ctx);
  const notice = renameNotice(doc, id, typed);
  if (notice) toasts.info(notice);
  if (!findItem(doc, id) && !layerElementOf(doc, id)) return false;
  return renameLayers(ctx, [{ id, name: typed }], LAYERS_TEXTS.renameLabel);
}

/** Drops the dragged row on a row at that fraction of its height; selects the moved layer. */
export function dropRow(ctx: PanelContext, dragged: string, row: Pick<LayerRow, "id" | "container">, fraction: number): boolean {
  const doc = docOf(ctx);
  const drop = resolveDrop(doc, dragged, row, fraction);
  if (!drop || dropChangesNothing(doc, drop.ops)) return false;
  if (!applyEdit(ctx, REORDER_LABEL, drop.ops)) return false;
  selectLayers(ctx.ui, [dragged]);
  return true;
}

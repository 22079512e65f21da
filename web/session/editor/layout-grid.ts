// Layout grids of frames: the built-in grids a frame can be given, written to its root
// element's `data-layout-grid` where that attribute stood.

import type { Attr, DesignDocument, Operation } from "../../document/model";
import { preferences, setView } from "../../shell/preferences";
import type { TabContext } from "../design/context";
import { applyEdit } from "../editing/apply";
import { findItem, rootElementOfItem } from "../editing/queries";

export const GRID_ATTR = "data-layout-grid";
export const SET_GRID_LABEL = "Set layout grid";
export const REMOVE_GRID_LABEL = "Remove layout grid";

/** The built-in grids: twelve columns, and a square grid of 8. */
export const BUILT_IN_GRIDS = { columns: "columns 12 24 32", square: "grid 8" } as const;

/** The frames among the ids get the grid's text, or lose their grid when it is null. */
export function layoutGridOps(doc: DesignDocument, ids: readonly string[], grid: string | null): Operation[] {
  const ops: Operation[] = [];
  const done = new Set<string>();
  for (const id of ids) {
    const found = findItem(doc, id);
    const root = found ? rootElementOfItem(doc, found.item) : undefined;
    if (!root || done.has(root.id)) continue;
    done.add(root.id);
    const at = root.attrs.findIndex((a) => a.name === GRID_ATTR);
    const rest = root.attrs.filter((a) => a.name !== GRID_ATTR);
    let attrs = rest;
    if (grid !== null) {
      const attr: Attr = { name: GRID_ATTR, value: { kind: "literal", value: grid } };
      attrs = [...rest];
      attrs.splice(at < 0 ? rest.length : at, 0, attr);
    }
    const before = at < 0 ? undefined : root.attrs[at].value;
    const same = grid === null ? at < 0 : before?.kind === "literal" && before.value === grid;
    if (!same) ops.push({ op: "patch", id: root.id, set: { attrs } });
  }
  return ops;
}

/** Sets or removes the grid of the selected frames; a grid set while grids are not shown turns them on. */
export function setLayoutGrid(ctx: TabContext, grid: string | null): boolean {
  const ops = layoutGridOps(ctx.session.store.document(), ctx.ui.getState().selection, grid);
  if (!applyEdit(ctx, grid === null ? REMOVE_GRID_LABEL : SET_GRID_LABEL, ops)) return false;
  if (grid !== null && !preferences.getState().view.layoutGrids) setView({ layoutGrids: true });
  return true;
}

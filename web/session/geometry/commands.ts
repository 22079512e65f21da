// The shape operations and "Flatten transform" as menu commands of a design tab while its editor is mounted.
import { registerMenuActions } from "../../shell/menus/actions";
import type { TabContext } from "../design/context";
import { canEdit } from "../editing/apply";
import { flattenTransform } from "./flatten";
import { combineSelection, outlineStrokeOfSelection } from "./operations";

export const SHAPE_COMMANDS: Readonly<Record<string, (ctx: TabContext) => boolean>> = {
  "selection.booleanUnion": (ctx) => combineSelection(ctx, "union"),
  "selection.booleanSubtract": (ctx) => combineSelection(ctx, "subtract"),
  "selection.booleanIntersect": (ctx) => combineSelection(ctx, "intersect"),
  "selection.booleanExclude": (ctx) => combineSelection(ctx, "exclude"),
  "selection.flatten": (ctx) => combineSelection(ctx, "flatten"),
  "selection.outlineStroke": outlineStrokeOfSelection,
  "selection.flattenTransform": flattenTransform,
};

/** Registers the commands over the editor's placeholders for them; the returned function removes them. */
export function installShapeOperations(ctx: TabContext): () => void {
  const map: Record<string, () => boolean> = {};
  for (const [id, run] of Object.entries(SHAPE_COMMANDS)) map[id] = () => canEdit(ctx) && run(ctx);
  return registerMenuActions(map);
}

// The shape operations and "Flatten transform" as menu commands of a design tab while its editor is mounted.
// The operations module brings paper.js, so it is loaded when one of them is first chosen.
import { registerMenuActions } from "../../shell/menus/actions";
import type { TabContext } from "../design/context";
import { designServices } from "../design/services";
import { canEdit, failureNotice } from "../editing/apply";
import { flattenTransform } from "./flatten";
import { COMBINE_LABELS, OUTLINE_STROKE_LABEL, type CombineOperation } from "./labels";

type Operations = typeof import("./operations");

const loadOperations = (): Promise<Operations> => import("./operations");

const withOperations = (label: string, run: (ops: Operations, ctx: TabContext) => boolean) => (ctx: TabContext): Promise<boolean> =>
  loadOperations().then((ops) => run(ops, ctx), (error: unknown) => {
    designServices().notices.error(failureNotice(label), error);
    return false;
  });

const combine = (operation: CombineOperation) => withOperations(COMBINE_LABELS[operation], (ops, ctx) => ops.combineSelection(ctx, operation));

export const SHAPE_COMMANDS: Readonly<Record<string, (ctx: TabContext) => boolean | Promise<boolean>>> = {
  "selection.booleanUnion": combine("union"),
  "selection.booleanSubtract": combine("subtract"),
  "selection.booleanIntersect": combine("intersect"),
  "selection.booleanExclude": combine("exclude"),
  "selection.flatten": combine("flatten"),
  "selection.outlineStroke": withOperations(OUTLINE_STROKE_LABEL, (ops, ctx) => ops.outlineStrokeOfSelection(ctx)),
  "selection.flattenTransform": flattenTransform,
};

/** Registers the commands over the editor's placeholders for them; the returned function removes them. */
export function installShapeOperations(ctx: TabContext): () => void {
  const map: Record<string, () => unknown> = {};
  for (const [id, run] of Object.entries(SHAPE_COMMANDS)) map[id] = () => canEdit(ctx) && run(ctx);
  return registerMenuActions(map);
}

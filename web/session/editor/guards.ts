// When the actions and keys of a design tab's editor may act. The tab may be edited in
// design mode outside a version preview; text being edited on the canvas keeps the keys
// that would change the layers; a version preview may still be looked around in.

import type { TabContext } from "../design/context";
import { canEdit } from "../editing/apply";

type GuardContext = Pick<TabContext, "ui" | "session">;

/** Design mode and no version shown read-only. */
export const mayEdit = (ctx: GuardContext): boolean => canEdit(ctx);

/** No text layer is being edited on the canvas. */
export const notTyping = (ctx: GuardContext): boolean => ctx.ui.getState().editingText === null;

/** Design mode and no text being edited; a version preview may be zoomed and stepped through. */
export const viewing = (ctx: GuardContext): boolean => ctx.ui.getState().mode === "design" && notTyping(ctx);

/** Not a version shown read-only. */
export const writable = (ctx: GuardContext): boolean => ctx.ui.getState().readOnly === null;

/** May edit and not typing: what changes the layers needs. */
export const editable = (ctx: GuardContext): boolean => mayEdit(ctx) && notTyping(ctx);

export type GuardName = "editable" | "writable" | "can edit" | "none";

export const GUARDS: Record<GuardName, (ctx: GuardContext) => boolean> = {
  editable,
  writable,
  "can edit": mayEdit,
  none: () => true,
};

// Text editing of a design tab: text layers in place, SVG text in a small field, and
// the rich-text runs both write.

import type { TabContext } from "../design/context";
import { lendEditingHandlers } from "../editing/handlers";
import { finishTextEditing, startTextEditing } from "./inline";
import { finishSvgTextEditing, startSvgTextEditing } from "./svg-text";

export { EDIT_TEXT, startTextEditing } from "./inline";
export { LinkDialog } from "./link-dialog";
export { checkLinkAddress } from "./link";
export { readRichText } from "./rich-text";
export { startSvgTextEditing } from "./svg-text";
export type { Marks, Run } from "./runs";

/** Lends the tab's canvas the text editors; taking them back commits an edit still open, so no typing is lost. */
export function installTextEditing(ctx: TabContext): () => void {
  const giveBack = lendEditingHandlers(ctx.ui, {
    editText: (id) => void startTextEditing(ctx, id),
    editSvgText: (id) => void startSvgTextEditing(ctx, id),
  });
  return () => {
    giveBack();
    finishTextEditing(ctx, true);
    finishSvgTextEditing(ctx, true);
  };
}

// Lends a tab's canvas routing the vector gestures and path editing, and keeps an edited
// path in step with the document after every history change.

import type { TabContext } from "../design/context";
import { lendEditingHandlers } from "../editing/handlers";
import { enterPathEdit, endPathEdit, pathEditorPress, pathKey, reloadPathEdit, toggleAnchor } from "./path-edit";
import { moveVectorParts, nudgeVectorParts, resizeVectorPart, rotatePress } from "./parts";

export function installVectorEditing(ctx: TabContext): () => void {
  const giveBack = lendEditingHandlers(ctx.ui, {
    pathEditorPress: (event) => pathEditorPress(ctx, event),
    endPathEdit: () => endPathEdit(ctx),
    toggleAnchor: (event) => toggleAnchor(ctx, event),
    enterPathEdit: (id, chain) => enterPathEdit(ctx, id, chain),
    rotatePress: (ids, event) => rotatePress(ctx, ids, event),
    moveVectorParts: (ids, event, onClick) => moveVectorParts(ctx, ids, event, onClick),
    resizeVectorPart: (id, handle, event) => resizeVectorPart(ctx, id, handle, event),
    nudgeVectorParts: (ids, dx, dy) => nudgeVectorParts(ctx, ids, dx, dy),
    pathKey: (event) => pathKey(ctx, event),
  });
  const stopReload = ctx.session.history.subscribe(() => reloadPathEdit(ctx));
  // Preview, a version preview, or another tool ends path editing.
  const stopLeaving = ctx.ui.subscribe((now, before) => {
    if (!now.pathEdit) return;
    const left = (now.mode !== before.mode && now.mode !== "design") || (now.readOnly !== null && before.readOnly === null) || (now.tool !== before.tool && now.tool !== "select");
    if (left) endPathEdit(ctx);
  });
  return () => {
    stopLeaving();
    stopReload();
    giveBack();
  };
}

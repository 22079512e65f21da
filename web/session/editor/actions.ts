// What each command id does in a design tab while its editor is mounted, under which
// guard. Actions whose feature is not built yet stay registered, so their menu items are
// live, and say so when chosen.

import { commandInfo } from "../../shell/menus/commands";
import { findMenuItem } from "../../shell/menus/model";
import type { MenuHandlers } from "../../shell/menus/actions";
import { hostPresent } from "../../shell/env";
import { notAvailable } from "../../shell/services";
import { revealSection, toggleMinimap } from "../../shell/preferences";
import { chooseTool as chooseDrawingTool } from "../drawing/tools";
import { selectLayers, type Tool } from "../canvas/ui-store";
import type { TabContext } from "../design/context";
import { applyEdit } from "../editing/apply";
import { duplicateLayers } from "../editing/duplicate";
import { DUPLICATE_LABEL } from "../editing/move";
import { selectAll, selectFrame, selectInverse } from "../editing/selection";
import { alignSelection, distributeSelection } from "./align";
import {
  createComponent, deleteSelection, detachSelection, flipSelection, moveToArchive, resetOverrides, stackSelection, toggleLock, toggleVisibility,
} from "./arrange";
import { BUILT_IN_GRIDS, setLayoutGrid } from "./layout-grid";
import { frameSelection, groupSelection, ungroupSelection, wrapInAutoLayout } from "./structure";
import { GUARDS, type GuardName } from "./guards";
import { switchPreview, zoomBy, zoomTo, zoomToFit, zoomToSelection } from "./view";
import { runInFocusedTextField } from "./text-field";
import { copyAsPrompt } from "./copy-prompt";
import { copyStyle, hostCopy, hostPaste, pasteStyle, runCopyAs } from "../clipboard";
import { goToMainComponentOfSelection } from "./components";
import { makeTokenOfSelection } from "./make-token";
import { openWorkbench } from "../../panels/workbench/state";

/** One command of the tab: its guard, and what it does (nothing yet for a feature still to come). */
export interface EditorAction {
  guard: GuardName;
  run?: (ctx: TabContext) => unknown;
}

export { SHAPE_TOOLS, lastShape } from "../drawing/tools";

/** Chooses a canvas tool (the drawing tools' rule); the image tool says so while it cannot ask for a picture. */
export function chooseTool(ctx: TabContext, tool: Tool): void {
  chooseDrawingTool(ctx, tool, () => notAvailable(labelOf("tool.image")));
}

/** The menu item's label, else the command's, else the id. */
export function labelOf(id: string): string {
  return findMenuItem(id)?.label ?? commandInfo(id)?.label ?? id;
}

function undoOrRedo(ctx: TabContext, which: "undo" | "redo"): void {
  if (hostPresent && runInFocusedTextField(which === "undo" ? "edit.undo" : "edit.redo")) return;
  if (which === "undo") ctx.session.history.undo();
  else ctx.session.history.redo();
}

function duplicateSelection(ctx: TabContext): boolean {
  const doc = ctx.session.store.document();
  const { ops, copies } = duplicateLayers(doc, ctx.ui.getState().selection);
  if (!applyEdit(ctx, DUPLICATE_LABEL, ops)) return false;
  selectLayers(ctx.ui, copies);
  return true;
}

function rename(ctx: TabContext): void {
  const { selection } = ctx.ui.getState();
  if (selection.length > 1) ctx.ui.setState({ bulkRenaming: [...selection] });
  else if (selection.length === 1) ctx.ui.setState({ renaming: selection[0], sidebarHidden: false });
}

function toggleUi(ctx: TabContext): void {
  const { sidebarHidden, inspectorHidden } = ctx.ui.getState();
  const bothHidden = sidebarHidden && inspectorHidden;
  ctx.ui.setState({ sidebarHidden: !bothHidden, inspectorHidden: !bothHidden });
}

function toggleInsertPanel(ctx: TabContext, tab: string): void {
  ctx.ui.setState({ insertPanel: ctx.ui.getState().insertPanel === tab ? null : tab });
}

function showInspectorSection(ctx: TabContext, section: string): void {
  ctx.ui.setState({ inspectorHidden: false });
  revealSection(section);
}

const later = (guard: GuardName): EditorAction => ({ guard });

/** Every command a design tab's editor answers, in the order its menus and keys list them. */
export const EDITOR_ACTIONS: Readonly<Record<string, EditorAction>> = {
  "edit.undo": { guard: "writable", run: (ctx) => undoOrRedo(ctx, "undo") },
  "edit.redo": { guard: "writable", run: (ctx) => undoOrRedo(ctx, "redo") },
  "selection.duplicate": { guard: "editable", run: duplicateSelection },
  "selection.delete": { guard: "editable", run: deleteSelection },
  "selection.selectAll": { guard: "editable", run: (ctx) => (hostPresent && runInFocusedTextField("selection.selectAll")) || selectAll(ctx) },
  "selection.selectInverse": { guard: "editable", run: selectInverse },
  "selection.rename": { guard: "editable", run: rename },
  "selection.toggleLock": { guard: "editable", run: toggleLock },
  "selection.toggleVisibility": { guard: "editable", run: toggleVisibility },
  "selection.moveToArchive": { guard: "editable", run: moveToArchive },
  "selection.copyStyle": { guard: "editable", run: copyStyle },
  "selection.pasteStyle": { guard: "editable", run: (ctx) => pasteStyle(ctx, labelOf("selection.pasteStyle")) },
  "selection.frameSelection": { guard: "editable", run: frameSelection },
  "selection.wrapInAutoLayout": { guard: "editable", run: wrapInAutoLayout },
  "selection.group": { guard: "editable", run: groupSelection },
  "selection.ungroup": { guard: "editable", run: ungroupSelection },
  "selection.createComponent": { guard: "editable", run: createComponent },
  "selection.detachInstance": { guard: "editable", run: detachSelection },
  "selection.bringForward": { guard: "editable", run: (ctx) => stackSelection(ctx, "forward") },
  "selection.bringToFront": { guard: "editable", run: (ctx) => stackSelection(ctx, "front") },
  "selection.sendBackward": { guard: "editable", run: (ctx) => stackSelection(ctx, "backward") },
  "selection.sendToBack": { guard: "editable", run: (ctx) => stackSelection(ctx, "back") },
  "selection.flipHorizontal": { guard: "editable", run: (ctx) => flipSelection(ctx, "x") },
  "selection.flipVertical": { guard: "editable", run: (ctx) => flipSelection(ctx, "y") },
  "selection.distributeHorizontal": { guard: "editable", run: (ctx) => distributeSelection(ctx, "x") },
  "selection.distributeVertical": { guard: "editable", run: (ctx) => distributeSelection(ctx, "y") },
  "arrange.align-left": { guard: "editable", run: (ctx) => alignSelection(ctx, "left") },
  "arrange.align-center": { guard: "editable", run: (ctx) => alignSelection(ctx, "center") },
  "arrange.align-right": { guard: "editable", run: (ctx) => alignSelection(ctx, "right") },
  "arrange.align-top": { guard: "editable", run: (ctx) => alignSelection(ctx, "top") },
  "arrange.align-middle": { guard: "editable", run: (ctx) => alignSelection(ctx, "middle") },
  "arrange.align-bottom": { guard: "editable", run: (ctx) => alignSelection(ctx, "bottom") },
  "layout-grid-columns": { guard: "editable", run: (ctx) => setLayoutGrid(ctx, BUILT_IN_GRIDS.columns) },
  "layout-grid-square": { guard: "editable", run: (ctx) => setLayoutGrid(ctx, BUILT_IN_GRIDS.square) },
  "layout-grid-none": { guard: "editable", run: (ctx) => setLayoutGrid(ctx, null) },
  "view.zoom100": { guard: "none", run: (ctx) => zoomTo(ctx, 1) },
  "view.zoomFit": { guard: "none", run: zoomToFit },
  "view.zoomSelection": { guard: "none", run: zoomToSelection },
  "view.nextFrame": { guard: "none", run: (ctx) => selectFrame(ctx, 1) },
  "view.previousFrame": { guard: "none", run: (ctx) => selectFrame(ctx, -1) },
  "zoom-in": { guard: "none", run: (ctx) => zoomBy(ctx, 2) },
  "zoom-out": { guard: "none", run: (ctx) => zoomBy(ctx, 0.5) },
  "toggle-preview": { guard: "writable", run: switchPreview },
  "toggle-ui": { guard: "none", run: toggleUi },
  "toggle-sidebar": { guard: "none", run: (ctx) => ctx.ui.setState({ sidebarHidden: !ctx.ui.getState().sidebarHidden }) },
  "toggle-inspector": { guard: "none", run: (ctx) => ctx.ui.setState({ inspectorHidden: !ctx.ui.getState().inspectorHidden }) },
  "toggle-minimap": { guard: "none", run: () => toggleMinimap() },
  "panel-components": { guard: "none", run: (ctx) => toggleInsertPanel(ctx, "components") },
  "panel-icons": { guard: "none", run: (ctx) => toggleInsertPanel(ctx, "icons") },
  "panel-tokens": { guard: "none", run: (ctx) => showInspectorSection(ctx, "tokens") },
  "panel-export": { guard: "none", run: (ctx) => showInspectorSection(ctx, "export") },
  "panel-proposals": { guard: "none", run: (ctx) => showInspectorSection(ctx, "proposals") },
  "view.problems": later("none"),
  "component-workbench": { guard: "none", run: () => openWorkbench() },
  "selection.goToMainComponent": { guard: "can edit", run: goToMainComponentOfSelection },
  "selection.resetOverrides": { guard: "can edit", run: resetOverrides },
  "selection.makeColourToken": { guard: "can edit", run: makeTokenOfSelection },
  "selection.booleanUnion": later("can edit"),
  "selection.booleanSubtract": later("can edit"),
  "selection.booleanIntersect": later("can edit"),
  "selection.booleanExclude": later("can edit"),
  "selection.flatten": later("can edit"),
  "selection.outlineStroke": later("can edit"),
  "selection.flattenTransform": later("can edit"),
  "copy-as-tailwind": { guard: "none", run: (ctx) => runCopyAs(ctx, "tailwind", labelOf("copy-as-tailwind")) },
  "copy-as-prompt": { guard: "none", run: (ctx) => copyAsPrompt(ctx, labelOf("copy-as-prompt")) },
  "copy-as-expo": { guard: "none", run: (ctx) => runCopyAs(ctx, "expo", labelOf("copy-as-expo")) },
  "copy-as-svg": { guard: "none", run: (ctx) => runCopyAs(ctx, "svg", labelOf("copy-as-svg")) },
  // The desktop host's Edit commands; a focused text field is served first.
  copy: { guard: "none", run: (ctx) => hostCopy(ctx, false) },
  cut: { guard: "none", run: (ctx) => hostCopy(ctx, true) },
  paste: { guard: "none", run: (ctx) => hostPaste(ctx) },
  "export-react": later("none"),
  "push-to-project": later("none"),
  "hand-off-to-agent": later("none"),
};

/** Ids the editor leaves to others: outside the desktop host the browser's own Edit actions copy and paste. */
export const UNREGISTERED: ReadonlySet<string> = hostPresent ? new Set() : new Set(["copy", "cut", "paste"]);

/** Runs one command under its guard; true when it ran (or said that it is not available). */
export function runEditorAction(ctx: TabContext, id: string): boolean {
  const action = EDITOR_ACTIONS[id];
  if (!action || !GUARDS[action.guard](ctx)) return false;
  if (action.run) action.run(ctx);
  else notAvailable(labelOf(id));
  return true;
}

/** The menu handlers of the tab, for the menu registry. */
export function editorMenuHandlers(ctx: TabContext): MenuHandlers {
  const map: MenuHandlers = {};
  for (const id of Object.keys(EDITOR_ACTIONS)) {
    if (!UNREGISTERED.has(id)) map[id] = () => runEditorAction(ctx, id);
  }
  return map;
}

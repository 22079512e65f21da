// Everything a design tab's editor installs while it is mounted, in order: the keys of the
// canvas, the command handlers, the Show/Hide labels of the panel toggles, and the editing
// tools (held keys, selection pruning, presses, smart zoom). The function it gives back
// removes them all.

import { registerMenuActions, setMenuText } from "../../shell/menus/actions";
import type { TabContext } from "../design/context";
import { installCanvasEditing } from "../editing/install";
import { installQuickInsert } from "../quick-insert";
import { installDrawing } from "../drawing";
import { installDeviceImages } from "../drawing/device-images";
import { installShapeOperations } from "../geometry/commands";
import { installVectorEditing } from "../vector-edit";
import { installTextEditing } from "../text";
import { installClipboard } from "../clipboard";
import { editorMenuHandlers } from "./actions";
import { installCanvasKeys } from "./canvas-keys";
import { registerExportCommands, registerShareCommand } from "../../render/export/commands";
import { lendCanvasPointerTools } from "../canvas/view/pointer-tools";
import { propDefaults } from "../../document/stories";
import { openWorkbench } from "../../panels/workbench/state";
import { installDesignSync } from "../../interop/design-sync/install";

/** The frame label's "Stories" button opens the workbench on its component with the props' defaults. */
function lendStoriesButton(ctx: TabContext): () => void {
  return lendCanvasPointerTools(ctx.ui, {
    openStories: (name) => {
      const component = ctx.session.store.document().components.get(name);
      openWorkbench(name, component ? propDefaults(component) : {});
    },
  });
}

export const SIDEBAR_LABELS = { shown: "Hide Sidebar", hidden: "Show Sidebar" } as const;
export const INSPECTOR_LABELS = { shown: "Hide Inspector", hidden: "Show Inspector" } as const;

/** Keeps the menu labels of the sidebar and inspector toggles saying what choosing them does. */
export function installPanelToggleLabels(ctx: Pick<TabContext, "ui">): () => void {
  const label = () => {
    const { sidebarHidden, inspectorHidden } = ctx.ui.getState();
    setMenuText({
      "toggle-sidebar": sidebarHidden ? SIDEBAR_LABELS.hidden : SIDEBAR_LABELS.shown,
      "toggle-inspector": inspectorHidden ? INSPECTOR_LABELS.hidden : INSPECTOR_LABELS.shown,
    });
  };
  label();
  return ctx.ui.subscribe((now, before) => {
    if (now.sidebarHidden !== before.sidebarHidden || now.inspectorHidden !== before.inspectorHidden) label();
  });
}

/** Installs the editor of a tab; `view`, the element around the canvas, also gets smart zoom. */
export function installEditorWiring(ctx: TabContext, view?: HTMLElement | null): () => void {
  const removals = [
    installCanvasKeys(ctx),
    registerMenuActions(editorMenuHandlers(ctx)),
    registerExportCommands(ctx.session),
    registerShareCommand(ctx.session),
    installPanelToggleLabels(ctx),
    installCanvasEditing(ctx, view),
    installQuickInsert(ctx),
    installDrawing(ctx),
    installShapeOperations(ctx),
    installVectorEditing(ctx),
    installTextEditing(ctx),
    installClipboard(ctx),
    lendStoriesButton(ctx),
    installDesignSync(ctx),
    installDeviceImages(ctx),
  ];
  return () => {
    for (const remove of removals.reverse()) remove();
  };
}

// The canvas's context menu: the editing commands of the moment, in groups, each with
// the label, shortcut and native accelerator of its menu item.

import type { ContextMenuEntry } from "../../shell/context-menu";
import type { MenuHandlers } from "../../shell/menus/actions";
import { findMenuItem, menuAccelerator, menuShortcutLabel } from "../../shell/menus/model";

/** A group break of the list. */
const BREAK = "—";

export const CANVAS_MENU_IDS: readonly string[] = [
  "copy", "cut", "paste", "paste-to-replace", "copy-as-tailwind", "copy-as-expo", "copy-as-svg", "copy-as-prompt", "selection.copyStyle", "selection.pasteStyle",
  BREAK, "ask-claude",
  BREAK, "selection.duplicate", "selection.delete", "selection.rename", "selection.moveToArchive",
  BREAK, "selection.group", "selection.ungroup", "selection.frameSelection", "selection.wrapInAutoLayout",
  BREAK, "selection.toggleVisibility", "selection.toggleLock",
  BREAK, "selection.bringToFront", "selection.bringForward", "selection.sendBackward", "selection.sendToBack",
  BREAK, "selection.flipHorizontal", "selection.flipVertical",
  BREAK, "trace-image",
  BREAK, "selection.createComponent", "selection.goToMainComponent", "selection.resetOverrides", "selection.detachInstance",
  BREAK, "selection.makeColourToken", "new-proposal-round",
  BREAK, "view.zoomSelection",
];

/** Where the canvas menu names a command otherwise than its menu item. */
export const CANVAS_MENU_LABELS: Readonly<Record<string, string>> = {
  "copy-as-tailwind": "Copy as Tailwind JSX",
  "copy-as-expo": "Copy as Expo SwiftUI",
  "copy-as-svg": "Copy as SVG",
  "copy-as-prompt": "Copy as Prompt",
  "trace-image": "Trace Image…",
};

/**
 * The canvas menu for these registrations: only what has a handler and a menu item, with one
 * separator between groups that show something, never first, last or twice.
 */
export function canvasMenuEntries(handlers: Readonly<MenuHandlers>): ContextMenuEntry[] {
  const entries: ContextMenuEntry[] = [];
  let separatorDue = false;
  for (const id of CANVAS_MENU_IDS) {
    if (id === BREAK) {
      separatorDue = entries.length > 0;
      continue;
    }
    const run = handlers[id];
    const item = findMenuItem(id);
    if (!run || !item) continue;
    if (separatorDue) entries.push({ type: "separator" });
    separatorDue = false;
    const shortcut = menuShortcutLabel(id);
    const accelerator = menuAccelerator(id);
    entries.push({
      label: CANVAS_MENU_LABELS[id] ?? item.label,
      run,
      ...(shortcut ? { shortcut } : {}),
      ...(accelerator ? { accelerator } : {}),
    });
  }
  return entries;
}

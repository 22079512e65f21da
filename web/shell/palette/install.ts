// Puts the command palette and the keyboard shortcuts dialog into the window: their code loads
// the first time each opens, and the two menu ids open them.

import { registerDialog } from "../dialogs";
import { registerMenuActions } from "../menus/actions";
import { openShortcuts, togglePalette } from "./stores";

export function installPalette(): () => void {
  registerDialog("palette", () => import("./palette-dialog"));
  registerDialog("shortcuts", () => import("./shortcuts-dialog"));
  return registerMenuActions({ "command-palette": togglePalette, "keyboard-shortcuts": openShortcuts });
}

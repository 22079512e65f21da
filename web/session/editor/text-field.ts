// In the desktop host the menu's undo, redo and select all reach the page as commands, not
// as keys, so a focused text field would never see them: they are offered to it first,
// through the same field commands the shell runs while no editor is mounted.

import { focusedTextField, textFieldActions } from "../../shell/menus/text-field-actions";

// Only undo, redo and select all are taken from these, and none of them touches the clipboard.
const fieldCommands = textFieldActions({ writeText: async () => {}, readText: async () => "" });

export type FieldCommand = "edit.undo" | "edit.redo" | "selection.selectAll";

/** Runs the command in the focused text field; false when no text field has the focus. */
export function runInFocusedTextField(command: FieldCommand): boolean {
  if (!focusedTextField()) return false;
  void fieldCommands[command]();
  return true;
}

// The open flags of the command palette and the keyboard shortcuts dialog: each dialog's own
// store, false at start, set by the menu actions and cleared when the dialog closes.

import { dialogStores } from "../dialogs";

export const paletteOpen = dialogStores.palette;
export const shortcutsOpen = dialogStores.shortcuts;

export function togglePalette(): void {
  paletteOpen.setState({ open: !paletteOpen.getState().open });
}

export function openShortcuts(): void {
  shortcutsOpen.setState({ open: true });
}

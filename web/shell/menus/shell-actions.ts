// The menu ids the application shell answers in every tab: the preference toggles, and in
// the desktop host the text-field editing commands, which a mounted design editor replaces
// with its own while it is there.

import { preferences, setAutosave, setSnapping, setView, syncNativeMenuChecked, type Preferences } from "../preferences";
import { registerMenuActions, type MenuHandlers } from "./actions";
import { textFieldActions, type Clipboard } from "./text-field-actions";

function toggle(change: (p: Preferences) => void): () => Promise<void> {
  return () => {
    change(preferences.getState());
    return syncNativeMenuChecked(preferences.getState());
  };
}

/** The seven checkbox items, each flipping its preference and then the native check marks. */
export const preferenceToggles: MenuHandlers = {
  "snap-geometry": toggle((p) => setSnapping({ geometry: !p.editing.snapping.geometry })),
  "snap-objects": toggle((p) => setSnapping({ objects: !p.editing.snapping.objects })),
  "snap-pixel-grid": toggle((p) => setSnapping({ pixelGrid: !p.editing.snapping.pixelGrid })),
  autosave: toggle((p) => setAutosave(!p.autosave.enabled)),
  "pixel-preview": toggle((p) => setView({ pixelPreview: !p.view.pixelPreview })),
  "layout-grids": toggle((p) => setView({ layoutGrids: !p.view.layoutGrids })),
  "project.hideOverlays": toggle((p) => setView({ hideFrameOverlays: !p.view.hideFrameOverlays })),
};

async function hostClipboard(): Promise<typeof import("../host/clipboard")> {
  return import("../host/clipboard");
}

const clipboardThroughHost: Clipboard = {
  writeText: async (text) => (await hostClipboard()).writeText(text),
  readText: async () => (await hostClipboard()).readText(),
};

/** Registers the shell's own menu ids; on the desktop also sets the native check marks once. */
export function registerShellMenuActions(desktop: boolean, clipboard: Clipboard = clipboardThroughHost): () => void {
  const remove = registerMenuActions({ ...preferenceToggles, ...(desktop ? textFieldActions(clipboard) : {}) });
  if (desktop) void syncNativeMenuChecked(preferences.getState());
  return remove;
}

// The seven checkbox items of the menus, each flipping its preference and then the native check marks.

import { preferences, setAutosave, setSnapping, setView, syncNativeMenuChecked, type Preferences } from "../preferences";
import type { MenuHandlers } from "./actions";

function toggle(change: (p: Preferences) => void): () => Promise<void> {
  return () => {
    change(preferences.getState());
    return syncNativeMenuChecked(preferences.getState());
  };
}

export const preferenceToggles: MenuHandlers = {
  "snap-geometry": toggle((p) => setSnapping({ geometry: !p.editing.snapping.geometry })),
  "snap-objects": toggle((p) => setSnapping({ objects: !p.editing.snapping.objects })),
  "snap-pixel-grid": toggle((p) => setSnapping({ pixelGrid: !p.editing.snapping.pixelGrid })),
  autosave: toggle((p) => setAutosave(!p.autosave.enabled)),
  "pixel-preview": toggle((p) => setView({ pixelPreview: !p.view.pixelPreview })),
  "layout-grids": toggle((p) => setView({ layoutGrids: !p.view.layoutGrids })),
  "project.hideOverlays": toggle((p) => setView({ hideFrameOverlays: !p.view.hideFrameOverlays })),
};

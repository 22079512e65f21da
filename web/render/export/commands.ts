// The File menu's export commands: they export what is selected, or every frame.

import { registerMenuActions } from "../../shell/menus/actions";
import { shareDesign } from "../share-job";
import type { DesignSession } from "../../session/design/session";
import { framesOfSelection } from "./frames";
import { exportFrames, exportLayers } from "./run";
import type { ExportFrame } from "./tables";

/** The frames the selected layers belong to; every frame when none is selected. */
export function exportFramesOf(session: DesignSession): ExportFrame[] {
  return framesOfSelection(session.store.document(), session.selected.getState().ids);
}

export function registerExportCommands(session: DesignSession): () => void {
  const layers = (format: "svg" | "fig" | "pen") => () => void exportLayers(session, { frames: exportFramesOf(session), format });
  return registerMenuActions({
    "export-png": () => void exportFrames(session, { frames: exportFramesOf(session), format: "png", scale: 2 }),
    "export-pdf": () => void exportFrames(session, { frames: exportFramesOf(session), format: "pdf", scale: 1 }),
    "export-svg": layers("svg"),
    "export-fig": layers("fig"),
    "export-pen": layers("pen"),
  });
}

/** The editor's "share" action: the design file, or a PNG of the selected frame. */
export function registerShareCommand(session: DesignSession): () => void {
  return registerMenuActions({ share: () => void shareDesign(session) });
}

import { EVENTS } from "../../shell/events";
import { HOST_COMMANDS } from "../../shell/host-commands";
import { systemPanelOpener } from "./system-panel-opener";

/** A change in the system font panel: what did not change is null. */
export interface FontPanelChange {
  family: string | null;
  size: number | null;
}

interface FontPanelPayload extends FontPanelChange {
  gesture: number;
}

const openFontPanel = systemPanelOpener<FontPanelPayload>(HOST_COMMANDS.showFontPanel, EVENTS.fontPanel);

/**
 * Opens the system font panel on a family and size (points) for this window. Every change the user
 * makes there comes to `onChange` with its gesture number (one drag, one number), until the returned
 * function is called or a newer opening takes over.
 */
export function showFontPanel(family: string, size: number, onChange: (change: FontPanelChange, gesture: number) => void): () => void {
  return openFontPanel({ family, size }, ({ family, size, gesture }) => onChange({ family, size }, gesture));
}

import { EVENTS } from "../../../shell/events";
import { HOST_COMMANDS } from "../../../shell/host-commands";
import { systemPanelOpener } from "../system-panel-opener";

/** sRGB components from 0 to 1. */
export interface PanelRgba {
  red: number;
  green: number;
  blue: number;
  alpha: number;
}

interface ColourPanelPayload {
  hex: string;
  p3: string;
  wide: boolean;
  gesture: number;
}

const openPanel = systemPanelOpener<ColourPanelPayload>(HOST_COMMANDS.showColorPanel, EVENTS.colorPanel);

/**
 * Opens the system colour panel on a colour for this window. Each change comes to `onChange` as a
 * CSS colour (Display P3 when it lies outside sRGB, else hex) with its gesture number, until the
 * returned function is called or a newer opening takes over.
 */
export function openColourPanel(initial: PanelRgba, onChange: (colour: string, gesture: number) => void): () => void {
  return openPanel({ ...initial }, ({ hex, p3, wide, gesture }) => onChange(wide ? p3 : hex, gesture));
}

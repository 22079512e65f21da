// The menu ids the application answers in every tab, registered once at start: the preference
// toggles, places, tabs, dialogs and, in the desktop host, the text-field editing commands,
// which a mounted design editor replaces with its own while it is there.

import { registerAppMenuActions } from "../menu-actions/table";
import { preferences, syncNativeMenuChecked } from "../preferences";
import type { Clipboard } from "./text-field-actions";

export { preferenceToggles } from "./preference-toggles";

async function hostClipboard(): Promise<typeof import("../host/clipboard")> {
  return import("../host/clipboard");
}

/** The system clipboard as the desktop host reads and writes it. */
export const clipboardThroughHost: Clipboard = {
  writeText: async (text) => (await hostClipboard()).writeText(text),
  readText: async () => (await hostClipboard()).readText(),
  read: async () => {
    const host = await hostClipboard();
    try {
      const reading = await host.readClipboard();
      return { text: reading.text, html: reading.html, files: host.imagesOf(reading) };
    } catch (error) {
      // The whole reading failed (the reader refused, or the host has none): the clipboard plugin's plain text
      // is read on its own road, so a paste still gets the text when there is any.
      const text = await host.readText().catch(() => {
        throw error;
      });
      return { text, html: null, files: [] };
    }
  },
};

/** Registers the application's menu ids; on the desktop also sets the native check marks once. */
export function registerShellMenuActions(desktop: boolean, clipboard: Clipboard = clipboardThroughHost): () => void {
  const remove = registerAppMenuActions(desktop, clipboard);
  if (desktop) void syncNativeMenuChecked(preferences.getState());
  return remove;
}

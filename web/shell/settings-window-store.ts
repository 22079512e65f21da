// Which Settings section shows and whether the Settings dialog is open: one store that the
// Settings interface and its sections read, kept apart so a section can switch to another.

import { createStore } from "zustand/vanilla";
import type { SettingsSection } from "./deep-links";

export type AccountForm = "sign-in" | "sign-up" | null;

/** What the shell shows: whether it is open (as a dialog), the section and the account form asked for. */
export const settingsWindowStore = createStore<{ open: boolean; section: SettingsSection; accountForm: AccountForm }>(() => ({ open: false, section: "general", accountForm: null }));

// What the Settings view shows, kept apart from the view so that its sections can move it without importing it.
import { createStore } from "zustand/vanilla";
import type { SettingsSection } from "../deep-links";

export type AccountForm = "sign-in" | "sign-up" | null;

/** What the shell shows: whether it is open (as a dialog), the section and the account form asked for. */
export const settingsWindowStore = createStore<{ open: boolean; section: SettingsSection; accountForm: AccountForm }>(() => ({ open: false, section: "general", accountForm: null }));

// Settings: opening and closing the Settings window (a dialog outside the host), the settings file,
// and the stores behind the settings that other code reads.

import { invokeHost } from "../bridge";
import { hostPresent, isSettingsWindow } from "../env";
import { HOST_COMMANDS } from "../host-commands";
import { createLogger } from "../log";
import { acceptedSection, settingsWindowStore } from "../settings-window";

export { startSettingsFile, settingsFileLocation } from "./host-file";
export { followMenuChecks } from "./bindings";
export * from "./stores";
export { settingsWindowStore } from "../settings-window";

const log = createLogger("Settings");

export const OPEN_TEXTS = { openFailed: "Could not open the Settings window" } as const;

type AccountForm = "sign-in" | "sign-up";

/** The host's window from an editor window in the host; the shell in this page everywhere else. */
const throughHost = () => hostPresent && !isSettingsWindow;

function showHere(section: unknown, accountForm: AccountForm | null): void {
  const wanted = section === undefined || section === null ? null : (acceptedSection(section) ?? "general");
  settingsWindowStore.setState((state) => ({ open: true, section: wanted ?? state.section, accountForm }));
}

async function openWindow(pane: string | null, accountForm: AccountForm | null): Promise<void> {
  try {
    await invokeHost(HOST_COMMANDS.openSettingsWindow, { pane, accountForm });
  } catch (error) {
    log.warn(`${OPEN_TEXTS.openFailed}:`, error);
  }
}

/**
 * Opens Settings at a section: an unknown section means General, none keeps the current one.
 * Resolves once the host has answered, where the host shows it.
 */
export async function openSettings(section?: string | null): Promise<void> {
  if (!throughHost()) return showHere(section, null);
  const pane = section === undefined || section === null ? null : (acceptedSection(section) ?? "general");
  await openWindow(pane, null);
}

/** Opens the Account section with a sign-in or sign-up form. */
export async function openAccountForm(form: AccountForm): Promise<void> {
  if (!throughHost()) return showHere("account", form);
  await openWindow("account", form);
}

/** Closes the Settings window from inside it, else the Settings dialog. */
export async function closeSettings(): Promise<void> {
  if (!isSettingsWindow) {
    settingsWindowStore.setState({ open: false });
    return;
  }
  try {
    const { getCurrentWindow } = await import("../host/window");
    await getCurrentWindow().close();
  } catch (error) {
    log.warn("Could not close the Settings window", error);
  }
}

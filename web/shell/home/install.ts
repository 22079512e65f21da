// Puts the Home screen behind the shell and, in the window that starts first or in one the
// host restarted after its web process died, looks for the designs a crash left unsaved
// (through the recovery access the tabs provide first).

import { isSettingsWindow } from "../env";
import { toasts } from "../kit/toasts";
import { RESTARTED_TEXTS, wasRestarted } from "../restarted";
import { provideShellServices } from "../services";
import { isPrimaryWindow } from "../windows";
import { HomeScreen } from "./home-screen";
import { findRecoveredDesigns } from "./recovered";

let installed = false;

export function installHome(): void {
  if (installed) return;
  installed = true;
  provideShellServices({ HomeScreen });
  const restarted = wasRestarted();
  if (restarted) toasts.info(RESTARTED_TEXTS.notice);
  // Other windows leave the offer to the first one, so a design is not offered twice at once; a
  // restarted window offers what it lost itself.
  if (!isSettingsWindow && (isPrimaryWindow() || restarted)) void findRecoveredDesigns();
}

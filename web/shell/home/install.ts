// Puts the Home screen behind the shell and, in the window that starts first, looks for
// the designs a crash left unsaved (through the recovery access the tabs provide first).

import { isSettingsWindow } from "../env";
import { provideShellServices } from "../services";
import { isPrimaryWindow } from "../windows";
import { HomeScreen } from "./home-screen";
import { findRecoveredDesigns } from "./recovered";

let installed = false;

export function installHome(): void {
  if (installed) return;
  installed = true;
  provideShellServices({ HomeScreen });
  // Other windows leave the offer to the first one, so a design is not offered twice at once.
  if (!isSettingsWindow && isPrimaryWindow()) void findRecoveredDesigns();
}

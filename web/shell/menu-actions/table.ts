// The application's menu ids and what each does, in one registration: the features that answer an
// id only while they can (a mounted editor, a design's File commands) register over it and win.

import { documentationAddress } from "../env";
import { openExternalLink } from "../bridge";
import { toasts } from "../kit/toasts";
import { createLogger } from "../log";
import { PERFORMER_TEXTS } from "../link-performers";
import { openSettings } from "../settings";
import { registerMenuActions, type MenuHandlers } from "../menus/actions";
import { preferenceToggles } from "../menus/preference-toggles";
import { textFieldActions, type Clipboard } from "../menus/text-field-actions";
import { openShortcuts, togglePalette } from "../palette/stores";
import { quitApp } from "../quit";
import { notAvailable, provideShellServices, service } from "../services";
import { activeTab, cycleTabs, showHomeTab } from "../tabs";
import { duplicateDesign } from "./duplicate";
import { openPlace, PLACE_ACTIONS } from "./places";

const log = createLogger("Menu");

const projects = () => toasts.info(PERFORMER_TEXTS.projectsUnavailable);

/** Ids the host's native menus alone send: the text-field editing commands, projects and the command-line tool. */
function hostOnly(clipboard: Clipboard): MenuHandlers {
  return {
    ...textFieldActions(clipboard),
    "project.open": projects,
    "project.openRemote": projects,
    "project.clone": projects,
    "install-cli": PLACE_ACTIONS["install-cli"],
    quit: () => quitApp().catch((error: unknown) => log.error("Could not quit:", error)),
  };
}

export function appMenuActions(desktop: boolean, clipboard: Clipboard): MenuHandlers {
  return {
    ...(desktop ? hostOnly(clipboard) : {}),
    new: PLACE_ACTIONS.new,
    open: PLACE_ACTIONS.open,
    "open-storage-workspace": showHomeTab,
    // The go-to dialog is the command palette, whose Places section goes anywhere a place link does.
    "go-to": togglePalette,
    "next-tab": () => cycleTabs(1),
    "previous-tab": () => cycleTabs(-1),
    "reopen-tab": () => service("reopenClosedTab")?.(),
    "logo-generation": PLACE_ACTIONS.logos,
    "cli-design": PLACE_ACTIONS["cli-design"],
    close: () => (service("closeActiveTab") ?? (() => notAvailable("Closing tabs")))(),
    duplicate: () => duplicateDesign(activeTab()),
    import: PLACE_ACTIONS["import/file"],
    "import-web-page": PLACE_ACTIONS["import/web"],
    "import-safari": () => notAvailable("Importing from Safari"),
    "import-simulator": PLACE_ACTIONS["import/simulator"],
    "import-schema": PLACE_ACTIONS["import/schema"],
    "import-library": PLACE_ACTIONS["import/library"],
    settings: () => openSettings(null),
    "whats-new": () => openSettings("about"),
    help: () => openExternalLink(documentationAddress).catch((error: unknown) => log.warn("Could not open the documentation:", error)),
    "get-started": PLACE_ACTIONS["get-started"],
    "command-palette": togglePalette,
    "keyboard-shortcuts": openShortcuts,
    ...preferenceToggles,
    "check-updates": () => toasts.error(PERFORMER_TEXTS.updateFailed(PERFORMER_TEXTS.updateUnavailable)),
  };
}

/** Registers the whole table and offers the place opener to links and routes; gives the removal. */
export function registerAppMenuActions(desktop: boolean, clipboard: Clipboard): () => void {
  const remove = registerMenuActions(appMenuActions(desktop, clipboard));
  const withdraw = provideShellServices({ openPlace });
  return () => {
    remove();
    withdraw();
  };
}

// What each place of the catalogue does when it is opened: a link, the command palette or an agent
// names the place, and the action takes the user there or says the feature is not in this build.

import { openLocalFile } from "../bridge";
import { hostPresent } from "../env";
import { toasts } from "../kit/toasts";
import { PERFORMER_TEXTS } from "../link-performers";
import { openAccountForm, openSettings, settingsFileLocation } from "../settings";
import { openShortcuts } from "../palette/stores";
import { isPlace } from "../places";
import { notAvailable, service, type Place } from "../services";
import { showHomeTab } from "../tabs";

export const PLACE_TEXTS = {
  settingsFileFailed: "Could not open the settings file",
} as const;

/** How many animation frames the templates place looks for its section before it gives up. */
export const TEMPLATES_FRAMES = 120;
export const TEMPLATES_SECTION = "home-templates";

function settingsAt(pane: string): () => Promise<void> {
  return () => openSettings(pane);
}

/** Shows Home and scrolls its templates into view once the section is drawn, looking on each frame. */
export function showTemplates(frame: (run: () => void) => unknown = requestAnimationFrame): void {
  showHomeTab();
  let left = TEMPLATES_FRAMES;
  const look = () => {
    const section = document.getElementById(TEMPLATES_SECTION);
    if (section) return void section.scrollIntoView({ behavior: "smooth", block: "start" });
    if (--left > 0) frame(look);
  };
  frame(look);
}

function importing(what: string): () => void {
  return () => notAvailable(what);
}

/** In the host the settings file opens in the default app for JSON; a browser has no file, so General opens. */
async function openSettingsFile(): Promise<void> {
  if (!hostPresent) return openSettings("general");
  try {
    await openLocalFile((await settingsFileLocation()).path);
  } catch (error) {
    toasts.error(PLACE_TEXTS.settingsFileFailed, error);
  }
}

export const PLACE_ACTIONS: Readonly<Record<string, () => unknown>> = Object.freeze({
  home: showHomeTab,
  new: () => (service("newDesignTab") ?? (() => notAvailable("New designs")))(),
  open: () => (service("pickAndOpenDesign") ?? (() => notAvailable("Opening designs")))(),
  "code/open": () => toasts.info(PERFORMER_TEXTS.projectsUnavailable),
  templates: () => showTemplates(),
  "this-mac": settingsAt("remote"),
  "get-started": () => notAvailable("Get Started"),
  logos: () => (service("openLogoTool") ?? (() => notAvailable("Logo Generation")))(),
  "cli-design": () => (service("openCliTool") ?? (() => notAvailable("CLI Design")))(),
  shortcuts: openShortcuts,
  "import/file": importing("Importing files"),
  "import/web": importing("Importing web pages"),
  "import/simulator": importing("Importing iOS Simulator screens"),
  "import/library": importing("Importing component libraries"),
  "import/schema": importing("Importing database schemas"),
  "settings/general": settingsAt("general"),
  "settings/account": settingsAt("account"),
  "settings/storage": settingsAt("storage"),
  "settings/remote": settingsAt("remote"),
  "settings/agents": settingsAt("ai"),
  "settings/connections": settingsAt("connections"),
  "settings/flagged-chats": settingsAt("flags"),
  "settings/partners": settingsAt("partners"),
  "settings/about": settingsAt("about"),
  "settings/file": openSettingsFile,
  "install-cli": () => (hostPresent ? notAvailable("Installing the command line tool") : openSettings("general")),
  "sign-in": () => openAccountForm("sign-in"),
  "sign-up": () => openAccountForm("sign-up"),
});

/** Opens a place: a design place opens that cloud design in a tab, a catalogue place runs its action. */
export function openPlace(place: Place): unknown {
  if (place.kind === "design") {
    const open = service("openCloudDesign");
    return open ? open(place.fileId) : notAvailable("Opening cloud designs");
  }
  if (!isPlace(place.id)) return notAvailable("This place");
  return PLACE_ACTIONS[place.id]();
}

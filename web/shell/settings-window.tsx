// The Settings shell: the column of sections and the chosen section, shown as the Settings
// window's page in the host and as a dialog elsewhere; the section asked for at opening and later.

import { useEffect, useState } from "react";
import { useStore } from "zustand";
import { SETTINGS_SECTIONS, type SettingsSection } from "./deep-links";
import { EVENTS } from "./events";
import { createLogger } from "./log";
import { listenHere } from "./windows";
import { service } from "./services";
import { textFieldActions, type Clipboard } from "./menus/text-field-actions";
import { SECTION_VIEWS } from "./settings/sections";
import { settingsWindowStore, type AccountForm } from "./settings-window-store";

const log = createLogger("Settings");

export const SETTINGS_PANE_KEY = "plovik:settings-pane";

/** The sections in the order the column lists them, with their titles. */
export const SECTION_TITLES: ReadonlyArray<[SettingsSection, string]> = [
  ["general", "General"],
  ["account", "Account"],
  ["storage", "Storage"],
  ["devices", "Devices & Connections"],
  ["ai", "Agents"],
  ["flags", "Flagged chats"],
  ["partners", "Partners"],
  ["about", "About"],
];

export const SETTINGS_TEXTS = {
  fallbackTitle: "Settings",
  notAvailable: "These settings are not available yet.",
} as const;

/** A section id a request may name (remote and connections mean devices); null for anything else. */
export function acceptedSection(value: unknown): SettingsSection | null {
  if (value === "remote" || value === "connections") return "devices";
  return typeof value === "string" && (SETTINGS_SECTIONS as readonly string[]).includes(value) ? (value as SettingsSection) : null;
}

export function sectionTitle(section: SettingsSection): string {
  return SECTION_TITLES.find(([id]) => id === section)?.[1] ?? SETTINGS_TEXTS.fallbackTitle;
}

const accountFormOf = (value: unknown): AccountForm => (value === "sign-in" || value === "sign-up" ? value : null);

interface Request {
  pane?: unknown;
  accountForm?: unknown;
}

function storedSection(): SettingsSection | null {
  try {
    return acceptedSection(localStorage.getItem(SETTINGS_PANE_KEY));
  } catch {
    return null;
  }
}

export { settingsWindowStore };

/** The section to start at: the host's request, else the last one shown, else general. */
export function startSettingsWindow(request: Request | undefined): void {
  settingsWindowStore.setState({
    section: acceptedSection(request?.pane) ?? storedSection() ?? "general",
    accountForm: accountFormOf(request?.accountForm),
  });
}

async function setWindowTitle(title: string): Promise<void> {
  try {
    const { getCurrentWindow } = await import("./host/window");
    await getCurrentWindow().setTitle(title);
  } catch (error) {
    log.warn("Could not set the window title", error);
  }
}

function followSection(): () => void {
  const show = (section: SettingsSection) => {
    try {
      localStorage.setItem(SETTINGS_PANE_KEY, section);
    } catch (error) {
      log.warn("Could not keep the section:", error);
    }
    void setWindowTitle(sectionTitle(section));
  };
  show(settingsWindowStore.getState().section);
  return settingsWindowStore.subscribe((state, previous) => {
    if (state.section !== previous.section) show(state.section);
  });
}

async function listenForPane(): Promise<() => void> {
  try {
    return await listenHere<Request | null>(EVENTS.settingsPane, (event) => {
      const section = acceptedSection(event.payload?.pane);
      if (section) settingsWindowStore.setState({ section, accountForm: accountFormOf(event.payload?.accountForm) });
    });
  } catch (error) {
    log.warn("Could not listen for Settings events", error);
    return () => {};
  }
}

const hostClipboard: Clipboard = {
  writeText: async (text) => (await import("./host/clipboard")).writeText(text),
  readText: async () => (await import("./host/clipboard")).readText(),
};

async function quitFromSettings(): Promise<void> {
  const { exit } = await import("./host/process");
  await exit(0);
}

export interface SettingsMenuDeps {
  clipboard?: Clipboard;
  quit?: () => Promise<void>;
}

/**
 * What the menu bar's items do while this window has focus: the edit items act on the focused
 * field, What's New shows About, and Quit (asked here only when no editor window is left) ends the app.
 */
export function performSettingsMenuEvent(id: unknown, deps: SettingsMenuDeps = {}): unknown {
  if (id === "whats-new") {
    settingsWindowStore.setState({ section: "about" });
    return undefined;
  }
  if (id === "quit") return (deps.quit ?? quitFromSettings)().catch((error: unknown) => log.error("Could not quit:", error));
  const edits = textFieldActions(deps.clipboard ?? hostClipboard);
  if (typeof id === "string" && Object.hasOwn(edits, id)) return edits[id]?.();
  return undefined;
}

async function listenForMenu(): Promise<() => void> {
  try {
    return await listenHere<unknown>(EVENTS.settingsMenuEvent, (event) => void performSettingsMenuEvent(event.payload));
  } catch (error) {
    log.warn("Could not listen for Settings events", error);
    return () => {};
  }
}

export function SettingsWindow() {
  useEffect(() => {
    const stopSection = followSection();
    const stopListening = listenForPane();
    const stopMenu = listenForMenu();
    return () => {
      stopSection();
      stopListening.then((stop) => stop()).catch((error) => log.warn("Could not stop listening for Settings events", error));
      stopMenu.then((stop) => stop()).catch((error) => log.warn("Could not stop listening for Settings events", error));
    };
  }, []);
  return (
    <div className="h-screen bg-black">
      <SettingsShell />
    </div>
  );
}

/** The section column and the current section; Flagged chats is listed only while it is current. */
export function SettingsShell() {
  const { section } = useStore(settingsWindowStore);
  const [listed] = useState(() => SECTION_TITLES.filter(([id]) => id !== "flags" || id === settingsWindowStore.getState().section));
  const title = sectionTitle(section);
  const Section = SECTION_VIEWS[section] ?? service("settingsGroups")?.[section];
  return (
    <div className="flex h-full text-neutral-100 select-none">
      <nav aria-label="Sections" className="flex w-48 shrink-0 flex-col gap-0.5 border-r border-neutral-800 px-2 pt-10">
        {listed.map(([id, label]) => (
          <button
            key={id}
            type="button"
            aria-current={id === section ? "page" : undefined}
            onClick={() => settingsWindowStore.setState({ section: id })}
            className="rounded-md px-2 py-1 text-left text-sm text-neutral-300 aria-[current=page]:bg-neutral-800 aria-[current=page]:text-neutral-100"
          >
            {label}
          </button>
        ))}
      </nav>
      <main className="flex min-w-0 flex-1 flex-col gap-4 overflow-y-auto px-6 pt-10 pb-6">
        <h1 className="text-lg font-semibold">{title}</h1>
        {Section ? <Section /> : <p className="text-sm text-neutral-400">{SETTINGS_TEXTS.notAvailable}</p>}
      </main>
    </div>
  );
}

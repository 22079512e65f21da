// The settings file in the host: its place in the home folder, the file-system plugin's access and
// watcher, and the question about a weakened safeguard, asked by one window only.

import { createLogger } from "../log";
import { createSettingsFile, FILE_NAME, SYNC_TEXTS, type SettingsFile, type SettingsFileDeps } from "./file";
import type { Guard } from "./keys";

const log = createLogger("SettingsFile");

export const QUESTION_TEXTS = { title: "Settings file", apply: "Apply", keep: "Keep" } as const;

/** The home folder joined with ".plovik", and that folder joined with the file's name. */
export async function settingsFileLocation(): Promise<{ folder: string; path: string }> {
  const { homeDir, join } = await import("../host/path");
  const folder = join(await homeDir(), ".plovik");
  return { folder, path: join(folder, FILE_NAME) };
}

/** The file's text, through the whole-file read the page may use anywhere; null when missing or unreadable. */
async function readFileText(path: string): Promise<string | null> {
  try {
    const { readFile } = await import("../host/fs");
    return new TextDecoder().decode(await readFile(path));
  } catch {
    return null;
  }
}

/**
 * Every window reads the same change, and one asks: the first by label of the app's windows (the
 * editor windows, then Settings; never the offscreen export view, which has no page of the app).
 * When the list cannot be had, this window asks rather than none.
 */
async function asksHere(): Promise<boolean> {
  try {
    const [{ getAllWindows, getCurrentWindow }, { isEditorLabel }] = await Promise.all([import("../host/window"), import("../windows")]);
    const labels = (await getAllWindows()).map((w) => w.label).filter((label) => isEditorLabel(label) || label === "settings").sort();
    return labels.length === 0 || labels[0] === getCurrentWindow().label;
  } catch (error) {
    log.warn("Could not list the windows:", error);
    return true;
  }
}

async function askOnce(guard: Guard): Promise<boolean | null> {
  if (!(await asksHere())) return null;
  const { message } = await import("../host/dialog");
  const answer = await message(guard.question, { title: QUESTION_TEXTS.title, kind: "warning", buttons: { ok: QUESTION_TEXTS.apply, cancel: QUESTION_TEXTS.keep } });
  // A box closed without a choice keeps the app's value.
  return answer === QUESTION_TEXTS.apply;
}

export const hostSettingsFileDeps: SettingsFileDeps = {
  location: settingsFileLocation,
  readText: readFileText,
  async writeText(path, text) {
    await (await import("../host/fs")).writeTextFile(path, text);
  },
  async mkdir(folder) {
    await (await import("../host/fs")).mkdir(folder, { recursive: true });
  },
  async watch(folder, onChange, delayMs) {
    const { watch } = await import("../host/fs");
    return watch(folder, (event) => onChange(event.paths), { delayMs });
  },
  ask: askOnce,
};

let started: Promise<void> | null = null;
let file: SettingsFile | null = null;

/** Reads the file and follows it from now on; the same promise for every call in a page. */
export function startSettingsFile(deps: SettingsFileDeps = hostSettingsFileDeps): Promise<void> {
  started ??= (async () => {
    file = createSettingsFile(deps);
    try {
      await file.start();
    } catch (error) {
      log.warn(SYNC_TEXTS.followFailed, error);
    }
  })();
  return started;
}

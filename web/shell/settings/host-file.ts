// The settings file in the host: its place in the home folder, the file-system plugin's access and
// watcher, and the question about a weakened safeguard asked by one window only.

import { createLogger } from "../log";
import { currentValues } from "./bindings";
import { createSettingsFile, FILE_NAME, SYNC_TEXTS, type SettingsFile, type SettingsFileDeps } from "./file";
import { parseSettings } from "./format";
import type { Guard } from "./keys";

const log = createLogger("SettingsFile");

export const QUESTION_TEXTS = { title: "Settings file", apply: "Apply", keep: "Keep" } as const;
const QUESTION_LOCK = "plovik:settings-file:question";
const ASKED_KEY = "plovik:settings-file:asked";

/** The home folder joined with ".plovik", and that folder joined with the file's name. */
export async function settingsFileLocation(): Promise<{ folder: string; path: string }> {
  const { homeDir, join } = await import("../host/path");
  const folder = join(await homeDir(), ".plovik");
  return { folder, path: join(folder, FILE_NAME) };
}

interface Locks {
  request(name: string, run: () => Promise<unknown>): Promise<unknown>;
}
const locks = (): Locks | null => (typeof navigator !== "undefined" && "locks" in navigator ? (navigator.locks as unknown as Locks) : null);

/**
 * Every window reads the same change; they take turns under one lock, and a window whose turn comes
 * once the question is settled (asked for this very text, or the file or the store changed since)
 * leaves it to the answer given.
 */
async function askOnce(guard: Guard): Promise<boolean | null> {
  const { message } = await import("../host/dialog");
  const { readTextFile } = await import("../host/fs");
  const { path } = await settingsFileLocation();
  const turn = async () => {
    const text = await readTextFile(path).catch(() => "");
    const asked = `${guard.question}\n${text}`;
    const stillWeakened = parseSettings(text).values[guard.group]?.[guard.key] === guard.weakened;
    const stillHeld = currentValues()[guard.group][guard.key] !== guard.weakened;
    if (!stillWeakened || !stillHeld || localStorage.getItem(ASKED_KEY) === asked) return null;
    localStorage.setItem(ASKED_KEY, asked);
    const answer = await message(guard.question, { title: QUESTION_TEXTS.title, kind: "warning", buttons: { ok: QUESTION_TEXTS.apply, cancel: QUESTION_TEXTS.keep } });
    // A box closed without a choice keeps the app's value.
    return answer === QUESTION_TEXTS.apply;
  };
  const lock = locks();
  return (lock ? await lock.request(QUESTION_LOCK, turn) : await turn()) as boolean | null;
}

export const hostSettingsFileDeps: SettingsFileDeps = {
  location: settingsFileLocation,
  async readText(path) {
    const { readTextFile } = await import("../host/fs");
    try {
      return await readTextFile(path);
    } catch {
      return null;
    }
  },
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

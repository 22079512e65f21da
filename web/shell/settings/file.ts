// The settings file kept in step with the app's stores: written shortly after any bound setting
// changes, read again whenever it changes on disk. The stores stay the source of truth; an invalid
// file is never overwritten, and a change on disk that weakens a safeguard waits for the person.

import { createLogger } from "../log";
import { applyValues, currentValues, subscribeAll } from "./bindings";
import { deepEqual, mergeValues, parseSettings, settingsText, type Parsed } from "./format";
import { GUARDED_KEYS, type Guard, type Values } from "./keys";

export const WRITE_DELAY_MS = 200;
export const WATCH_DELAY_MS = 300;
export const FILE_NAME = "settings.json";

export const SYNC_TEXTS = {
  readFailed: "Could not read the settings file",
  writeFailed: "Could not write the settings file",
  followFailed: "Could not follow the settings file",
} as const;

export interface SettingsFileDeps {
  location(): Promise<{ folder: string; path: string }>;
  /** The file's text; null when it is missing or cannot be read. */
  readText(path: string): Promise<string | null>;
  writeText(path: string, text: string): Promise<void>;
  mkdir(folder: string): Promise<void>;
  /** Watches a folder, quiet for `delayMs` before telling the changed paths; gives the stop. */
  watch(folder: string, onChange: (paths: string[]) => void, delayMs: number): Promise<() => unknown>;
  /**
   * Asks the person whether to apply a change that weakens a safeguard: true applies it, false keeps
   * the app's value, null leaves it to another window that asks the same.
   */
  ask(guard: Guard): Promise<boolean | null>;
}

export interface SettingsFile {
  start(): Promise<void>;
  /** Reads the file again, as a change on disk does. */
  read(): Promise<void>;
  /** Writes now if anything changed since the last write, as the timer does. */
  write(): Promise<void>;
  stop(): void;
}

const log = createLogger("SettingsFile");
const EMPTY = parseSettings("{}");

function withoutKey(values: Values, group: string, key: string): Values {
  const copy = { ...values, [group]: { ...values[group] } };
  delete copy[group][key];
  return copy;
}

export function createSettingsFile(deps: SettingsFileDeps): SettingsFile {
  let lastText: string | null = null;
  let parsed: Parsed = EMPTY;
  let lastValues: Values = currentValues();
  // The file's values of the keys held back until the person answers.
  let pending: Values = {};
  let timer: ReturnType<typeof setTimeout> | null = null;
  let stops: Array<() => unknown> = [];
  let located: Promise<{ folder: string; path: string }> | null = null;
  // The stores' values when the start began, until its first read has applied the file.
  let startValues: Values | null = null;
  // Reads and writes take turns, so a write never interleaves with the read it would answer.
  let queue: Promise<unknown> = Promise.resolve();
  const inTurn = <T>(task: () => Promise<T>): Promise<T> => {
    const run = queue.then(task, task);
    queue = run.catch(() => undefined);
    return run;
  };
  const where = () => (located ??= deps.location());

  async function writeNow(): Promise<void> {
    if (!parsed.ok) return;
    const current = mergeValues(currentValues(), pending);
    if (lastText !== null && deepEqual(current, lastValues)) return;
    const text = settingsText(current, parsed.raw);
    lastValues = current;
    if (text === lastText) return;
    lastText = text;
    parsed = parseSettings(text);
    const { folder, path } = await where();
    await deps.mkdir(folder);
    await deps.writeText(path, text);
  }

  /**
   * Reads the file first: another window or a person may have changed it since this page last read
   * it (the watcher waits longer than the write timer), and that change is taken in, not overwritten.
   */
  async function write(): Promise<void> {
    const held = await inTurn(async () => {
      const unseen = await readNow();
      await writeNow();
      return unseen;
    });
    if (held.length > 0) await confirmGuarded(held);
  }

  /** Asks about each guarded key the file weakens; Keep writes the app's value back. */
  async function confirmGuarded(held: Guard[]): Promise<void> {
    for (const guard of held) {
      let agreed: boolean | null = false;
      try {
        agreed = await deps.ask(guard);
      } catch (error) {
        log.warn("Could not ask about the settings file:", error);
      }
      // Another window asked; its answer reaches this one through the shared stores or the file.
      if (agreed === null) continue;
      // Either way the key is no longer held; Keep then differs from the file, and so writes the app's value back.
      pending = withoutKey(pending, guard.group, guard.key);
      if (agreed) applyValues({ [guard.group]: { [guard.key]: guard.weakened } });
      else await write().catch((error) => log.warn(SYNC_TEXTS.writeFailed, error));
    }
  }

  async function readNow(): Promise<Guard[]> {
    const { path } = await where();
    const text = await deps.readText(path);
    if (text === null) {
      lastText = null;
      parsed = EMPTY;
      pending = {};
      await writeNow();
      return [];
    }
    if (text === lastText) return [];
    lastText = text;
    const read = parseSettings(text);
    for (const warning of read.warnings) log.warn(`${path}: ${warning}`);
    parsed = read;
    if (!read.ok) return [];
    const current = currentValues();
    // A weakened safeguard is held back until the person agrees; the rest applies at once.
    const held = GUARDED_KEYS.filter((g) => read.values[g.group]?.[g.key] === g.weakened && current[g.group][g.key] !== g.weakened);
    let applied = held.reduce((values, g) => withoutKey(values, g.group, g.key), read.values);
    // A setting changed since the start began is newer than what the file held then: it stays, and is written next.
    if (startValues) {
      for (const [group, keys] of Object.entries(current)) {
        for (const key of Object.keys(keys)) {
          if (!deepEqual(keys[key], startValues[group]?.[key]) && applied[group] && key in applied[group]) applied = withoutKey(applied, group, key);
        }
      }
    }
    applyValues(applied);
    // What the file holds: a key it lacks (or gives wrongly) and a store change not written yet both
    // differ, and so are written next. Until the answer, writes keep the file's value of a held key.
    lastValues = mergeValues({}, read.values);
    pending = held.reduce<Values>((values, g) => mergeValues(values, { [g.group]: { [g.key]: g.weakened } }), {});
    return held;
  }

  async function read(): Promise<void> {
    const held = await inTurn(readNow);
    if (held.length > 0) await confirmGuarded(held);
  }

  function schedule(): void {
    if (timer) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      write().catch((error) => log.warn(SYNC_TEXTS.writeFailed, error));
    }, WRITE_DELAY_MS);
  }

  async function start(): Promise<void> {
    // Follow the stores before the first read: a setting changed while the file is still being read
    // (or written for the first time) would otherwise never reach it, and the next start would take
    // the file's older value back.
    startValues = currentValues();
    stops.push(subscribeAll(schedule));
    // The question may wait for the person long after the start; the start does not wait for it.
    const held = await inTurn(async () => {
      try {
        return await readNow();
      } finally {
        startValues = null;
      }
    });
    if (held.length > 0) void confirmGuarded(held);
    const { folder } = await where();
    stops.push(
      await deps.watch(
        folder,
        (paths) => {
          if (paths.some((p) => p.split("/").pop() === FILE_NAME)) read().catch((error) => log.warn(SYNC_TEXTS.readFailed, error));
        },
        WATCH_DELAY_MS,
      ),
    );
  }

  return {
    start,
    read,
    write,
    stop() {
      if (timer) clearTimeout(timer);
      timer = null;
      for (const stop of stops) void stop();
      stops = [];
    },
  };
}

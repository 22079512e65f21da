// The editor windows' session across a quit: every window describes itself (tabs, active tab,
// frame, full screen), the quitting window hands the whole session to the host, and the next
// launch within ten minutes reopens the windows with their tabs and frames.

import { invokeHost } from "../../shell/bridge";
import { EVENTS } from "../../shell/events";
import { HOST_COMMANDS } from "../../shell/host-commands";
import { createLogger } from "../../shell/log";
import { addQuitCleanup, isQuitting } from "../../shell/quit";
import { answerRequests, hostBus, otherEditorLabels, requestWindow, type WindowBus } from "../../shell/windows";
import { activateTab, readReopenRecord, reopenRecordOf, showHome, tabStore, type ReopenRecord, type TabRecord } from "./store";
import { openReopenRecord } from "./open";

const log = createLogger("Restore");

export const DESCRIBE_TIMEOUT_MS = 3000;
/** A saved session older than this (30 days) is not restored. */
export const SESSION_MAX_AGE_MS = 2_592_000_000;

export interface Frame {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface WindowRecord {
  frame: Frame | null;
  fullScreen: boolean;
  tabs: ReopenRecord[];
  /** Index into `tabs` of the active tab; -1 when the active tab has no record. */
  active: number;
}

export interface SessionRecord {
  savedAt: number;
  windows: WindowRecord[];
}

/** What the session needs of the host and of this window's tabs; tests give their own. */
export interface SessionHost {
  bus: WindowBus;
  otherEditorLabels(): Promise<string[]>;
  invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
  openTab(record: ReopenRecord): Promise<string | null>;
  now(): number;
}

export const hostSession: SessionHost = {
  bus: hostBus,
  otherEditorLabels,
  invoke: (command, args) => invokeHost(command, args),
  openTab: openReopenRecord,
  now: () => Date.now(),
};

/** `main` counts 1, `main-N` counts N, any other label sorts last. */
function labelNumber(label: string): number {
  if (label === "main") return 1;
  const n = /^main-(\d+)$/.exec(label);
  return n ? Number(n[1]) : Number.POSITIVE_INFINITY;
}

export function sortLabels(labels: string[]): string[] {
  return [...labels].sort((a, b) => labelNumber(a) - labelNumber(b));
}

/** This window's record: the tabs that can be opened again, the active one among them, its frame and full screen. */
export async function describeWindow(host: SessionHost = hostSession): Promise<WindowRecord> {
  const state = tabStore.getState();
  const tabs: ReopenRecord[] = [];
  let active = -1;
  for (const tab of state.tabs as unknown as TabRecord[]) {
    const record = reopenRecordOf(tab);
    if (!record) continue;
    if (tab.id === state.activeId) active = tabs.length;
    tabs.push(record);
  }
  // The tabs matter most: a frame or full-screen state the host cannot give is left out.
  const frame = await host.invoke<Frame | null>(HOST_COMMANDS.windowFrame).catch((error) => {
    log.warn("Could not read the window frame:", error);
    return null;
  });
  const fullScreen = await host.invoke<boolean>(HOST_COMMANDS.isFullScreen).catch(() => false);
  return { frame: readFrame(frame), fullScreen: fullScreen === true, tabs, active };
}

/** Asks every editor window for its record at once (a window silent for 3 s is left out) and hands the session to the host. */
export async function saveWindowSession(host: SessionHost = hostSession): Promise<void> {
  const own = host.bus.label();
  const labels = sortLabels([own, ...(await host.otherEditorLabels()).filter((label) => label !== own)]);
  const answers = await Promise.all(
    labels.map((label) =>
      label === own
        ? describeWindow(host)
        : requestWindow<unknown>(label, EVENTS.describeWindow, null, DESCRIBE_TIMEOUT_MS, host.bus).catch((error) => {
            log.warn(`Could not ask the window ${label} for its record:`, error);
            return null;
          }),
    ),
  );
  const windows = answers.map(readWindowRecord).filter((record): record is WindowRecord => record !== null);
  const record: SessionRecord = { savedAt: host.now(), windows };
  await host.invoke(HOST_COMMANDS.saveWindowRestore, { record: JSON.stringify(record) });
}

function readFrame(value: unknown): Frame | null {
  if (!value || typeof value !== "object") return null;
  const { x, y, width, height } = value as Record<string, unknown>;
  const numbers = [x, y, width, height];
  if (!numbers.every((n) => typeof n === "number" && Number.isFinite(n))) return null;
  if (!((width as number) > 0 && (height as number) > 0)) return null;
  return { x: x as number, y: y as number, width: width as number, height: height as number };
}

/** A window record as the session keeps it: unreadable tabs dropped, `active` re-indexed; null when it has no list of tabs. */
export function readWindowRecord(value: unknown): WindowRecord | null {
  if (!value || typeof value !== "object") return null;
  const v = value as Record<string, unknown>;
  if (!Array.isArray(v.tabs)) return null;
  const tabs: ReopenRecord[] = [];
  let active = -1;
  v.tabs.forEach((entry, index) => {
    const record = readReopenRecord(entry);
    if (!record) return;
    if (index === v.active) active = tabs.length;
    tabs.push(record);
  });
  return { frame: readFrame(v.frame), fullScreen: v.fullScreen === true, tabs, active };
}

/** The saved session when it is one, from the last 30 days and not from the future, with at least one window; else null. */
export function readSessionRecord(text: string, now: number): SessionRecord | null {
  const value: unknown = JSON.parse(text);
  if (!value || typeof value !== "object") return null;
  const v = value as Record<string, unknown>;
  if (typeof v.savedAt !== "number" || !Array.isArray(v.windows)) return null;
  const age = now - v.savedAt;
  if (!(age >= 0 && age <= SESSION_MAX_AGE_MS)) return null;
  const windows = v.windows.map(readWindowRecord).filter((record): record is WindowRecord => record !== null);
  return windows.length > 0 ? { savedAt: v.savedAt, windows } : null;
}

/** Opens the record's tabs in turn (a failing one is skipped), then activates the saved active tab, else Home. */
export async function reopenTabs(record: WindowRecord, host: SessionHost = hostSession): Promise<void> {
  const opened: Array<string | null> = [];
  for (const tab of record.tabs) {
    let id: string | null = null;
    try {
      id = await host.openTab(tab);
      if (id === null) log.warn(`Could not open a ${tab.kind} tab again:`, "it did not open");
    } catch (error) {
      log.warn(`Could not open a ${tab.kind} tab again:`, error);
    }
    opened.push(id);
  }
  const active = record.active >= 0 ? opened[record.active] : null;
  if (active) activateTab(active);
  else showHome();
}

/**
 * The start of every editor window in the host: answers the other windows' record requests,
 * saves the session when this window quits the app, takes the record waiting for it and reopens
 * what it held, then shows the window and puts full screen back.
 */
export async function startWindowRestore(host: SessionHost = hostSession): Promise<void> {
  try {
    await answerRequests(EVENTS.describeWindow, () => describeWindow(host), null, host.bus);
  } catch (error) {
    log.warn("Could not answer window record requests:", error);
  }
  // Clean-ups also run when one window only closes; the session is saved only by a quit.
  addQuitCleanup(() => (isQuitting() ? saveWindowSession(host) : undefined));

  let mine: WindowRecord | null = null;
  try {
    const text = await host.invoke<string | null>(HOST_COMMANDS.takeWindowRestore);
    if (typeof text === "string") {
      if (host.bus.label() === "main") {
        const session = readSessionRecord(text, host.now());
        if (!session) log.warn("Could not restore the windows:", "the saved session is not one, or too old, or from the future");
        if (session) {
          const [first, ...others] = session.windows;
          for (const other of others) await host.invoke(HOST_COMMANDS.openRestoredWindow, { frame: other.frame, record: JSON.stringify(other) });
          if (first.frame) await host.invoke(HOST_COMMANDS.setWindowFrame, { frame: first.frame });
          mine = first;
        }
      } else {
        mine = readWindowRecord(JSON.parse(text));
        if (!mine) log.warn("Could not restore the windows:", "the window record has no tabs");
      }
    }
  } catch (error) {
    log.warn("Could not restore the windows:", error);
  }
  if (mine) await reopenTabs(mine, host);

  try {
    const focusWentAway = await host.invoke<boolean>(HOST_COMMANDS.showRestoredWindow);
    // The host never hands the focus to another application, so full screen can come back at once.
    if (mine?.fullScreen && !focusWentAway && !(await host.invoke<boolean>(HOST_COMMANDS.isFullScreen))) {
      await host.invoke(HOST_COMMANDS.toggleFullScreen);
    }
  } catch (error) {
    log.warn("Could not show the restored window:", error);
  }
}

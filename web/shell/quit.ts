// The quit protocol of an editor window: guards that may refuse (unsaved designs),
// clean-ups that run once the quit or close is agreed, the other editor windows asked
// in turn, and the record of what agents are working on now, which a quiet quit respects.

import { createStore } from "zustand/vanilla";
import { hostPresent } from "./env";
import { EVENTS } from "./events";
import { jobStore } from "./jobs/store";
import { createLogger } from "./log";
import { answerRequests, hostBus, isEditorLabel, requestWindow, type WindowBus } from "./windows";

const log = createLogger("Shell");

export const QUIET_QUIT_TIMEOUT_MS = 10_000;
export const AGENT_LINGER_MS = 6000;

export type QuitGuard = (options: { quiet: boolean }) => Promise<boolean> | boolean;

const guards = new Set<QuitGuard>();
const cleanups = new Set<() => unknown>();

/** A guard decides whether this window may quit (for example, unsaved designs ask first). */
export function addQuitGuard(guard: QuitGuard): () => void {
  guards.add(guard);
  return () => guards.delete(guard);
}

export function addQuitCleanup(cleanup: () => unknown): () => void {
  cleanups.add(cleanup);
  return () => cleanups.delete(cleanup);
}

/** Runs the guards one after another, in the order they were added, until one refuses. */
export async function runQuitGuards(quiet = false): Promise<boolean> {
  for (const guard of [...guards]) {
    if (!(await guard({ quiet }))) return false;
  }
  return true;
}

export async function runQuitCleanups(): Promise<void> {
  await Promise.all(
    [...cleanups].map(async (cleanup) => {
      try {
        await cleanup();
      } catch (error) {
        log.warn("A quit cleanup failed:", error);
      }
    }),
  );
}

interface AgentRecord {
  turn: boolean;
  calls: number;
  lingering: ReturnType<typeof setTimeout> | null;
}

/** The design sessions and chat sessions an agent is working on now. */
export const workingAgents = createStore<{ working: ReadonlySet<string> }>(() => ({ working: new Set() }));
const agentRecords = new Map<string, AgentRecord>();

function reevaluate(key: string): void {
  const record = agentRecords.get(key);
  const working = !!record && (record.turn || record.calls > 0 || record.lingering !== null);
  if (record && !working) agentRecords.delete(key);
  const current = workingAgents.getState().working;
  if (current.has(key) === working) return;
  const next = new Set(current);
  if (working) next.add(key);
  else next.delete(key);
  workingAgents.setState({ working: next });
}

function agentRecord(key: string): AgentRecord {
  let record = agentRecords.get(key);
  if (!record) {
    record = { turn: false, calls: 0, lingering: null };
    agentRecords.set(key, record);
  }
  return record;
}

/** The agent chat tells when a turn starts and ends. */
export function setAgentTurn(key: string, running: boolean): void {
  agentRecord(key).turn = running;
  reevaluate(key);
}

/** The design API wraps every call that acts on a design or project; the key stays working a while after. */
export async function trackAgentCall<T>(key: string, promise: Promise<T>): Promise<T> {
  const record = agentRecord(key);
  record.calls += 1;
  if (record.lingering !== null) clearTimeout(record.lingering);
  record.lingering = null;
  reevaluate(key);
  try {
    return await promise;
  } finally {
    const now = agentRecord(key);
    now.calls -= 1;
    if (now.calls === 0) {
      now.lingering = setTimeout(() => {
        now.lingering = null;
        reevaluate(key);
      }, AGENT_LINGER_MS);
    }
    reevaluate(key);
  }
}

export function busyWithWork(): boolean {
  return jobStore.getState().jobs.some((job) => job.status === "running") || workingAgents.getState().working.size > 0;
}

export async function mayQuitQuietly(): Promise<boolean> {
  if (busyWithWork()) return false;
  return runQuitGuards(true);
}

/** How this window finds and asks the other editor windows. */
export interface QuitPeers {
  inHost: boolean;
  otherEditorLabels(): Promise<string[]>;
  ask(label: string, event: string, timeoutMs?: number): Promise<unknown>;
}

export function hostPeers(bus: WindowBus = hostBus): QuitPeers {
  return {
    inHost: hostPresent,
    otherEditorLabels: async () => {
      if (bus !== hostBus) return [];
      const { otherEditorLabels } = await import("./windows");
      return otherEditorLabels();
    },
    ask: (label, event, timeoutMs) => requestWindow(label, event, false, timeoutMs, bus),
  };
}

let quitting = false;
/** True while the clean-ups of an agreed quit run (not those of a window that only closes). */
export function isQuitting(): boolean {
  return quitting;
}

/** Asks this window, then every other editor window in turn; when all agree, runs this window's clean-ups. */
export async function prepareQuit({ quiet = false }: { quiet?: boolean } = {}, peers: QuitPeers = hostPeers()): Promise<boolean> {
  if (!(await (quiet ? mayQuitQuietly() : runQuitGuards()))) return false;
  if (peers.inHost) {
    const event = quiet ? EVENTS.quietQuitRequest : EVENTS.quitRequest;
    for (const label of await peers.otherEditorLabels()) {
      if (!isEditorLabel(label)) continue;
      let answer: unknown = false;
      try {
        answer = await peers.ask(label, event, quiet ? QUIET_QUIT_TIMEOUT_MS : undefined);
      } catch (error) {
        log.warn(`Could not ask the window ${label} whether it may quit:`, error);
      }
      if (answer !== true) return false;
    }
  }
  quitting = true;
  try {
    await runQuitCleanups();
  } finally {
    quitting = false;
  }
  return true;
}

/** The menu's Quit: ends the app once every window agreed. */
export async function quitApp(): Promise<void> {
  if (!(await prepareQuit())) return;
  const { exit } = await import("./host/process");
  await exit(0);
}

/**
 * The app ends whatever the answers (a termination signal, the end of the desktop session): every
 * guard settles quietly, saving what it can and leaving the rest to recovery, then the clean-ups run.
 */
export async function settleForSessionEnd(): Promise<void> {
  for (const guard of [...guards]) {
    try {
      await guard({ quiet: true });
    } catch (error) {
      log.warn("A quit guard failed:", error);
    }
  }
  await runQuitCleanups();
}

/**
 * Takes over this window's close request (close button, the window manager's close, Ctrl+W on the
 * last tab) and answers the other windows' quit requests. Inside the host only.
 */
export async function guardWindowClose(bus: WindowBus = hostBus): Promise<() => void> {
  const { getCurrentWindow } = await import("./host/window");
  const current = getCurrentWindow();
  let closing = false;
  const stops = await Promise.all([
    bus.listen(EVENTS.closeRequested, () => {
      // A second request while the guards still ask is the same close.
      if (closing) return;
      closing = true;
      void (async () => {
        try {
          if (await runQuitGuards()) {
            await runQuitCleanups();
            await current.destroy();
          }
        } catch (error) {
          log.error("Could not close the window:", error);
        } finally {
          closing = false;
        }
      })();
    }),
    answerRequests(
      EVENTS.quitRequest,
      async () => {
        await current.setFocus().catch((error) => log.warn("Could not bring the window to the front:", error));
        return runQuitGuards();
      },
      false,
      bus,
    ),
    answerRequests(EVENTS.quietQuitRequest, () => mayQuitQuietly(), false, bus),
    bus.listen(EVENTS.sessionEnding, () => {
      void (async () => {
        try {
          await settleForSessionEnd();
        } finally {
          await current.destroy().catch((error) => log.error("Could not close the window:", error));
        }
      })();
    }),
  ]);
  return () => stops.forEach((stop) => stop());
}

export function resetQuitForTests(): void {
  guards.clear();
  cleanups.clear();
  for (const record of agentRecords.values()) if (record.lingering !== null) clearTimeout(record.lingering);
  agentRecords.clear();
  workingAgents.setState({ working: new Set() });
}

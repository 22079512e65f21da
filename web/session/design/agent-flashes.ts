// Which layers flash after an agent changes a design, and for how long: one record per
// transaction of the agent (or of the disk or cloud while an agent is working), each
// layer starting a little after the one before, the whole record gone after a couple
// of seconds. The agent overlay draws them; `last` is where the agent's cursor sits.

import { createStore, type StoreApi } from "zustand/vanilla";
import type { AppliedTransaction, DesignDocument, Operation } from "../../document/model";
import { historyChange, type StackTops } from "../../shell/announcer";
import { workingAgents } from "../../shell/quit";
import { findItem, topLevelOf } from "../editing/queries";
import type { DesignSession } from "./session";

export const FLASH_MS = 2000;
export const FLASH_STAGGER_MS = 120;
export const FLASH_STAGGER_MAX = 8;

export interface FlashRecord {
  key: number;
  ids: string[];
}

export interface AgentFlashState {
  flashes: FlashRecord[];
  last: string | null;
}

export interface AgentFlashes extends Pick<StoreApi<AgentFlashState>, "getState" | "subscribe"> {
  /** Stops watching and clears every timer (the editor closing). */
  stop(): void;
}

/** How late the i-th layer of a record starts flashing. */
export const flashDelay = (index: number) => FLASH_STAGGER_MS * Math.min(index, FLASH_STAGGER_MAX);

/** How long a record of `count` layers stays: 2000 ms and 120 ms for each layer past the first, counting at most 8. */
export const flashLifetime = (count: number) => FLASH_MS + FLASH_STAGGER_MS * Math.min(Math.max(count - 1, 0), FLASH_STAGGER_MAX);

/** The layers a transaction names that still exist, without those inside another of them. */
export function flashedIds(doc: DesignDocument, ops: readonly Operation[]): string[] {
  const named: string[] = [];
  for (const op of ops) {
    if (op.op === "insert" && op.nodes[0]) named.push(op.nodes[0].id);
    else if (op.op === "patch" || op.op === "move") named.push(op.id);
    else if (op.op === "item" && op.set) named.push(op.set.id);
  }
  const existing = [...new Set(named)].filter((id) => doc.nodes.has(id) || findItem(doc, id) !== undefined);
  return topLevelOf(doc, existing);
}

type Watched = Pick<DesignSession, "id" | "store" | "history">;

/** Whether a transaction counts as the agent's: made by it, or read from disk or cloud while it works. */
function byAgent(tx: AppliedTransaction, running: boolean): boolean {
  return tx.origin === "agent" || ((tx.origin === "disk" || tx.origin === "cloud") && running);
}

export function trackAgentFlashes(session: Watched, activity: Pick<typeof workingAgents, "getState" | "subscribe"> = workingAgents): AgentFlashes {
  const state = createStore<AgentFlashState>(() => ({ flashes: [], last: null }));
  const timers = new Set<ReturnType<typeof setTimeout>>();
  const running = () => activity.getState().working.has(session.id);
  const tops = (): StackTops<AppliedTransaction> => ({ undo: session.history.peekUndo(), redo: session.history.peekRedo() });
  let before = tops();
  let key = 0;

  const stopHistory = session.history.subscribe(() => {
    const after = tops();
    const change = historyChange(before, after);
    before = after;
    if (change.kind !== "edit" || !byAgent(change.transaction, running())) return;
    const ids = flashedIds(session.store.document(), change.transaction.ops);
    if (ids.length === 0) return;
    const record: FlashRecord = { key: ++key, ids };
    state.setState((s) => ({ flashes: [...s.flashes, record], last: ids[ids.length - 1] }));
    const timer = setTimeout(() => {
      timers.delete(timer);
      state.setState((s) => ({ flashes: s.flashes.filter((f) => f !== record) }));
    }, flashLifetime(ids.length));
    timers.add(timer);
  });
  const stopActivity = activity.subscribe(() => {
    if (!running() && state.getState().last !== null) state.setState({ last: null });
  });

  return {
    getState: state.getState,
    subscribe: state.subscribe,
    stop() {
      stopHistory();
      stopActivity();
      for (const t of timers) clearTimeout(t);
      timers.clear();
      state.setState({ flashes: [], last: null });
    },
  };
}

/** Where the agent's cursor is drawn on the last layer: its bottom-right corner, moved in by 12 pixels or half its size when smaller. */
export function agentCursorPoint(box: { x: number; y: number; width: number; height: number }): { x: number; y: number } {
  return { x: box.x + box.width - Math.min(12, box.width / 2), y: box.y + box.height - Math.min(12, box.height / 2) };
}

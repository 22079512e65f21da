// A scripted stand-in for the shell plugin's `spawn`: each started process records what it was
// given and written, and the test speaks for the program through `say` and `exit`.

import { vi } from "vitest";
import type { ShellEvent } from "../../shell/host/shell";
import type { ConnectionDeps, SpawnRequest } from "./process";

export interface FakeProcess {
  request: SpawnRequest;
  written: string[];
  killed: boolean;
  say(line: string): void;
  exit(code: number | null): void;
  /** Called with each written line, so a script can answer it. */
  onWrite: (line: string) => void;
}

export function fakeSpawn(onStart: (process: FakeProcess) => void = () => {}) {
  const processes: FakeProcess[] = [];
  let failNext: Error | null = null;
  const spawn = vi.fn(async (request: SpawnRequest, onEvent: (event: ShellEvent) => void) => {
    if (failNext) {
      const error = failNext;
      failNext = null;
      throw error;
    }
    let ended = false;
    const process: FakeProcess = {
      request,
      written: [],
      killed: false,
      say: (line) => {
        if (!ended) onEvent({ event: "stdout", data: line });
      },
      exit: (code) => {
        if (ended) return;
        ended = true;
        onEvent({ event: "terminated", code, signal: null });
      },
      onWrite: () => {},
    };
    processes.push(process);
    onStart(process);
    return {
      async write(data: string) {
        for (const line of data.split("\n").filter(Boolean)) {
          process.written.push(line);
          process.onWrite(line);
        }
      },
      async kill() {
        process.killed = true;
        queueMicrotask(() => process.exit(null));
      },
    };
  });
  return {
    spawn,
    processes,
    failNextSpawn: (error: Error) => (failNext = error),
  };
}

export function silentLog() {
  return { debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() };
}

export function fakeDeps(spawn: ConnectionDeps["spawn"], overrides: Partial<ConnectionDeps> = {}): Partial<ConnectionDeps> {
  let next = 0;
  return {
    spawn,
    detectAgents: async () => [{ id: "claude", name: "Claude Code", detected: true, path: "/opt/claude/bin/claude" }],
    stdioCommand: async () => ({ command: "/usr/lib/plovik/plovik-sidecars", args: ["mcp-stdio"] }),
    setTimeout: (handler, ms) => setTimeout(handler, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    randomId: () => `request-${++next}`,
    log: silentLog(),
    ...overrides,
  };
}

export function recordingHandlers() {
  const events: [string, ...unknown[]][] = [];
  const record =
    (name: string) =>
    (...args: unknown[]) =>
      void events.push([name, ...args]);
  return {
    events,
    handlers: {
      update: vi.fn(record("update")),
      permission: vi.fn(record("permission")),
      permissionDone: vi.fn(record("permissionDone")),
      prompt: vi.fn(record("prompt")),
      turnEnd: vi.fn(record("turnEnd")),
      error: vi.fn(record("error")),
      session: vi.fn(record("session")),
    },
  };
}

/** Waits, bounded, for a condition that the connection reaches through promises (real processes need a longer bound). */
export async function until(check: () => boolean, what: string, timeout = 5000) {
  await vi.waitFor(() => {
    if (!check()) throw new Error(`still waiting for ${what}`);
  }, { timeout, interval: 5 });
}

/** Timers the test fires itself, so a ten-minute wait takes no time and no clock. */
export function manualTimers() {
  const pending = new Map<number, { handler: () => void; ms: number }>();
  let next = 0;
  return {
    pending,
    setTimeout: (handler: () => void, ms: number) => {
      pending.set(++next, { handler, ms });
      return next;
    },
    clearTimeout: (handle: unknown) => void pending.delete(handle as number),
    fire(ms: number) {
      for (const [id, timer] of [...pending]) {
        if (timer.ms !== ms) continue;
        pending.delete(id);
        timer.handler();
      }
    },
  };
}

type Json = Record<string, unknown>;

/**
 * Speaks for `claude-acp`: answers JSON-RPC requests through `answer` (a result, or undefined to
 * leave the request open) and keeps what the client sent.
 */
export function scriptAcpAgent(process: FakeProcess, answer: (method: string, params: Json, id: unknown) => unknown) {
  const received: { method: string; params: Json; id: unknown }[] = [];
  const responses: Json[] = [];
  process.onWrite = (line) => {
    const message = JSON.parse(line) as Json;
    if (typeof message.method === "string") {
      received.push({ method: message.method, params: (message.params ?? {}) as Json, id: message.id });
      if (message.id === undefined) return;
      const result = answer(message.method, (message.params ?? {}) as Json, message.id);
      if (result !== undefined) queueMicrotask(() => process.say(JSON.stringify({ jsonrpc: "2.0", id: message.id, result })));
    } else responses.push(message);
  };
  return {
    received,
    responses,
    reply: (id: unknown, result: unknown) => process.say(JSON.stringify({ jsonrpc: "2.0", id, result })),
    notify: (method: string, params: unknown) => process.say(JSON.stringify({ jsonrpc: "2.0", method, params })),
    request: (id: number, method: string, params: unknown) => process.say(JSON.stringify({ jsonrpc: "2.0", id, method, params })),
  };
}

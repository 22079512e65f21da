// The trace sink: one companion process `agent-trace` that takes one JSON line per chat event.
// It starts on first use and again after it closed; a line that cannot be written drops it.

import type { ShellEvent } from "../../shell/host/shell";
import { createLogger } from "../../shell/log";

const log = createLogger("Chat");

export const TRACE_ARGS = ["agent-trace", "--environment", "production"] as const;

export interface TraceChild {
  write(data: string): Promise<void>;
  kill(): Promise<void>;
}

export type TraceSpawn = (args: string[], onEvent: (event: ShellEvent) => void) => Promise<TraceChild>;

export interface TraceSink {
  /** Sends one line; false when no sink can take it (outside the host, or it failed to start). */
  write(line: Record<string, unknown>): boolean;
  close(): Promise<void>;
}

export function createTraceSink(spawn: TraceSpawn | null): TraceSink {
  let child: Promise<TraceChild | null> | null = null;
  let failedStart = false;

  const drop = (which: Promise<TraceChild | null>) => {
    if (child === which) child = null;
  };

  const start = () => {
    const started: Promise<TraceChild | null> = spawn!([...TRACE_ARGS], (event) => {
      if (event.event === "terminated" || event.event === "error") drop(started);
      else if (event.event === "stderr") log.debug("agent-trace:", event.data);
    }).catch((error: unknown) => {
      log.warn("The trace sink could not start:", error);
      failedStart = true;
      drop(started);
      return null;
    });
    child = started;
    return started;
  };

  return {
    write(line) {
      if (!spawn || failedStart) return false;
      const current = child ?? start();
      // Lines keep their order: each waits for the process and the writes go through one pipe.
      void current.then(async (process) => {
        if (!process) return;
        try {
          await process.write(`${JSON.stringify(line)}\n`);
        } catch (error) {
          log.warn("The trace sink stopped taking lines:", error);
          drop(current);
          await process.kill().catch(() => undefined);
        }
      });
      return true;
    },
    async close() {
      const current = child;
      child = null;
      const process = current ? await current : null;
      await process?.kill().catch(() => undefined);
    },
  };
}

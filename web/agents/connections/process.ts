// The one way a chat's connections start companion processes: the shell plugin's `spawn` of the
// bundled companion with an argument list, a folder and an environment, never a shell string.

import { HOST_COMMANDS } from "../../shell/host-commands";
import { invokeHost } from "../../shell/bridge";
import type { ShellEvent } from "../../shell/host/shell";
import { createLogger, type Logger } from "../../shell/log";

export const SIDECAR_PROGRAM = "binaries/plovik-sidecars";

/** What a connection holds of a started process. */
export interface ChildProcess {
  write(data: string): Promise<void>;
  kill(): Promise<void>;
}

export interface SpawnRequest {
  args: string[];
  cwd: string;
  env: Record<string, string>;
}

export type SpawnFn = (request: SpawnRequest, onEvent: (event: ShellEvent) => void) => Promise<ChildProcess>;

/** The stdio tool server command as the host reports it. */
export interface StdioCommand {
  command: string;
  args: string[];
}

export interface AgentStatusRow {
  id?: string | null;
  name?: string | null;
  detected?: boolean;
  path?: string | null;
}

/** Everything a local connection reaches outside itself, so tests can script it. */
export interface ConnectionDeps {
  spawn: SpawnFn;
  detectAgents(): Promise<AgentStatusRow[]>;
  stdioCommand(): Promise<StdioCommand | null>;
  setTimeout(handler: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  randomId(): string;
  log: Logger;
}

async function shellSpawn(request: SpawnRequest, onEvent: (event: ShellEvent) => void): Promise<ChildProcess> {
  const shell = await import("../../shell/host/shell");
  return shell.spawn(SIDECAR_PROGRAM, request.args, onEvent, { cwd: request.cwd, env: request.env });
}

function isStdioCommand(value: unknown): value is StdioCommand {
  if (typeof value !== "object" || value === null) return false;
  const { command, args } = value as { command?: unknown; args?: unknown };
  return typeof command === "string" && command !== "" && Array.isArray(args) && args.every((a) => typeof a === "string");
}

export function hostConnectionDeps(scope: string): ConnectionDeps {
  return {
    spawn: shellSpawn,
    detectAgents: () => invokeHost<unknown>(HOST_COMMANDS.detectCodingAgents).then((rows) => (Array.isArray(rows) ? (rows as AgentStatusRow[]) : [])),
    stdioCommand: () =>
      invokeHost<unknown>(HOST_COMMANDS.mcpStdioCommand).then(
        (value) => (isStdioCommand(value) ? value : null),
        () => null,
      ),
    setTimeout: (handler, ms) => globalThis.setTimeout(handler, ms),
    clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof globalThis.setTimeout>),
    randomId: () => crypto.randomUUID(),
    log: createLogger(scope),
  };
}

/** The environment of a chat's own stdio tool server: its edits carry the chat's id. */
export function toolServerEnv(chatId: string): Record<string, string> {
  return { PLOVIK_MCP_AGENT: chatId, PLOVIK_TRACE_ENVIRONMENT: "production" };
}

/** Parses one output line as a JSON object; anything else is logged and skipped. */
export function parseLine(line: string, log: Logger, what: string): Record<string, unknown> | null {
  const trimmed = line.trim();
  if (!trimmed) return null;
  try {
    const value: unknown = JSON.parse(trimmed);
    if (typeof value === "object" && value !== null && !Array.isArray(value)) return value as Record<string, unknown>;
  } catch {
    // Falls through to the same log line as a non-object.
  }
  log.warn(`Skipped a malformed ${what} line:`, trimmed.slice(0, 200));
  return null;
}

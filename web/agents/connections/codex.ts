// Codex on this computer: one companion `codex-turn` process per turn, whose output lines are
// Codex's JSON events; they are turned into the session updates the chat already understands.

import type { ChatImage, ChatScore, Connection, ConnectionFactory, ConnectionHandlers, Effort, SessionUpdate } from "../sessions/types";
import { chosenModel, scoreLine, resolveDeps, type LocalConnectionOptions } from "./options";
import { parseLine, toolServerEnv, type ChildProcess, type StdioCommand } from "./process";

export const CODEX_CANCEL_KILL_MS = 3000;
export const CODEX_OUTPUT_LIMIT = 4000;

export const CODEX_TEXTS = {
  launchFailed: "Plovik could not start Codex. Try again.",
  turnFailed: "Codex could not finish the turn",
  warning: "Codex reported a problem",
  stillWorking: "Codex is still working on the last message",
  ended: "This Codex session has ended",
  stoppedEarly: (code: number | null) => `Codex stopped before it finished (exit code ${code ?? "none"})`,
} as const;

/** A TOML inline table of strings; JSON's string quoting is valid TOML. */
function tomlTable(entries: Record<string, string>): string {
  const body = Object.entries(entries).map(([key, value]) => `${JSON.stringify(key)} = ${JSON.stringify(value)}`);
  return `{ ${body.join(", ")} }`;
}

export interface CodexTurnArgs {
  folder: string;
  effort: Effort;
  instructions: string;
  model: string | null;
  stdio: StdioCommand | null;
  chatId: string;
  threadId: string | null;
}

/** The arguments after `codex-turn`, in the order Codex's `exec` reads them. */
export function codexTurnArgs(turn: CodexTurnArgs): string[] {
  const args = ["exec", "--json", "--skip-git-repo-check", "--ignore-user-config", "--ignore-rules"];
  args.push("--sandbox", turn.stdio ? "read-only" : "workspace-write", "--cd", turn.folder);
  args.push("-c", `model_reasoning_effort=${JSON.stringify(turn.effort)}`);
  args.push("-c", `developer_instructions=${JSON.stringify(turn.instructions)}`);
  if (turn.model) args.push("-m", turn.model);
  if (turn.stdio) {
    args.push("-c", `mcp_servers.plovik.command=${JSON.stringify(turn.stdio.command)}`);
    args.push("-c", `mcp_servers.plovik.args=${JSON.stringify(turn.stdio.args)}`);
    args.push("-c", 'mcp_servers.plovik.default_tools_approval_mode="approve"');
    args.push("-c", `mcp_servers.plovik.env=${tomlTable(toolServerEnv(turn.chatId))}`);
  }
  if (turn.threadId) args.push("resume", turn.threadId);
  args.push("-");
  return args;
}

type Item = Record<string, unknown> & { id?: unknown; type?: unknown };

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function cut(value: string, limit: number): string {
  return value.length > limit ? `${value.slice(0, limit)}…` : value;
}

/** The tool-call fields of a Codex item, or null for items that are not tool calls. */
function toolFields(item: Item, done: boolean): Record<string, unknown> | null {
  switch (item.type) {
    case "mcp_tool_call": {
      const failed = item.status === "failed" || (item.error !== undefined && item.error !== null);
      return {
        title: `mcp__${text(item.server)}__${text(item.tool)}`,
        kind: "other",
        status: done ? (failed ? "failed" : "completed") : "in_progress",
        rawInput: item.arguments ?? null,
        ...(done ? { rawOutput: item.result ?? item.error ?? null } : {}),
      };
    }
    case "command_execution": {
      const code = typeof item.exit_code === "number" ? item.exit_code : null;
      const output = cut(text(item.aggregated_output), CODEX_OUTPUT_LIMIT);
      return {
        title: text(item.command) || "Run a command",
        kind: "execute",
        status: done ? (code !== null && code !== 0 ? "failed" : "completed") : "in_progress",
        rawInput: { command: item.command ?? null },
        ...(output ? { content: [{ type: "content", content: { type: "text", text: output } }] } : {}),
      };
    }
    case "file_change": {
      const changes = Array.isArray(item.changes) ? (item.changes as { path?: unknown }[]) : [];
      const paths = changes.map((change) => text(change.path)).filter(Boolean);
      return {
        title: `Edit ${paths.join(", ")}`,
        kind: "edit",
        status: done ? (item.status === "failed" ? "failed" : "completed") : "in_progress",
        locations: paths.map((path) => ({ path })),
      };
    }
    case "web_search":
      return { title: `Search the web for “${text(item.query)}”`, kind: "fetch", status: done ? "completed" : "in_progress", rawInput: { query: item.query ?? null } };
    default:
      return null;
  }
}

function planOf(item: Item): SessionUpdate {
  const items = Array.isArray(item.items) ? (item.items as { text?: unknown; completed?: unknown }[]) : [];
  let shownRunning = false;
  const entries = items.map((entry) => {
    let status = entry.completed === true ? "completed" : "pending";
    if (status === "pending" && !shownRunning) {
      shownRunning = true;
      status = "in_progress";
    }
    return { content: text(entry.text), status, priority: "medium" };
  });
  return { sessionUpdate: "plan", entries };
}

/** The state of one Codex turn as its events arrive. */
class CodexTurn {
  completed = false;
  failure: string | null = null;
  warning: string | null = null;
  cancelled = false;
  ended = false;
  private readonly seen = new Set<string>();
  private lastChunk: "agent_message_chunk" | "agent_thought_chunk" | null = null;

  constructor(
    private readonly handlers: ConnectionHandlers,
    private readonly onThread: (id: string) => void,
    private readonly onUsage: (usage: Record<string, number>) => void,
  ) {}

  read(event: Record<string, unknown>) {
    switch (event.type) {
      case "thread.started":
        if (typeof event.thread_id === "string") this.onThread(event.thread_id);
        return;
      case "turn.completed": {
        this.completed = true;
        const usage = (event.usage ?? {}) as Record<string, unknown>;
        const number = (value: unknown) => (typeof value === "number" ? value : 0);
        const cached = number(usage.cached_input_tokens);
        this.onUsage({ inputTokens: Math.max(0, number(usage.input_tokens) - cached), outputTokens: number(usage.output_tokens), cachedReadTokens: cached });
        return;
      }
      case "turn.failed": {
        const error = event.error as { message?: unknown } | undefined;
        this.failure = text(error?.message) || CODEX_TEXTS.turnFailed;
        return;
      }
      case "error":
        this.warning = text(event.message) || CODEX_TEXTS.warning;
        return;
      case "item.started":
      case "item.updated":
      case "item.completed":
        if (typeof event.item === "object" && event.item !== null) this.item(event.item as Item, event.type === "item.completed");
        return;
      default:
        return;
    }
  }

  private chunk(kind: "agent_message_chunk" | "agent_thought_chunk", body: string) {
    if (!body) return;
    const joined = this.lastChunk === kind ? `\n\n${body}` : body;
    this.lastChunk = kind;
    this.handlers.update({ sessionUpdate: kind, content: { type: "text", text: joined } });
  }

  private item(item: Item, done: boolean) {
    const id = typeof item.id === "string" ? item.id : null;
    if (item.type === "agent_message" || item.type === "reasoning") {
      if (done) this.chunk(item.type === "agent_message" ? "agent_message_chunk" : "agent_thought_chunk", text(item.text));
      return;
    }
    if (item.type === "todo_list") {
      this.handlers.update(planOf(item));
      return;
    }
    const fields = toolFields(item, done);
    if (!fields || !id) return;
    const known = this.seen.has(id);
    this.seen.add(id);
    this.lastChunk = null;
    this.handlers.update({ sessionUpdate: known ? "tool_call_update" : "tool_call", toolCallId: id, ...fields });
  }
}

export function codexFactory(options: LocalConnectionOptions): ConnectionFactory {
  return async (handlers: ConnectionHandlers): Promise<Connection> => {
    const deps = resolveDeps(options, "Codex");
    const stdio = await deps.stdioCommand();
    let threadId = options.resume ?? null;
    let closed = false;
    let running: { child: ChildProcess | null; turn: CodexTurn; killTimer: unknown } | null = null;
    let lastTraced = false;

    const finish = (turn: CodexTurn, code: number | null) => {
      if (turn.ended) return;
      turn.ended = true;
      if (running?.turn === turn) {
        if (running.killTimer !== null) deps.clearTimeout(running.killTimer);
        running = null;
      }
      if (turn.cancelled) return handlers.turnEnd("cancelled");
      if (turn.failure) {
        handlers.error(turn.failure);
        return handlers.turnEnd("error");
      }
      if (!turn.completed) {
        handlers.error(turn.warning ?? CODEX_TEXTS.stoppedEarly(code));
        return handlers.turnEnd("error", `exit ${code ?? "none"}`);
      }
      handlers.turnEnd("end_turn");
    };

    const launchFailed = (turn: CodexTurn, error: unknown) => {
      deps.log.warn("Could not start codex-turn:", error);
      if (turn.ended) return;
      turn.ended = true;
      running = null;
      handlers.error(CODEX_TEXTS.launchFailed);
      handlers.turnEnd("error", "LaunchFailed");
    };

    return {
      echoesPrompts: false,
      midTurn: false,
      async send(prompt: string, _images: ChatImage[], effort: Effort, turnId: string) {
        if (closed) throw new Error(CODEX_TEXTS.ended);
        if (running) throw new Error(CODEX_TEXTS.stillWorking);
        const turn = new CodexTurn(
          handlers,
          (id) => {
            threadId = id;
            handlers.session(id);
          },
          (usage) => {
            if (options.trace) lastTraced = options.trace({ type: "usage", turn: turnId, usage: { ...usage, model: chosenModel(options) } });
          },
        );
        const current: { child: ChildProcess | null; turn: CodexTurn; killTimer: unknown } = { child: null, turn, killTimer: null };
        running = current;
        const args = codexTurnArgs({ folder: options.folder, effort, instructions: options.preamble, model: chosenModel(options), stdio, chatId: options.chatId, threadId });
        try {
          current.child = await deps.spawn({ args: ["codex-turn", ...args], cwd: options.folder, env: {} }, (event) => {
            if (event.event === "stdout") {
              const line = parseLine(event.data, deps.log, "Codex");
              if (line) turn.read(line);
            } else if (event.event === "stderr") deps.log.info(event.data);
            else if (event.event === "terminated") finish(turn, event.code);
            else launchFailed(turn, event.message);
          });
          await current.child.write(`${JSON.stringify({ prompt })}\n`);
        } catch (error) {
          if (current.child) void current.child.kill().catch(() => {});
          launchFailed(turn, error);
        }
      },
      score(score: ChatScore) {
        options.trace?.(scoreLine(score, options.chatId));
      },
      traced: () => lastTraced,
      async cancel() {
        const current = running;
        if (!current || current.turn.cancelled) return;
        current.turn.cancelled = true;
        const child = current.child;
        if (!child) return;
        current.killTimer = deps.setTimeout(() => {
          if (!current.turn.ended) void child.kill().catch((error: unknown) => deps.log.warn("Could not stop codex-turn:", error));
        }, CODEX_CANCEL_KILL_MS);
        await child.write("cancel\n");
      },
      respond() {
        // Codex approves the tool server's tools by its configuration and never asks.
      },
      close() {
        closed = true;
        const current = running;
        if (current?.child && !current.turn.ended) {
          current.turn.cancelled = true;
          void current.child.kill().catch(() => {});
        }
      },
    };
  };
}

// Claude Code on this computer: the companion's `claude-acp` speaks the agent client protocol on
// its standard input and output, and the SDK's client drives it over those lines.

import { client, type AnyMessage, type NewSessionRequest, type PromptRequest, type RequestPermissionRequest, type RequestPermissionResponse, type SessionConfigOption } from "@agentclientprotocol/sdk";
import { ExpectedError } from "../../shell/errors";
import type { ChatImage, ChatScore, Connection, ConnectionFactory, ConnectionHandlers, Effort, SessionUpdate } from "../sessions/types";
import { chosenModel, scoreLine, errorClass, resolveDeps, type LocalConnectionOptions } from "./options";
import { parseLine, toolServerEnv, type ChildProcess, type StdioCommand } from "./process";
import { usageOf } from "./usage";

export const CLAUDE_CODE_DOWNLOAD_URL = "https://claude.com/product/claude-code";
export const PERMISSION_WAIT_MS = 600_000;

export const CLAUDE_TEXTS = {
  notInstalled: `Claude Code is not installed. Install it from ${CLAUDE_CODE_DOWNLOAD_URL}.`,
  stopped: "Claude Code stopped. Send a message to start it again.",
  ended: "Claude Code stopped. Start a new chat.",
} as const;

const DESIGN_TOOLS = ["mcp__plovik__search", "mcp__plovik__execute"];

/** The session parameters' `_meta` of a design chat. */
export function designSessionMeta(preamble: string, effort: Effort, stdio: StdioCommand | null, chatId: string): Record<string, unknown> {
  const options: Record<string, unknown> = { tools: [], settingSources: [], strictMcpConfig: true };
  if (stdio) options.mcpServers = { plovik: { type: "stdio", command: stdio.command, args: stdio.args, env: toolServerEnv(chatId), alwaysLoad: true } };
  options.allowedTools = DESIGN_TOOLS;
  options.effort = effort;
  options.env = {
    ENABLE_TOOL_SEARCH: "false",
    ENABLE_CLAUDEAI_MCP_SERVERS: "false",
    CLAUDE_CODE_DISABLE_CLAUDE_MDS: "1",
    CLAUDE_CODE_DISABLE_AUTO_MEMORY: "1",
  };
  return { claudeCode: { options }, systemPrompt: preamble };
}

function selectValues(option: SessionConfigOption): string[] {
  if (option.type !== "select") return [];
  const values: string[] = [];
  for (const entry of option.options as unknown[]) {
    const item = entry as { value?: unknown; options?: unknown[] };
    if (typeof item.value === "string") values.push(item.value);
    else if (Array.isArray(item.options)) for (const inner of item.options) if (typeof (inner as { value?: unknown }).value === "string") values.push((inner as { value: string }).value);
  }
  return values;
}

/** Lines in, messages out: the stream the SDK reads, fed from the process's output lines. */
function lineStream(child: () => ChildProcess | null) {
  let push: ((message: AnyMessage) => void) | null = null;
  let end: (() => void) | null = null;
  const readable = new ReadableStream<AnyMessage>({
    start(controller) {
      push = (message) => controller.enqueue(message);
      end = () => {
        try {
          controller.close();
        } catch {
          // Already closed.
        }
      };
    },
  });
  const writable = new WritableStream<AnyMessage>({
    async write(message) {
      const process = child();
      if (!process) throw new Error(CLAUDE_TEXTS.ended);
      await process.write(`${JSON.stringify(message)}\n`);
    },
  });
  return { stream: { readable, writable }, push: (m: AnyMessage) => push?.(m), end: () => end?.() };
}

export function claudeFactory(options: LocalConnectionOptions): ConnectionFactory {
  return async (handlers: ConnectionHandlers): Promise<Connection> => {
    const deps = resolveDeps(options, "ClaudeCode");
    const agents = await deps.detectAgents();
    const claude = agents.find((row) => row.id === "claude" || row.id === "claude-code" || row.name === "Claude Code");
    if (!claude?.path) throw new ExpectedError(CLAUDE_TEXTS.notInstalled);
    const stdio = await deps.stdioCommand();

    let child: ChildProcess | null = null;
    let killed = false;
    let exited = false;
    let openPrompts = 0;
    let lastTraced = false;
    let lastCost: number | null = null;
    const waits = new Map<string, (answer: RequestPermissionResponse, withdrawn?: boolean) => void>();
    const lines = lineStream(() => (exited ? null : child));

    const abortWaits = () => {
      for (const finish of [...waits.values()]) finish({ outcome: { outcome: "cancelled" } }, true);
    };
    const onExit = () => {
      if (exited) return;
      exited = true;
      lines.end();
      abortWaits();
      if (killed) return;
      handlers.error(CLAUDE_TEXTS.stopped);
      if (openPrompts > 0) {
        openPrompts = 0;
        handlers.turnEnd("error", "AgentExited");
      }
    };

    try {
      child = await deps.spawn({ args: ["claude-acp"], cwd: options.folder, env: { CLAUDE_CODE_EXECUTABLE: claude.path } }, (event) => {
        if (event.event === "stdout") {
          const message = parseLine(event.data, deps.log, "Claude Code");
          if (message) lines.push(message as AnyMessage);
        } else if (event.event === "stderr") {
          deps.log.info(event.data);
        } else if (event.event === "terminated") {
          deps.log.info("claude-acp ended:", event.code, event.signal);
          onExit();
        } else {
          deps.log.warn("claude-acp failed:", event.message);
          onExit();
        }
      });
    } catch (error) {
      deps.log.warn("Could not start claude-acp:", error);
      throw new Error(CLAUDE_TEXTS.stopped, { cause: error });
    }

    const permission = ({ params, signal }: { params: RequestPermissionRequest; signal: AbortSignal }) =>
      new Promise<RequestPermissionResponse>((resolve) => {
        const requestId = deps.randomId();
        let settled = false;
        const timer = deps.setTimeout(() => {
          const reject = params.options.find((option) => option.kind.startsWith("reject"));
          finish(reject ? { outcome: { outcome: "selected", optionId: reject.optionId } } : { outcome: { outcome: "cancelled" } }, true);
        }, PERMISSION_WAIT_MS);
        const finish = (answer: RequestPermissionResponse, withdrawn = false) => {
          if (settled) return;
          settled = true;
          deps.clearTimeout(timer);
          waits.delete(requestId);
          if (withdrawn) handlers.permissionDone(requestId);
          resolve(answer);
        };
        waits.set(requestId, finish);
        signal.addEventListener("abort", () => finish({ outcome: { outcome: "cancelled" } }, true), { once: true });
        handlers.permission(requestId, { toolCall: params.toolCall as never, options: params.options });
      });

    const app = client()
      .onNotification("session/update", ({ params }) => {
        const update = params.update as unknown as SessionUpdate;
        if (update.sessionUpdate === "usage_update") {
          const cost = (update as { cost?: { amount?: unknown; currency?: unknown } | null }).cost;
          if (cost && typeof cost.amount === "number" && cost.currency === "USD") lastCost = cost.amount;
        }
        handlers.update(update);
      })
      .onRequest("session/request_permission", (context) => permission(context))
      .onRequest("*", () => {
        throw new Error("Plovik offers no such client method");
      });
    const acp = app.connect(lines.stream);

    const kill = () => {
      killed = true;
      abortWaits();
      acp.close();
      void child?.kill().catch((error: unknown) => deps.log.warn("Could not stop claude-acp:", error));
    };

    let sessionId: string;
    let configOptions: SessionConfigOption[] = [];
    let effort: Effort = options.effort ?? "medium";
    try {
      const init = await acp.agent.request("initialize", { protocolVersion: 1, clientCapabilities: {} });
      const params: NewSessionRequest = { cwd: options.folder, mcpServers: [], _meta: designSessionMeta(options.preamble, effort, stdio, options.chatId) };
      const capabilities = init.agentCapabilities ?? {};
      const resume = options.resume ?? null;
      if (resume && capabilities.loadSession) {
        const answer = await acp.agent.request("session/load", { ...params, sessionId: resume });
        sessionId = resume;
        configOptions = answer?.configOptions ?? [];
      } else if (resume && capabilities.sessionCapabilities?.resume) {
        const answer = await acp.agent.request("session/resume", { ...params, sessionId: resume });
        sessionId = resume;
        configOptions = answer?.configOptions ?? [];
      } else {
        const answer = await acp.agent.request("session/new", params);
        sessionId = answer.sessionId;
        configOptions = answer.configOptions ?? [];
      }
    } catch (error) {
      const stopped = exited && !killed;
      kill();
      if (stopped) throw new Error(CLAUDE_TEXTS.stopped, { cause: error });
      throw error;
    }
    handlers.session(sessionId);

    const remembered = (category: string) =>
      configOptions.find((option) => option.category === category && option.type === "select") as (SessionConfigOption & { currentValue: string }) | undefined;
    const setOption = async (option: SessionConfigOption, value: string) => {
      const answer = await acp.agent.request("session/set_config_option", { sessionId, configId: option.id, value });
      if (answer?.configOptions) configOptions = answer.configOptions;
      else (option as { currentValue: string }).currentValue = value;
    };

    return {
      echoesPrompts: false,
      midTurn: true,
      async send(text: string, images: ChatImage[], wanted: Effort, turnId: string) {
        if (exited || killed) throw new Error(CLAUDE_TEXTS.ended);
        const model = chosenModel(options);
        const modelOption = remembered("model");
        if (model && modelOption && modelOption.currentValue !== model) await setOption(modelOption, model);
        const thought = remembered("thought_level");
        if (thought && wanted !== effort && selectValues(thought).includes(wanted) && thought.currentValue !== wanted) await setOption(thought, wanted);
        effort = wanted;
        const prompt: PromptRequest["prompt"] = [...images.map((image) => ({ type: "image" as const, data: image.data, mimeType: image.mimeType })), { type: "text" as const, text }];
        openPrompts += 1;
        acp.agent.request("session/prompt", { sessionId, prompt }).then(
          (answer) => {
            if (exited) return;
            openPrompts = Math.max(0, openPrompts - 1);
            if (options.trace) lastTraced = options.trace({ type: "usage", turn: turnId, usage: usageOf(answer, lastCost) });
            handlers.turnEnd(answer.stopReason);
          },
          (error: unknown) => {
            // A process that ended has already closed the turn.
            if (exited) return;
            openPrompts = Math.max(0, openPrompts - 1);
            deps.log.warn("The prompt failed:", error);
            handlers.turnEnd("error", errorClass(error));
          },
        );
      },
      score(score: ChatScore) {
        options.trace?.(scoreLine(score, options.chatId));
      },
      traced: () => lastTraced,
      async cancel() {
        abortWaits();
        if (exited) return;
        await acp.agent.notify("session/cancel", { sessionId });
      },
      respond(requestId: string, optionId: string) {
        const finish = waits.get(requestId);
        if (!finish) return;
        // "Deny" answers with no option.
        finish(optionId ? { outcome: { outcome: "selected", optionId } } : { outcome: { outcome: "cancelled" } });
      },
      close() {
        if (!exited) kill();
      },
    };
  };
}

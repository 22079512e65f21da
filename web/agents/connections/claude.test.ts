import { describe, expect, it } from "vitest";
import { claudeFactory, CLAUDE_TEXTS, PERMISSION_WAIT_MS } from "./claude";
import { fakeDeps, fakeSpawn, manualTimers, recordingHandlers, scriptAcpAgent, until, type FakeProcess } from "./fake-spawn.testing";
import type { LocalConnectionOptions } from "./options";

type Agent = ReturnType<typeof scriptAcpAgent>;

const MODEL_OPTION = { id: "model", name: "Model", category: "model", type: "select", currentValue: "default", options: [{ value: "default", name: "Default" }, { value: "opus", name: "Opus" }] };
const THOUGHT_OPTION = { id: "effort", name: "Effort", category: "thought_level", type: "select", currentValue: "medium", options: [{ value: "low", name: "Low" }, { value: "medium", name: "Medium" }, { value: "high", name: "High" }] };

function setup(capabilities: Record<string, unknown> = {}, options: Partial<LocalConnectionOptions> = {}, depsOverrides = {}) {
  let agent!: Agent;
  let process!: FakeProcess;
  const prompts: unknown[] = [];
  const spawner = fakeSpawn((started) => {
    process = started;
    agent = scriptAcpAgent(started, (method, _params, id) => {
      if (method === "initialize") return { protocolVersion: 1, agentCapabilities: capabilities };
      if (method === "session/new") return { sessionId: "s-new", configOptions: [MODEL_OPTION, THOUGHT_OPTION] };
      if (method === "session/load") return { configOptions: [MODEL_OPTION] };
      if (method === "session/resume") return {};
      if (method === "session/set_config_option") return {};
      if (method === "session/prompt") prompts.push(id);
      return undefined;
    });
  });
  const { events, handlers } = recordingHandlers();
  const deps = fakeDeps(spawner.spawn, depsOverrides);
  const factory = claudeFactory({ chatId: "chat-1234", folder: "/home/mira/Designs", preamble: "You edit a design.", deps, ...options });
  return { factory, handlers, events, spawner, prompts, deps, agent: () => agent, process: () => process };
}

describe("claudeFactory", () => {
  it("starts claude-acp in the design's folder with Claude Code's path and opens a design session", async () => {
    const t = setup();
    await t.factory(t.handlers);
    expect(t.process().request).toEqual({ args: ["claude-acp"], cwd: "/home/mira/Designs", env: { CLAUDE_CODE_EXECUTABLE: "/opt/claude/bin/claude" } });
    const [init, session] = t.agent().received;
    expect(init).toMatchObject({ method: "initialize", params: { protocolVersion: 1, clientCapabilities: {} } });
    expect(session.method).toBe("session/new");
    expect(session.params).toEqual({
      cwd: "/home/mira/Designs",
      mcpServers: [],
      _meta: {
        systemPrompt: "You edit a design.",
        claudeCode: {
          options: {
            tools: [],
            settingSources: [],
            strictMcpConfig: true,
            mcpServers: {
              plovik: {
                type: "stdio",
                command: "/usr/lib/plovik/plovik-sidecars",
                args: ["mcp-stdio"],
                env: { PLOVIK_MCP_AGENT: "chat-1234", PLOVIK_TRACE_ENVIRONMENT: "production" },
                alwaysLoad: true,
              },
            },
            allowedTools: ["mcp__plovik__search", "mcp__plovik__execute"],
            effort: "medium",
            env: { ENABLE_TOOL_SEARCH: "false", ENABLE_CLAUDEAI_MCP_SERVERS: "false", CLAUDE_CODE_DISABLE_CLAUDE_MDS: "1", CLAUDE_CODE_DISABLE_AUTO_MEMORY: "1" },
          },
        },
      },
    });
    expect(t.events).toContainEqual(["session", "s-new"]);
  });

  it("leaves the tool server out when its command is unknown", async () => {
    const t = setup({}, {}, { stdioCommand: async () => null });
    await t.factory(t.handlers);
    const options = (t.agent().received[1].params._meta as { claudeCode: { options: Record<string, unknown> } }).claudeCode.options;
    expect(options.mcpServers).toBeUndefined();
    expect(options.allowedTools).toEqual(["mcp__plovik__search", "mcp__plovik__execute"]);
  });

  it("fails with the install text when Claude Code is not found", async () => {
    const t = setup({}, {}, { detectAgents: async () => [{ id: "claude", name: "Claude Code", detected: false, path: null }] });
    await expect(t.factory(t.handlers)).rejects.toThrow(CLAUDE_TEXTS.notInstalled);
    expect(t.spawner.spawn).not.toHaveBeenCalled();
  });

  it.each([
    ["load when the agent loads sessions", { loadSession: true, sessionCapabilities: { resume: {} } }, "session/load"],
    ["resume when it only resumes", { sessionCapabilities: { resume: {} } }, "session/resume"],
    ["a new session when it does neither", {}, "session/new"],
  ])("continues a stored session with %s", async (_name, capabilities, method) => {
    const t = setup(capabilities, { resume: "s-old" });
    await t.factory(t.handlers);
    const request = t.agent().received[1];
    expect(request.method).toBe(method);
    if (method !== "session/new") expect(request.params.sessionId).toBe("s-old");
    expect(t.events).toContainEqual(["session", method === "session/new" ? "s-new" : "s-old"]);
  });

  it("sends pictures before the text, sets model and effort only when they change, and ends the turn with the stop reason", async () => {
    let model = "opus";
    const t = setup({}, { model: () => model });
    const connection = await t.factory(t.handlers);
    expect(connection).toMatchObject({ echoesPrompts: false, midTurn: true });
    await connection.send("Make it blue", [{ name: "a.png", mimeType: "image/png", data: "AAAA" }], "high", "turn-1");
    await until(() => t.prompts.length === 1, "the prompt");
    const sent = t.agent().received.filter((r) => r.method !== "initialize" && r.method !== "session/new");
    expect(sent.map((r) => [r.method, r.params.configId ?? null, r.params.value ?? null])).toEqual([
      ["session/set_config_option", "model", "opus"],
      ["session/set_config_option", "effort", "high"],
      ["session/prompt", null, null],
    ]);
    expect(sent[2].params.prompt).toEqual([
      { type: "image", data: "AAAA", mimeType: "image/png" },
      { type: "text", text: "Make it blue" },
    ]);
    t.agent().notify("session/update", { sessionId: "s-new", update: { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "Done" } } });
    t.agent().reply(t.prompts[0], { stopReason: "end_turn" });
    await until(() => t.handlers.turnEnd.mock.calls.length === 1, "the turn end");
    expect(t.events.filter(([name]) => name === "update" || name === "turnEnd")).toEqual([
      ["update", { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "Done" } }],
      ["turnEnd", "end_turn"],
    ]);

    // Same model and effort again: nothing is set; "default" sends no model.
    model = "default";
    const before = t.agent().received.length;
    await connection.send("Again", [], "high", "turn-2");
    await until(() => t.prompts.length === 2, "the second prompt");
    expect(t.agent().received.slice(before).map((r) => r.method)).toEqual(["session/prompt"]);
  });

  it("skips malformed output lines and goes on reading", async () => {
    const t = setup();
    const connection = await t.factory(t.handlers);
    await connection.send("Hi", [], "medium", "turn-1");
    await until(() => t.prompts.length === 1, "the prompt");
    t.process().say("this is not JSON");
    t.process().say("[1, 2]");
    t.agent().reply(t.prompts[0], { stopReason: "end_turn" });
    await until(() => t.handlers.turnEnd.mock.calls.length === 1, "the turn end");
    expect(t.deps.log!.warn).toHaveBeenCalledWith("Skipped a malformed Claude Code line:", "this is not JSON");
    expect(t.deps.log!.warn).toHaveBeenCalledWith("Skipped a malformed Claude Code line:", "[1, 2]");
  });

  it("reports a crash mid-turn once, ends the turn as AgentExited and refuses later sends", async () => {
    const t = setup();
    const connection = await t.factory(t.handlers);
    await connection.send("Hi", [], "medium", "turn-1");
    await until(() => t.prompts.length === 1, "the prompt");
    t.process().exit(139);
    await until(() => t.handlers.turnEnd.mock.calls.length === 1, "the turn end");
    expect(t.events.filter(([name]) => name === "error" || name === "turnEnd")).toEqual([
      ["error", CLAUDE_TEXTS.stopped],
      ["turnEnd", "error", "AgentExited"],
    ]);
    await expect(connection.send("Again", [], "medium", "turn-2")).rejects.toThrow(CLAUDE_TEXTS.ended);
  });

  it("says nothing when the chat itself closes the process", async () => {
    const t = setup();
    const connection = await t.factory(t.handlers);
    await connection.close();
    await until(() => t.process().killed, "the kill");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(t.handlers.error).not.toHaveBeenCalled();
    expect(t.handlers.turnEnd).not.toHaveBeenCalled();
  });

  it("ends the turn as an error with the error class when the prompt fails", async () => {
    const t = setup();
    const connection = await t.factory(t.handlers);
    await connection.send("Hi", [], "medium", "turn-1");
    await until(() => t.prompts.length === 1, "the prompt");
    t.process().say(JSON.stringify({ jsonrpc: "2.0", id: t.prompts[0], error: { code: -32603, message: "boom" } }));
    await until(() => t.handlers.turnEnd.mock.calls.length === 1, "the turn end");
    expect(t.handlers.turnEnd.mock.calls[0][0]).toBe("error");
    expect(t.handlers.turnEnd.mock.calls[0][1]).toMatch(/^\w+:-32603$/);
  });
});

describe("claudeFactory permission requests", () => {
  const OPTIONS = [
    { optionId: "yes", name: "Allow", kind: "allow_once" },
    { optionId: "always", name: "Always", kind: "allow_always" },
    { optionId: "no", name: "Reject", kind: "reject_once" },
  ];

  async function asked(options = OPTIONS) {
    const timers = manualTimers();
    const t = setup({}, {}, { setTimeout: timers.setTimeout, clearTimeout: timers.clearTimeout });
    const connection = await t.factory(t.handlers);
    t.agent().request(77, "session/request_permission", { sessionId: "s-new", toolCall: { toolCallId: "tc1", title: "Edit Hero" }, options });
    await until(() => t.handlers.permission.mock.calls.length === 1, "the permission request");
    const requestId = t.handlers.permission.mock.calls[0][0] as string;
    const answer = async () => {
      await until(() => t.agent().responses.some((r) => r.id === 77), "the answer");
      return t.agent().responses.find((r) => r.id === 77)!.result;
    };
    return { t, connection, requestId, timers, answer };
  }

  it("passes the request on and answers with the option the user chose", async () => {
    const { t, connection, requestId, answer } = await asked();
    expect(t.handlers.permission.mock.calls[0][1]).toMatchObject({ toolCall: { toolCallId: "tc1", title: "Edit Hero" }, options: OPTIONS });
    await connection.respond(requestId, "yes");
    expect(await answer()).toEqual({ outcome: { outcome: "selected", optionId: "yes" } });
    expect(t.handlers.permissionDone).not.toHaveBeenCalled();
  });

  it("answers cancelled for Deny, which chooses no option", async () => {
    const { connection, requestId, answer } = await asked();
    await connection.respond(requestId, "");
    expect(await answer()).toEqual({ outcome: { outcome: "cancelled" } });
  });

  it.each([
    ["the first rejection", OPTIONS, { outcome: "selected", optionId: "no" }],
    ["cancelled without one", OPTIONS.slice(0, 2), { outcome: "cancelled" }],
  ])("after ten minutes without an answer chooses %s", async (_name, options, outcome) => {
    const { t, requestId, timers, answer } = await asked(options);
    expect([...timers.pending.values()].map((timer) => timer.ms)).toEqual([PERMISSION_WAIT_MS]);
    timers.fire(PERMISSION_WAIT_MS);
    expect(await answer()).toEqual({ outcome });
    expect(t.handlers.permissionDone).toHaveBeenCalledWith(requestId);
  });

  it("cancelling the turn withdraws an open request and sends session/cancel", async () => {
    const { t, connection, requestId, timers, answer } = await asked();
    await connection.cancel();
    expect(await answer()).toEqual({ outcome: { outcome: "cancelled" } });
    expect(t.handlers.permissionDone).toHaveBeenCalledWith(requestId);
    expect(timers.pending.size).toBe(0);
    await until(() => t.agent().received.some((r) => r.method === "session/cancel"), "session/cancel");
    expect(t.agent().received.find((r) => r.method === "session/cancel")!.params).toEqual({ sessionId: "s-new" });
  });
});

import { describe, expect, it } from "vitest";
import { CODEX_CANCEL_KILL_MS, CODEX_TEXTS, codexFactory, codexTurnArgs } from "./codex";
import { fakeDeps, fakeSpawn, manualTimers, recordingHandlers, until } from "./fake-spawn.testing";

const STDIO = { command: "/usr/lib/plovik/plovik-sidecars", args: ["mcp-stdio"] };

function setup(depsOverrides = {}, model: string | null = null) {
  const spawner = fakeSpawn();
  const timers = manualTimers();
  const traced: Record<string, unknown>[] = [];
  const { events, handlers } = recordingHandlers();
  const deps = fakeDeps(spawner.spawn, { setTimeout: timers.setTimeout, clearTimeout: timers.clearTimeout, ...depsOverrides });
  const factory = codexFactory({
    chatId: "chat-42",
    folder: "/home/mira/Designs",
    preamble: "You edit a design.",
    model: () => model,
    trace: (line) => (traced.push(line), true),
    deps,
  });
  return { factory, handlers, events, spawner, timers, traced, deps };
}

const sayAll = (lines: unknown[], say: (line: string) => void) => lines.forEach((line) => say(typeof line === "string" ? line : JSON.stringify(line)));

describe("codexTurnArgs", () => {
  it("passes every option in order, with the tool server and a thread to resume", () => {
    expect(codexTurnArgs({ folder: "/d", effort: "low", instructions: 'Say "hi"', model: "gpt-6.1-sol", stdio: STDIO, chatId: "chat-1", threadId: "th-9" })).toEqual([
      "exec", "--json", "--skip-git-repo-check", "--ignore-user-config", "--ignore-rules",
      "--sandbox", "read-only", "--cd", "/d",
      "-c", 'model_reasoning_effort="low"',
      "-c", 'developer_instructions="Say \\"hi\\""',
      "-m", "gpt-6.1-sol",
      "-c", 'mcp_servers.plovik.command="/usr/lib/plovik/plovik-sidecars"',
      "-c", 'mcp_servers.plovik.args=["mcp-stdio"]',
      "-c", 'mcp_servers.plovik.default_tools_approval_mode="approve"',
      "-c", 'mcp_servers.plovik.env={ "PLOVIK_MCP_AGENT" = "chat-1", "PLOVIK_TRACE_ENVIRONMENT" = "production" }',
      "resume", "th-9",
      "-",
    ]);
  });

  it("writes in the workspace without the tool server and leaves model and resume out", () => {
    expect(codexTurnArgs({ folder: "/d", effort: "high", instructions: "x", model: null, stdio: null, chatId: "chat-1", threadId: null })).toEqual([
      "exec", "--json", "--skip-git-repo-check", "--ignore-user-config", "--ignore-rules",
      "--sandbox", "workspace-write", "--cd", "/d",
      "-c", 'model_reasoning_effort="high"',
      "-c", 'developer_instructions="x"',
      "-",
    ]);
  });
});

describe("codexFactory", () => {
  it("runs one codex-turn per message, writes the prompt line, and continues the thread it started", async () => {
    const t = setup();
    const connection = await t.factory(t.handlers);
    expect(connection).toMatchObject({ echoesPrompts: false, midTurn: false });
    await connection.send("Make it blue", [], "medium", "turn-1");
    const first = t.spawner.processes[0];
    expect(first.request.args[0]).toBe("codex-turn");
    expect(first.request.cwd).toBe("/home/mira/Designs");
    expect(first.request.args).not.toContain("resume");
    expect(first.written).toEqual([JSON.stringify({ prompt: "Make it blue" })]);
    sayAll([{ type: "thread.started", thread_id: "th-1" }, { type: "turn.completed", usage: { input_tokens: 100, cached_input_tokens: 30, output_tokens: 7 } }], first.say);
    first.exit(0);
    expect(t.events).toEqual([
      ["session", "th-1"],
      ["turnEnd", "end_turn"],
    ]);
    expect(t.traced).toEqual([{ type: "usage", turn: "turn-1", usage: { inputTokens: 70, outputTokens: 7, cachedReadTokens: 30, model: null } }]);
    expect(connection.traced()).toBe(true);

    await connection.send("Now red", [], "medium", "turn-2");
    expect(t.spawner.processes[1].request.args.slice(-3)).toEqual(["resume", "th-1", "-"]);
  });

  it("turns Codex items into the chat's updates and skips malformed lines", async () => {
    const t = setup();
    const connection = await t.factory(t.handlers);
    await connection.send("Go", [], "medium", "turn-1");
    const process = t.spawner.processes[0];
    sayAll(
      [
        { type: "item.completed", item: { id: "r1", type: "reasoning", text: "Looking" } },
        { type: "item.completed", item: { id: "a1", type: "agent_message", text: "First" } },
        { type: "item.completed", item: { id: "a2", type: "agent_message", text: "Second" } },
        "{not json",
        { type: "item.started", item: { id: "t1", type: "mcp_tool_call", server: "plovik", tool: "execute", arguments: { code: "Update()" } } },
        { type: "item.completed", item: { id: "t1", type: "mcp_tool_call", server: "plovik", tool: "execute", arguments: { code: "Update()" }, result: { ok: 1 }, status: "completed" } },
        { type: "item.completed", item: { id: "c1", type: "command_execution", command: "ls", aggregated_output: "x".repeat(4005), exit_code: 2 } },
        { type: "item.completed", item: { id: "f1", type: "file_change", changes: [{ path: "a.tsx" }, { path: "b.tsx" }], status: "completed" } },
        { type: "item.started", item: { id: "w1", type: "web_search", query: "blue" } },
        { type: "item.updated", item: { id: "p1", type: "todo_list", items: [{ text: "One", completed: true }, { text: "Two", completed: false }, { text: "Three", completed: false }] } },
      ],
      process.say,
    );
    const updates = t.events.filter(([name]) => name === "update").map(([, update]) => update);
    expect(updates).toEqual([
      { sessionUpdate: "agent_thought_chunk", content: { type: "text", text: "Looking" } },
      { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "First" } },
      { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "\n\nSecond" } },
      { sessionUpdate: "tool_call", toolCallId: "t1", title: "mcp__plovik__execute", kind: "other", status: "in_progress", rawInput: { code: "Update()" } },
      { sessionUpdate: "tool_call_update", toolCallId: "t1", title: "mcp__plovik__execute", kind: "other", status: "completed", rawInput: { code: "Update()" }, rawOutput: { ok: 1 } },
      { sessionUpdate: "tool_call", toolCallId: "c1", title: "ls", kind: "execute", status: "failed", rawInput: { command: "ls" }, content: [{ type: "content", content: { type: "text", text: `${"x".repeat(4000)}…` } }] },
      { sessionUpdate: "tool_call", toolCallId: "f1", title: "Edit a.tsx, b.tsx", kind: "edit", status: "completed", locations: [{ path: "a.tsx" }, { path: "b.tsx" }] },
      { sessionUpdate: "tool_call", toolCallId: "w1", title: "Search the web for “blue”", kind: "fetch", status: "in_progress", rawInput: { query: "blue" } },
      { sessionUpdate: "plan", entries: [{ content: "One", status: "completed", priority: "medium" }, { content: "Two", status: "in_progress", priority: "medium" }, { content: "Three", status: "pending", priority: "medium" }] },
    ]);
    expect(t.deps.log!.warn).toHaveBeenCalledWith("Skipped a malformed Codex line:", "{not json");
  });

  it.each([
    ["exits without turn.completed", [], 2, "Codex stopped before it finished (exit code 2)"],
    ["exits after a warning only", [{ type: "error", message: "Rate limited" }], 1, "Rate limited"],
    ["reports turn.failed", [{ type: "turn.failed", error: { message: "Quota used up" } }], 1, "Quota used up"],
    ["reports turn.failed without a message", [{ type: "turn.failed", error: {} }], 1, CODEX_TEXTS.turnFailed],
  ])("fails the turn when Codex %s", async (_name, lines, code, message) => {
    const t = setup();
    const connection = await t.factory(t.handlers);
    await connection.send("Go", [], "medium", "turn-1");
    sayAll(lines, t.spawner.processes[0].say);
    t.spawner.processes[0].exit(code);
    expect(t.events.filter(([name]) => name !== "update").map(([name, first]) => [name, first])).toEqual([
      ["error", message],
      ["turnEnd", "error"],
    ]);
  });

  it("refuses a second message while a turn runs and every message after close", async () => {
    const t = setup();
    const connection = await t.factory(t.handlers);
    await connection.send("Go", [], "medium", "turn-1");
    await expect(connection.send("More", [], "medium", "turn-2")).rejects.toThrow(CODEX_TEXTS.stillWorking);
    await connection.close();
    expect(t.spawner.processes[0].killed).toBe(true);
    await expect(connection.send("More", [], "medium", "turn-3")).rejects.toThrow(CODEX_TEXTS.ended);
    expect(t.spawner.processes).toHaveLength(1);
  });

  it("reports a launch failure as the turn's failure and stays usable", async () => {
    const t = setup();
    const connection = await t.factory(t.handlers);
    t.spawner.failNextSpawn(new Error("no such program"));
    await connection.send("Go", [], "medium", "turn-1");
    expect(t.events).toEqual([
      ["error", CODEX_TEXTS.launchFailed],
      ["turnEnd", "error", "LaunchFailed"],
    ]);
    await connection.send("Again", [], "medium", "turn-2");
    expect(t.spawner.processes).toHaveLength(1);
  });

  it("cancelling writes cancel and kills the process 3000 ms later when it has not ended", async () => {
    const t = setup();
    const connection = await t.factory(t.handlers);
    await connection.send("Go", [], "medium", "turn-1");
    const process = t.spawner.processes[0];
    await connection.cancel();
    expect(process.written.at(-1)).toBe("cancel");
    expect(process.killed).toBe(false);
    t.timers.fire(CODEX_CANCEL_KILL_MS);
    expect(process.killed).toBe(true);
    await until(() => t.handlers.turnEnd.mock.calls.length === 1, "the turn end");
    expect(t.handlers.turnEnd).toHaveBeenCalledWith("cancelled");
  });

  it("does not kill a cancelled turn that ended by itself in time", async () => {
    const t = setup();
    const connection = await t.factory(t.handlers);
    await connection.send("Go", [], "medium", "turn-1");
    const process = t.spawner.processes[0];
    await connection.cancel();
    process.exit(0);
    expect(t.timers.pending.size).toBe(0);
    expect(process.killed).toBe(false);
    expect(t.events).toEqual([["turnEnd", "cancelled"]]);
  });
});

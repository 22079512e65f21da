// The connections against the built companion (`claude-acp`, `codex-turn`) with the stand-in
// agent behind it: the real protocol on real pipes, started as an argument list like the shell
// plugin does.
import { spawn as spawnProcess } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import { afterEach, describe, expect, it } from "vitest";
import type { ShellEvent } from "../../../shell/host/shell";
import { claudeFactory } from "../claude";
import { codexFactory, CODEX_TEXTS } from "../codex";
import { recordingHandlers, silentLog, until } from "../fake-spawn.testing";
import type { ChildProcess, ConnectionDeps, SpawnRequest } from "../process";

const repo = resolve(__dirname, "../../../..");
const companion = resolve(repo, process.env.BUILD ?? "build", "plovik-sidecars");
const standIn = resolve(repo, "tests/stand-in-agent/bin");
const ready = existsSync(companion) && existsSync(join(standIn, "claude"));
if (!ready) console.warn(`Skipping the companion tests of the agent connections: ${companion} or the stand-in agent is missing.`);

// Real programs start slowly on a loaded machine (a bare Node start has taken 8 s), so waits are bounded generously.
const PROCESS_WAIT = 60_000;

let work = "";
afterEach(() => {
  if (work) rmSync(work, { recursive: true, force: true });
  work = "";
});

/** Starts the companion as the shell plugin would: the program, its argument list, folder and environment; lines out. */
function nodeSpawn(extraEnv: Record<string, string>): ConnectionDeps["spawn"] {
  return async (request: SpawnRequest, onEvent: (event: ShellEvent) => void): Promise<ChildProcess> => {
    const child = spawnProcess(companion, request.args, { cwd: request.cwd, env: { ...process.env, ...extraEnv, ...request.env }, stdio: ["pipe", "pipe", "pipe"] });
    createInterface({ input: child.stdout }).on("line", (data) => onEvent({ event: "stdout", data }));
    createInterface({ input: child.stderr }).on("line", (data) => onEvent({ event: "stderr", data }));
    child.on("exit", (code, signal) => onEvent({ event: "terminated", code, signal: signal ? 9 : null }));
    return {
      write: (data) => new Promise<void>((done, fail) => child.stdin.write(data, (error) => (error ? fail(error) : done()))),
      kill: async () => void child.kill("SIGKILL"),
    };
  };
}

function scenario(turns: unknown[]) {
  work = mkdtempSync(join(tmpdir(), "plovik-connections-"));
  const file = join(work, "scenario.json");
  writeFileSync(file, JSON.stringify({ turns }));
  const env = { PLOVIK_STAND_IN_SCENARIO: file, PATH: `${standIn}:${process.env.PATH}` };
  const runs = () => (existsSync(`${file}.log`) ? readFileSync(`${file}.log`, "utf8").trim().split("\n").map((l) => JSON.parse(l) as { agent: string; argv: string[]; prompt: string }) : []);
  return { env, runs };
}

function deps(env: Record<string, string>): Partial<ConnectionDeps> {
  return {
    spawn: nodeSpawn(env),
    detectAgents: async () => [{ id: "claude", name: "Claude Code", detected: true, path: join(standIn, "claude") }],
    // No tool server: these runs check the conversation, not the design edits.
    stdioCommand: async () => null,
    log: silentLog(),
  };
}

const texts = (events: [string, ...unknown[]][]) =>
  events
    .filter(([name]) => name === "update")
    .map(([, update]) => update as { sessionUpdate: string; content?: { text?: string } })
    .filter((u) => u.sessionUpdate === "agent_message_chunk")
    .map((u) => u.content?.text ?? "")
    .join("");

describe.skipIf(!ready)("connections through the built companion", () => {
  it("Claude Code: a prompt over ACP reaches the agent and its reply streams back to the turn's end", async () => {
    const { env, runs } = scenario([{ steps: [{ say: "The hero is darker now." }] }]);
    const { events, handlers } = recordingHandlers();
    const connection = await claudeFactory({ chatId: "chat-e2e", folder: work, preamble: "You edit a design.", deps: deps(env) })(handlers);
    try {
      expect(handlers.session).toHaveBeenCalledTimes(1);
      await connection.send("Make the hero darker", [], "medium", "turn-1");
      await until(() => handlers.turnEnd.mock.calls.length === 1, "the turn end", PROCESS_WAIT);
      expect(handlers.turnEnd).toHaveBeenCalledWith("end_turn");
      expect(texts(events)).toContain("The hero is darker now.");
      expect(runs().map((r) => [r.agent, r.prompt])).toEqual([["claude", "Make the hero darker"]]);
    } finally {
      await connection.close();
    }
  }, 180_000);

  it("Claude Code: an agent that crashes mid-turn ends the turn with an error", async () => {
    const { env } = scenario([{ steps: [{ say: "Starting" }, { crash: true }] }]);
    const { handlers } = recordingHandlers();
    const connection = await claudeFactory({ chatId: "chat-e2e", folder: work, preamble: "You edit a design.", deps: deps(env) })(handlers);
    try {
      await connection.send("Go", [], "medium", "turn-1");
      await until(() => handlers.turnEnd.mock.calls.length === 1, "the turn end", PROCESS_WAIT);
      expect(handlers.turnEnd.mock.calls[0][0]).toBe("error");
    } finally {
      await connection.close();
    }
  }, 180_000);

  it("Codex: one codex-turn per message, the thread continued, and an exit without completion fails with its code", async () => {
    const { env, runs } = scenario([{ steps: [{ say: "First reply" }] }, { steps: [{ exit: 2 }] }]);
    const { events, handlers } = recordingHandlers();
    const connection = await codexFactory({ chatId: "chat-e2e", folder: work, preamble: "You edit a design.", deps: deps(env) })(handlers);
    await connection.send("One", [], "low", "turn-1");
    await until(() => handlers.turnEnd.mock.calls.length === 1, "the first turn end", PROCESS_WAIT);
    expect(handlers.turnEnd).toHaveBeenLastCalledWith("end_turn");
    expect(texts(events)).toBe("First reply");
    const thread = handlers.session.mock.calls[0]?.[0] as string;
    expect(thread).toBeTruthy();

    await connection.send("Two", [], "low", "turn-2");
    await until(() => handlers.turnEnd.mock.calls.length === 2, "the second turn end", PROCESS_WAIT);
    expect(handlers.error).toHaveBeenLastCalledWith(CODEX_TEXTS.stoppedEarly(2));
    const [first, second] = runs();
    expect(first.prompt).toBe("One");
    expect(second.argv.slice(-3)).toEqual(["resume", thread, "-"]);
  }, 180_000);
});

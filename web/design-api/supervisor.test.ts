import { describe, expect, it, vi } from "vitest";
import { agentRegistration } from "../shell/settings/agent-registration";
import { cleanStderr, createSupervisor, readHealth, versionProblem, type ChildEvent, type SupervisorDeps } from "./supervisor";

const TOKEN = "a".repeat(64);
const OTHER = "b".repeat(64);
const DISCOVERY = "/home/u/.local/share/Plovik/mcp.json";

type Health = Record<string, unknown> | null;

/** A fake machine: a server that answers /health (or not), a discovery file and a companion to spawn. */
function machine(options: { running?: Health; file?: string | null; spawned?: Health; spawnExit?: { code: number; stderr: string }; serverToken?: string | null; storage?: Record<string, string> }) {
  let server: Health = options.running ?? null;
  let serverToken = options.serverToken ?? null;
  let file = options.file ?? null;
  const spawns: Array<{ args: string[]; env: Record<string, string> }> = [];
  const kills = vi.fn(async () => void (server = null));
  const connects: Array<string | null> = [];
  const storage = new Map(Object.entries(options.storage ?? {}));
  const deps: SupervisorDeps = {
    inHost: true,
    fetch: vi.fn(async (_url: unknown, init?: RequestInit) => {
      if (!server) throw new TypeError("connection refused");
      const auth = (init?.headers as Record<string, string> | undefined)?.Authorization;
      if (auth && serverToken && auth !== `Bearer ${serverToken}`) return new Response("{}", { status: 401 });
      return new Response(JSON.stringify(server), { status: 200 });
    }) as unknown as typeof fetch,
    spawn: vi.fn(async (args: string[], env: Record<string, string>, onEvent: (e: ChildEvent) => void) => {
      spawns.push({ args, env });
      if (options.spawnExit) {
        const exit = options.spawnExit;
        queueMicrotask(() => {
          onEvent({ event: "stderr", data: exit.stderr });
          onEvent({ event: "terminated", code: exit.code, signal: null });
        });
      } else {
        server = options.spawned ?? { status: "no_app", version: "0.0.1-122", authRequired: env.PLOVIK_MCP_AUTH_TOKEN !== "", discoveryPath: DISCOVERY };
        serverToken = env.PLOVIK_MCP_AUTH_TOKEN || null;
        file = JSON.stringify({ authToken: env.PLOVIK_MCP_AUTH_TOKEN || "c".repeat(64) });
      }
      return { kill: kills };
    }),
    stopOrphan: vi.fn(async () => false),
    syncAgents: vi.fn(async () => [{ agent: "claude" }]),
    discoveryPath: async () => DISCOVERY,
    homeDir: async () => "/home/u",
    exists: async (path) => path === DISCOVERY && file !== null,
    readText: async () => {
      if (file === null) throw new Error("missing");
      return file;
    },
    storage: { getItem: (k) => storage.get(k) ?? null, setItem: (k, v) => void storage.set(k, v) },
    origin: "plovik://localhost",
    randomToken: () => OTHER,
    connect: (token) => {
      connects.push(token);
      return () => {};
    },
    sleep: async () => {},
  };
  return { deps, spawns, kills, connects, storage };
}

describe("health answers", () => {
  it.each([
    [{ status: "ok" }, true],
    [{ status: "no_app", version: "0.0.1", authRequired: true, compat: "weird" }, true],
    [{ status: "busy" }, false],
    [{ status: "ok", version: 1 }, false],
    [{ status: "ok", tools: [{ name: "execute", description: "", effect: "write", capabilities: ["code:execute"], enabled: true }] }, true],
    [{ status: "ok", tools: [{ name: "", description: "", effect: "write", capabilities: [], enabled: true }] }, false],
    [{ status: "ok", tools: [{ name: "x", description: "", effect: "write", capabilities: ["root"], enabled: true }] }, false],
    [[], false],
  ])("%j is valid: %s", (answer, valid) => {
    expect(readHealth(answer) !== null).toBe(valid);
  });

  it("reads an unknown mode as native and compares versions by major.minor", () => {
    expect(readHealth({ status: "ok", compat: "weird" })?.compat).toBe("native");
    expect(versionProblem("0.0.7")).toBeNull();
    expect(versionProblem("0.1.0")).toBe("Plovik desktop v0.0.1-122 requires its bundled MCP server v0.0.x, but the running MCP server is v0.1.0. Quit the other Plovik instance and restart.");
    expect(versionProblem(undefined)).toContain("the running MCP server is an older version.");
    expect(versionProblem("v0.0.1")).not.toBeNull();
  });

  it("cleans standard error of blank lines, source excerpts and stack frames", () => {
    expect(cleanStderr("\n  12 | const x\n    at main (a.js:1)\nlisten EADDRINUSE 127.0.0.1:7600\n\n")).toBe("listen EADDRINUSE 127.0.0.1:7600");
  });
});

describe("start", () => {
  it("spawns with the documented environment, reusing this install's token, then connects with it", async () => {
    const m = machine({ file: JSON.stringify({ authToken: TOKEN }) });
    const s = createSupervisor(m.deps);
    expect(await s.start()).toEqual({ ok: true });
    expect(m.spawns).toHaveLength(1);
    expect(m.spawns[0]).toEqual({
      args: ["mcp-http"],
      env: { PORT: "7600", PLOVIK_MCP_AUTH_TOKEN: TOKEN, PLOVIK_MCP_CORS_ORIGIN: "plovik://localhost", PLOVIK_MCP_TCP: "1", PLOVIK_MCP_APP_TIMEOUT_MS: "30000", PLOVIK_MCP_DISABLED_TOOLS: "", PLOVIK_MCP_COMPAT: "native" },
    });
    expect(m.connects).toEqual([TOKEN]);
    expect(s.store.getState()).toMatchObject({ status: "running", version: "0.0.1-122", compat: "native", externallyManaged: false, agentSync: [{ agent: "claude" }] });
  });

  it("makes a new 64-hex token when the file has none that is valid, and none when authentication is off", async () => {
    const fresh = machine({ file: JSON.stringify({ authToken: "short" }) });
    await createSupervisor(fresh.deps).start();
    expect(fresh.spawns[0].env.PLOVIK_MCP_AUTH_TOKEN).toBe(OTHER);
    const off = machine({ storage: { "plovik:mcp:authentication-enabled": "false" } });
    await createSupervisor(off.deps).start();
    expect(off.spawns[0].env.PLOVIK_MCP_AUTH_TOKEN).toBe("");
    // The socket still registers with the token the server wrote into its discovery file.
    expect(off.connects).toEqual(["c".repeat(64)]);
  });

  it("adopts a healthy server of the same version: no second process, externally managed", async () => {
    const m = machine({ running: { status: "ok", version: "0.0.3", authRequired: true, discoveryPath: DISCOVERY }, serverToken: TOKEN, file: JSON.stringify({ authToken: TOKEN }) });
    const s = createSupervisor(m.deps);
    expect(await s.start()).toEqual({ ok: true });
    expect(m.spawns).toHaveLength(0);
    expect(s.store.getState().externallyManaged).toBe(true);
    await s.stop();
    expect(m.kills).not.toHaveBeenCalled();
  });

  it("does not adopt another user's server on the shared port: its health refuses this install's token", async () => {
    const m = machine({ running: { status: "ok", version: "0.0.3", authRequired: true }, serverToken: OTHER, file: JSON.stringify({ authToken: TOKEN }) });
    const s = createSupervisor(m.deps);
    await s.start();
    expect(m.spawns).toHaveLength(1);
  });

  it("fails with the version message when another major.minor still has an editor attached", async () => {
    const m = machine({ running: { status: "ok", version: "0.4.0" }, file: "{}" });
    const r = await createSupervisor(m.deps).start();
    expect(r).toEqual({ ok: false, error: expect.stringContaining("but the running MCP server is v0.4.0.") });
  });

  it("does not adopt an editorless server of another version: it is stopped and replaced", async () => {
    const m = machine({ running: { status: "no_app", version: "0.4.0" }, file: "{}" });
    const s = createSupervisor(m.deps);
    await s.start();
    expect(m.deps.stopOrphan).toHaveBeenCalledWith(7600);
    expect(m.spawns).toHaveLength(1);
  });

  it.each([
    [{ code: 1, stderr: "listen EADDRINUSE: address in use" }, "Another program is using port 7600, which Plovik's MCP server needs, so coding agents cannot reach your designs. Quit it and restart Plovik."],
    [{ code: 2, stderr: "    at x (y)\nbad config" }, "MCP server exited before startup completed (code 2, signal null): bad config"],
    [{ code: 3, stderr: "" }, "MCP server exited before startup completed (code 3, signal null)."],
  ])("an early exit %j fails with its message", async (exit, message) => {
    const s = createSupervisor(machine({ spawnExit: exit }).deps);
    expect(await s.start()).toEqual({ ok: false, error: message });
    expect(s.store.getState()).toMatchObject({ status: "error", error: message });
  });

  it("registers the agents after every start and keeps the last answer for Settings", async () => {
    const answer = (registered: boolean) => [{ id: "claude-code", name: "Claude Code", detected: true, path: "/bin/claude", registered, changed: registered, error: null, note: null }];
    const m = machine({});
    const sync = vi.fn(async () => answer(false));
    m.deps.syncAgents = sync;
    const s = createSupervisor(m.deps);
    expect(await s.start()).toEqual({ ok: true });
    expect(agentRegistration.getState()).toMatchObject([{ id: "claude-code", registered: false }]);
    sync.mockImplementation(async () => answer(true));
    expect(await s.restart()).toEqual({ ok: true });
    expect(sync).toHaveBeenCalledTimes(2);
    expect(agentRegistration.getState()).toMatchObject([{ id: "claude-code", registered: true }]);
  });

  it("a failing agent sync is only a warning", async () => {
    const m = machine({});
    m.deps.syncAgents = async () => {
      throw new Error("no agents");
    };
    expect(await createSupervisor(m.deps).start()).toEqual({ ok: true });
  });

  it("notes the kept mode when an adopted server offers another mode than the chosen one", async () => {
    const m = machine({ running: { status: "ok", version: "0.0.1", compat: "paper" }, file: "{}", storage: { "plovik:mcp:compat": "native" } });
    await createSupervisor(m.deps).start();
    expect(m.storage.get("plovik:mcp:kept-mode")).toBe("paper");
  });

  it("runs operations one after another and refresh keeps an error status", async () => {
    const m = machine({ spawnExit: { code: 1, stderr: "" } });
    const s = createSupervisor(m.deps);
    const [a] = await Promise.all([s.start(), s.refresh()]);
    expect(a.ok).toBe(false);
    expect(s.store.getState().status).toBe("error");
  });
});

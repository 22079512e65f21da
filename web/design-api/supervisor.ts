// The tool server's life as one editor window sees it: adopt a running server or start one, check
// its health, read its token and keep its settings. Logger scope MCP.

import { createStore } from "zustand/vanilla";
import { createLogger } from "../shell/log";
import { noteAgentRegistration } from "../shell/settings/agent-registration";

export const MCP_PORT = 7600;
export const EDITOR_VERSION = "0.0.1-122";
const HEALTH_URL = `http://127.0.0.1:${MCP_PORT}/health`;
const HEALTH_TIMEOUT_MS = 3000;
const START_TIMEOUT_MS = 30_000;
const POLL_MS = 500;
const STDERR_CHARS = 8192;
export const COMPAT_KEY = "plovik:mcp:compat";
export const AUTH_KEY = "plovik:mcp:authentication-enabled";
export const DISABLED_TOOLS_KEY = "plovik:mcp:disabled-tools";
export const KEPT_MODE_KEY = "plovik:mcp:kept-mode";
export const MODES = ["native", "paper", "pencil"] as const;
export type Mode = (typeof MODES)[number];
const CAPABILITIES = new Set(["document:read", "document:write", "network:access", "code:execute"]);
const TOKEN = /^[0-9a-f]{64}$/;

const log = createLogger("MCP");

export interface ServerState {
  status: "idle" | "starting" | "running" | "stopped" | "error";
  port: number;
  version: string | null;
  error: string | null;
  checking: boolean;
  externallyManaged: boolean;
  compat: Mode | null;
  agentSync: unknown[];
}

export interface ToolDescriptor {
  name: string;
  description: string;
  effect: "read" | "write";
  capabilities: string[];
  enabled: boolean;
}

export interface HealthAnswer {
  status: "ok" | "no_app";
  version?: string;
  authRequired?: boolean;
  discoveryPath?: string;
  tools?: ToolDescriptor[];
  compat?: Mode;
}

export interface ServerHandle {
  disconnect(): Promise<void>;
  authToken: string | null;
  managed: boolean;
}

export type ChildEvent = { event: "stderr"; data: string } | { event: "stdout"; data: string } | { event: "terminated"; code: number | null; signal: number | null } | { event: "error"; message: string };

export interface SupervisorDeps {
  inHost: boolean;
  fetch: typeof fetch;
  spawn(args: string[], env: Record<string, string>, onEvent: (event: ChildEvent) => void): Promise<{ kill(): Promise<void> }>;
  stopOrphan(port: number): Promise<boolean>;
  syncAgents(): Promise<unknown[]>;
  /** The expected place of mcp.json. */
  discoveryPath(): Promise<string>;
  homeDir(): Promise<string>;
  exists(path: string): Promise<boolean>;
  readText(path: string): Promise<string>;
  storage: Pick<Storage, "getItem" | "setItem">;
  origin: string;
  randomToken(): string;
  /** Connects the automation socket while this window is active; gives the disconnect. */
  connect(token: string | null): () => void;
  now?(): number;
  sleep?(ms: number): Promise<void>;
}

export const readMode = (value: unknown): Mode => (MODES.includes(value as Mode) ? (value as Mode) : "native");

/** A health answer read strictly: any field of the wrong type makes the whole answer invalid. */
export function readHealth(value: unknown): HealthAnswer | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  if (v.status !== "ok" && v.status !== "no_app") return null;
  const optional = (key: string, type: string) => v[key] === undefined || typeof v[key] === type;
  if (!optional("version", "string") || !optional("authRequired", "boolean") || !optional("discoveryPath", "string") || !optional("compat", "string")) return null;
  if (v.tools !== undefined) {
    if (!Array.isArray(v.tools)) return null;
    const good = v.tools.every((t) => {
      if (!t || typeof t !== "object") return false;
      const d = t as Record<string, unknown>;
      return typeof d.name === "string" && d.name !== "" && typeof d.description === "string" && (d.effect === "read" || d.effect === "write") &&
        Array.isArray(d.capabilities) && d.capabilities.every((c) => typeof c === "string" && CAPABILITIES.has(c)) && typeof d.enabled === "boolean";
    });
    if (!good) return null;
  }
  const answer: HealthAnswer = { status: v.status };
  if (v.version !== undefined) answer.version = v.version as string;
  if (v.authRequired !== undefined) answer.authRequired = v.authRequired as boolean;
  if (v.discoveryPath !== undefined) answer.discoveryPath = v.discoveryPath as string;
  if (v.tools !== undefined) answer.tools = v.tools as ToolDescriptor[];
  if (v.compat !== undefined) answer.compat = readMode(v.compat);
  return answer;
}

/** Standard error without empty lines, source excerpts and stack frames. */
export function cleanStderr(text: string): string {
  return text
    .split("\n")
    .filter((l) => l.trim() !== "" && !/^\s*\d+ \| /.test(l) && !/^\s+at /.test(l))
    .join("\n")
    .trim();
}

const majorMinor = (version: string) => /^(\d+)\.(\d+)/.exec(version)?.slice(1, 3).join(".") ?? null;

export function versionProblem(version: string | undefined): string | null {
  const mine = majorMinor(EDITOR_VERSION);
  if (version !== undefined && majorMinor(version) === mine) return null;
  return `Plovik desktop v${EDITOR_VERSION} requires its bundled MCP server v${mine}.x, but the running MCP server is ${version ? `v${version}` : "an older version"}. Quit the other Plovik instance and restart.`;
}

export function createSupervisor(deps: SupervisorDeps) {
  const sleep = deps.sleep ?? ((ms: number) => new Promise<void>((r) => setTimeout(r, ms)));
  const now = deps.now ?? Date.now;
  const store = createStore<ServerState>(() => ({ status: "idle", port: MCP_PORT, version: null, error: null, checking: false, externallyManaged: false, compat: null, agentSync: [] }));
  let rememberedToken: string | null = null;
  let handle: ServerHandle | null = null;
  let disconnectSocket: (() => void) | null = null;
  let chain: Promise<unknown> = Promise.resolve();
  const queue = <T>(work: () => Promise<T>): Promise<T> => {
    const next = chain.then(work, work);
    chain = next.catch(() => undefined);
    return next;
  };

  const chosenMode = () => readMode(deps.storage.getItem(COMPAT_KEY));
  const authOn = () => deps.storage.getItem(AUTH_KEY) !== "false";
  const disabledTools = (): string[] => {
    try {
      const list = JSON.parse(deps.storage.getItem(DISABLED_TOOLS_KEY) ?? "[]");
      return Array.isArray(list) ? list.filter((n): n is string => typeof n === "string") : [];
    } catch {
      return [];
    }
  };

  async function health(token: string | null): Promise<HealthAnswer | null> {
    const controller = new AbortController();
    const timer = setTimeout(() => controller.abort(), HEALTH_TIMEOUT_MS);
    try {
      const answer = await deps.fetch(HEALTH_URL, { headers: token ? { Authorization: `Bearer ${token}` } : {}, signal: controller.signal });
      if (!answer.ok) {
        log.debug(`Health check answered ${answer.status}`);
        return null;
      }
      const read = readHealth(await answer.json());
      if (!read) log.debug("Health check answer is not a Plovik MCP server");
      return read;
    } catch {
      log.debug("Health check failed");
      return null;
    } finally {
      clearTimeout(timer);
    }
  }

  /** The token of a discovery file, or null when it cannot be read. */
  async function tokenAt(path: string): Promise<string | null> {
    try {
      const parsed = JSON.parse(await deps.readText(path)) as { authToken?: unknown };
      return typeof parsed.authToken === "string" && parsed.authToken ? parsed.authToken : null;
    } catch {
      return null;
    }
  }

  async function discoveryPathFor(reported: string | undefined): Promise<string> {
    const expected = await deps.discoveryPath();
    if (!reported || reported === expected || (await deps.exists(expected))) return expected;
    const home = (await deps.homeDir()).replace(/\/+$/, "");
    const inside = reported.endsWith("mcp.json") && !reported.split("/").includes("..") && reported.startsWith(`${home}/`);
    if (!inside) return expected;
    log.warn(`Server discovery path "${reported}" differs from expected "${expected}" and local path does not exist. Using server-reported path (server is on localhost).`);
    return reported;
  }

  async function adopt(): Promise<ServerHandle | null> {
    if (!(await deps.exists(await deps.discoveryPath()))) return null;
    const answer = await health(rememberedToken);
    if (!answer) return null;
    if (answer.status === "no_app" && (versionProblem(answer.version) !== null || readMode(answer.compat) !== chosenMode())) return null;
    const problem = versionProblem(answer.version);
    if (problem) throw new Error(problem);
    const token = await tokenAt(await discoveryPathFor(answer.discoveryPath));
    if (answer.authRequired === true && !token) {
      throw new Error("MCP server requires authentication but the discovery token could not be read. Ensure the discovery file is accessible and contains an auth token.");
    }
    // Port 7600 is shared by every user of the machine: only a server that takes this install's
    // token is ours to adopt.
    if (token && !(await health(token))) return null;
    return { disconnect: async () => {}, authToken: token, managed: false };
  }

  async function spawnServer(): Promise<ServerHandle | null> {
    if (!deps.inHost) return null;
    const orphanStopped = await deps.stopOrphan(MCP_PORT).catch(() => false);
    if (orphanStopped) log.info(`Stopped an orphaned MCP server on port ${MCP_PORT}`);
    // One token per install: a valid token of the discovery file is used again, so agents that
    // were registered with it keep working across restarts.
    let token = "";
    if (authOn()) {
      const kept = await tokenAt(await deps.discoveryPath());
      token = kept && TOKEN.test(kept) ? kept : deps.randomToken();
    }
    const env: Record<string, string> = {
      PORT: String(MCP_PORT),
      PLOVIK_MCP_AUTH_TOKEN: token,
      PLOVIK_MCP_CORS_ORIGIN: deps.origin,
      PLOVIK_MCP_TCP: "1",
      PLOVIK_MCP_APP_TIMEOUT_MS: "30000",
      PLOVIK_MCP_DISABLED_TOOLS: disabledTools().join(","),
      PLOVIK_MCP_COMPAT: chosenMode(),
    };
    let stderr = "";
    let exited: ((exit: { code: number | null; signal: number | null }) => void) | null = null;
    const exit = new Promise<{ code: number | null; signal: number | null }>((resolve) => (exited = resolve));
    let child: { kill(): Promise<void> };
    try {
      child = await deps.spawn(["mcp-http"], env, (event) => {
        if (event.event === "stderr") stderr = (stderr + event.data + "\n").slice(-STDERR_CHARS);
        else if (event.event === "terminated") exited?.({ code: event.code, signal: event.signal });
        else if (event.event === "error") {
          stderr = (stderr + event.message + "\n").slice(-STDERR_CHARS);
          exited?.({ code: null, signal: null });
        }
      });
    } catch (error) {
      throw new Error(`MCP server exited before startup completed (code null, signal null): ${error instanceof Error ? error.message : String(error)}`);
    }
    let gone = false;
    void exit.then(() => {
      gone = true;
      rememberedToken = null;
    });
    const kill = async () => {
      try {
        await child.kill();
      } catch (error) {
        log.warn("Failed to kill server:", error);
      }
      rememberedToken = null;
    };
    const deadline = now() + START_TIMEOUT_MS;
    const healthy = (async () => {
      while (!gone && now() < deadline) {
        const answer = await health(token || null);
        if (answer) return answer;
        await sleep(POLL_MS);
      }
      return null;
    })();
    const first = await Promise.race([healthy.then((answer) => ({ answer })), exit.then((status) => ({ status }))]);
    if ("status" in first || gone) {
      const status = "status" in first ? first.status : await exit;
      const cleaned = cleanStderr(stderr);
      if (cleaned.includes("EADDRINUSE")) {
        throw new Error(`Another program is using port ${MCP_PORT}, which Plovik's MCP server needs, so coding agents cannot reach your designs. Quit it and restart Plovik.`);
      }
      throw new Error(`MCP server exited before startup completed (code ${status.code}, signal ${status.signal})${cleaned ? `: ${cleaned}` : "."}`);
    }
    if (!first.answer) {
      await kill();
      const cleaned = cleanStderr(stderr);
      throw new Error(`MCP server did not answer within 30s of starting${cleaned ? `: ${cleaned}` : "."}`);
    }
    try {
      const problem = versionProblem(first.answer.version);
      if (problem) throw new Error(problem);
      const fileToken = await tokenAt(await discoveryPathFor(first.answer.discoveryPath));
      const authToken = first.answer.authRequired === true ? fileToken ?? (token || null) : null;
      rememberedToken = authToken;
      return { disconnect: kill, authToken, managed: true };
    } catch (error) {
      await kill();
      throw error;
    }
  }

  /** The token the automation socket registers with: the discovery file's, which the server checks. */
  async function socketToken(h: ServerHandle): Promise<string | null> {
    return h.authToken ?? (await tokenAt(await deps.discoveryPath()));
  }

  async function startNow(): Promise<{ ok: true } | { ok: false; error: string }> {
    store.setState({ status: "starting", error: null, externallyManaged: false });
    let next: ServerHandle | null = null;
    try {
      next = (await adopt()) ?? (await spawnServer());
      const answer = next ? await health(next.authToken) : null;
      if (!next || !answer) throw new Error("MCP server did not become healthy");
      handle = next;
      store.setState({ externallyManaged: !next.managed });
      if (deps.inHost) disconnectSocket = deps.connect(await socketToken(next));
      const compat = answer.compat ?? "native";
      store.setState({ version: answer.version ?? null, compat, status: "running", error: null });
      const kept = !next.managed && compat !== chosenMode() ? compat : "";
      if ((deps.storage.getItem(KEPT_MODE_KEY) ?? "") !== kept) deps.storage.setItem(KEPT_MODE_KEY, kept);
      // Every start registers the tool server with the coding agents found; Settings shows the answer.
      try {
        const agentSync = await deps.syncAgents();
        store.setState({ agentSync });
        noteAgentRegistration(agentSync);
      } catch (error) {
        log.warn("Agent config sync failed:", error instanceof Error ? error.message : String(error));
      }
      return { ok: true };
    } catch (error) {
      let message = error instanceof Error ? error.message : String(error);
      if (next) {
        try {
          await next.disconnect();
        } catch (cleanup) {
          message = `${message}. Cleanup failed: ${cleanup instanceof Error ? cleanup.message : String(cleanup)}`;
        }
      }
      handle = null;
      store.setState({ status: "error", error: message });
      log.warn(message);
      return { ok: false, error: message };
    }
  }

  async function stopNow(): Promise<boolean> {
    try {
      disconnectSocket?.();
      disconnectSocket = null;
      await handle?.disconnect();
      handle = null;
      store.setState({ status: "stopped", version: null, compat: null, externallyManaged: false });
      return true;
    } catch (error) {
      store.setState({ status: "error", error: error instanceof Error ? error.message : String(error) });
      return false;
    }
  }

  return {
    store,
    start: () => queue(startNow),
    stop: () => queue(stopNow),
    restart: () => queue(async () => ((await stopNow()) ? startNow() : { ok: false as const, error: store.getState().error ?? "" })),
    refresh: () =>
      queue(async () => {
        store.setState({ checking: true });
        try {
          const answer = await health(handle?.authToken ?? rememberedToken);
          if (answer) store.setState({ status: "running", version: answer.version ?? null, compat: answer.compat ?? "native" });
          else if (store.getState().status !== "error") store.setState({ status: "stopped" });
        } finally {
          store.setState({ checking: false });
        }
      }),
  };
}

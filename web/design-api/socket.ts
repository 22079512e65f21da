// The editor's end of the automation WebSocket: the tool server sends each agent call here, and
// the installed handler answers it.

import { createLogger } from "../shell/log";
import { randomHex } from "../shell/ids";
import { ExpectedError, serialiseError } from "../shell/errors";

export const AUTOMATION_ADDRESS = "ws://127.0.0.1:7600";
export const RECONNECT_MS = 2000;
const log = createLogger("Automation");

export type AgentHandler = (command: string, args: Record<string, unknown>) => Promise<unknown> | unknown;

let installed: AgentHandler | null = null;

/** Installs the one handler the socket calls; gives the uninstall. */
export function installAgentHandler(handler: AgentHandler): () => void {
  installed = handler;
  return () => {
    if (installed === handler) installed = null;
  };
}

export async function handleAgentCommand(command: string, args: Record<string, unknown>): Promise<unknown> {
  if (!installed) throw new ExpectedError(`The "${command}" command is not available yet: the editor does not take agent commands in this build.`);
  return installed(command, args);
}

export interface SocketLike {
  readyState: number;
  send(data: string): void;
  close(code?: number, reason?: string): void;
  onopen: ((event: unknown) => void) | null;
  onmessage: ((event: { data: unknown }) => void) | null;
  onclose: ((event: { code: number; reason: string }) => void) | null;
  onerror: ((event: unknown) => void) | null;
}

export interface SocketOptions {
  authToken?: string | null;
  address?: string;
  /** Makes the socket (the browser's WebSocket by default). */
  open?: (address: string) => SocketLike;
  handler?: AgentHandler;
}

const OPEN = 1;

/** Connects now and after every abnormal close; `disconnect` ends it for good. */
export function connectAutomationSocket(options: SocketOptions = {}): { disconnect(): void; token: string } {
  const token = options.authToken || randomHex(32);
  const address = options.address ?? AUTOMATION_ADDRESS;
  const open = options.open ?? ((a: string) => new WebSocket(a) as unknown as SocketLike);
  const handler = options.handler ?? handleAgentCommand;
  let socket: SocketLike | null = null;
  let retry: ReturnType<typeof setTimeout> | null = null;
  let stopped = false;

  const schedule = () => {
    if (stopped || retry) return;
    retry = setTimeout(() => {
      retry = null;
      connect();
    }, RECONNECT_MS);
  };

  const answer = async (current: SocketLike, id: unknown, command: string, args: Record<string, unknown>) => {
    let response: Record<string, unknown>;
    try {
      const result = await handler(command, args);
      response = result && typeof result === "object" && !Array.isArray(result) ? { ...(result as object) } : { ok: true, result };
    } catch (error) {
      const { error: message, errorName } = serialiseError(error);
      response = { ok: false, error: message, ...(errorName ? { errorName } : {}) };
    }
    // A response for a socket that closed meanwhile is dropped; the server has answered the agent itself.
    if (socket === current && current.readyState === OPEN) current.send(JSON.stringify({ type: "response", id, ...response }));
  };

  function connect(): void {
    if (stopped) return;
    let current: SocketLike;
    try {
      current = open(address);
    } catch (error) {
      log.warn("WebSocket constructor failed:", error);
      schedule();
      return;
    }
    socket = current;
    current.onopen = () => current.send(JSON.stringify({ type: "register", token }));
    current.onmessage = (event) => {
      let message: unknown;
      try {
        message = JSON.parse(String(event.data));
      } catch (error) {
        log.warn("Failed to parse WebSocket message:", error);
        return;
      }
      const m = message as { type?: unknown; id?: unknown; command?: unknown; args?: unknown };
      if (!m || m.type !== "request" || m.id === undefined || m.id === null) return;
      const args = m.args && typeof m.args === "object" && !Array.isArray(m.args) ? (m.args as Record<string, unknown>) : {};
      void answer(current, m.id, typeof m.command === "string" ? m.command : "", args);
    };
    current.onclose = (event) => {
      if (socket === current) socket = null;
      if (stopped || event.code === 1000) return;
      log.info("WebSocket closed:", `code=${event.code} reason=${event.reason}`);
      schedule();
    };
    current.onerror = (event) => {
      log.warn("WebSocket error:", event);
      try {
        current.close();
      } catch {
        // Already closing.
      }
    };
  }

  connect();
  return {
    token,
    disconnect() {
      stopped = true;
      if (retry) clearTimeout(retry);
      retry = null;
      const current = socket;
      socket = null;
      current?.close(1000, "disconnect");
    },
  };
}

export interface ActiveWindowDeps {
  label: string;
  /** Whether this window has focus now. */
  focused(): Promise<boolean>;
  /** The labels of every window. */
  labels(): Promise<string[]>;
  /** Calls back with the label of each window that gains focus; gives the unlisten. */
  onActivated(handler: (label: string) => void): Promise<() => void>;
  inHost: boolean;
}

const isEditorLabel = (label: string) => label === "main" || /^main-\d+$/.test(label);

/** Holds the socket while this window is the active editor window; gives the disconnect. */
export function connectWhileActive(authToken: string | null, deps: ActiveWindowDeps, options: Omit<SocketOptions, "authToken"> = {}): () => void {
  if (!deps.inHost) return connectAutomationSocket({ ...options, authToken }).disconnect;
  let link: { disconnect(): void } | null = null;
  let ended = false;
  let unlisten: (() => void) | null = null;
  const hold = (on: boolean) => {
    if (ended) return;
    if (on && !link) link = connectAutomationSocket({ ...options, authToken });
    if (!on && link) {
      link.disconnect();
      link = null;
    }
  };
  void deps.onActivated((label) => hold(label === deps.label)).then((u) => (ended ? u() : (unlisten = u)));
  void (async () => {
    const [focused, labels] = await Promise.all([deps.focused().catch(() => false), deps.labels().catch(() => [deps.label])]);
    const others = labels.some((l) => l !== deps.label && isEditorLabel(l));
    if (focused || !others) hold(true);
  })();
  return () => {
    hold(false);
    ended = true;
    unlisten?.();
  };
}

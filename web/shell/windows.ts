import type { EventCallback, UnlistenFn } from "./host/event";
import { createLogger } from "./log";

const log = createLogger("Window");

function internals(): { metadata: { currentWindow: { label: string } } } | undefined {
  return (globalThis as unknown as { window?: { __PLOVIK_INTERNALS__?: { metadata: { currentWindow: { label: string } } } } }).window?.__PLOVIK_INTERNALS__;
}

/** The label of the window this page runs in; "main" outside the host. */
export function windowLabel(): string {
  return internals()?.metadata.currentWindow.label ?? "main";
}

/** `main`, or `main-` followed by anything: the editor windows (never Settings or export). */
export function isEditorLabel(label: string): boolean {
  return label === "main" || (label.length > 4 && label.startsWith("main") && label[4] === "-");
}

/** True outside the host, or in the window labelled `main`. */
export function isPrimaryWindow(): boolean {
  return internals() === undefined || windowLabel() === "main";
}

/** The other editor windows' labels, in the host's listing order. */
export async function otherEditorLabels(): Promise<string[]> {
  if (!internals()) return [];
  const { getAllWindows } = await import("./host/window");
  const own = windowLabel();
  try {
    return (await getAllWindows()).map((w) => w.label).filter((label) => label !== own && isEditorLabel(label));
  } catch (error) {
    log.warn("Could not list the windows:", error);
    return [];
  }
}

/** Listens in this window for events sent to it (and to every window), not for those sent to another window. */
export async function listenHere<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const { listen } = await import("./host/event");
  return listen<T>(event, handler, { target: { kind: "WebviewWindow", label: windowLabel() } });
}

/** How one window reaches another: listening here and sending to a label. */
export interface WindowBus {
  label(): string;
  listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>;
  emitTo(label: string, event: string, payload: unknown): Promise<void>;
}

export const hostBus: WindowBus = {
  label: windowLabel,
  listen: listenHere,
  emitTo: async (label, event, payload) => {
    const { emitTo } = await import("./host/event");
    return emitTo(label, event, payload);
  },
};

export interface WindowRequest {
  from: string;
  reply: string;
}

/**
 * Asks another window and waits for its answer: the fallback when no answer comes within
 * `timeoutMs` (without one it waits for the answer). Only a failure to send rejects.
 */
export async function requestWindow<T>(target: string, event: string, fallback: T, timeoutMs?: number, bus: WindowBus = hostBus): Promise<T> {
  const { randomHex } = await import("./ids");
  const payload: WindowRequest = { from: bus.label(), reply: `${event}-${randomHex(8)}` };
  let settle!: (value: T) => void;
  const answer = new Promise<T>((resolve) => (settle = resolve));
  let timer: ReturnType<typeof setTimeout> | undefined;
  // Listening starts before the request goes, so that a quick answer is not missed.
  const unlisten = await bus.listen<T>(payload.reply, (reply) => settle(reply.payload));
  try {
    if (timeoutMs !== undefined) timer = setTimeout(() => settle(fallback), timeoutMs);
    await bus.emitTo(target, event, payload);
    return await answer;
  } finally {
    if (timer !== undefined) clearTimeout(timer);
    unlisten();
  }
}

/** Answers every request for `event` sent to this window; a failing handler answers the fallback. */
export async function answerRequests<T>(event: string, handler: () => T | Promise<T>, fallback: T, bus: WindowBus = hostBus): Promise<UnlistenFn> {
  return bus.listen<WindowRequest>(event, (request) => {
    const { from, reply } = (request.payload ?? {}) as Partial<WindowRequest>;
    if (typeof from !== "string" || typeof reply !== "string") {
      log.warn(`Ignored a malformed ${event} request:`, request.payload);
      return;
    }
    void (async () => {
      let answer = fallback;
      try {
        answer = await handler();
      } catch (error) {
        log.error(`Could not answer ${event}:`, error);
      }
      try {
        await bus.emitTo(from, reply, answer);
      } catch (error) {
        log.error(`Could not answer ${event}:`, error);
      }
    })();
  });
}

import { invoke, transformCallback, unregisterCallback } from "./core";

export type EventTarget = { kind: "Any" } | { kind: "WebviewWindow"; label: string };

export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type EventCallback<T> = (event: HostEvent<T>) => void;
export type UnlistenFn = () => void;

export interface ListenOptions {
  /** A window label, or a target record; without one, events from any source arrive. */
  target?: string | EventTarget;
}

function targetOf(options?: ListenOptions): EventTarget {
  const target = options?.target;
  if (target === undefined) return { kind: "Any" };
  return typeof target === "string" ? { kind: "WebviewWindow", label: target } : target;
}

/** Listens for an event; resolves with the function that stops listening. */
export async function listen<T>(event: string, handler: EventCallback<T>, options?: ListenOptions): Promise<UnlistenFn> {
  const callbackId = transformCallback((raw) => handler(raw as HostEvent<T>));
  let eventId: number;
  try {
    eventId = await invoke<number>("plugin:event|listen", { event, target: targetOf(options), handler: callbackId });
  } catch (error) {
    unregisterCallback(callbackId);
    throw error;
  }
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    unregisterCallback(callbackId);
    invoke("plugin:event|unlisten", { event, eventId }).catch(() => {
      // The callback is already gone, so a late event is dropped either way.
    });
  };
}

/** Listens for the next delivery of an event only. */
export async function once<T>(event: string, handler: EventCallback<T>, options?: ListenOptions): Promise<UnlistenFn> {
  let stop: UnlistenFn | null = null;
  let fired = false;
  stop = await listen<T>(
    event,
    (e) => {
      if (fired) return;
      fired = true;
      stop?.();
      handler(e);
    },
    options,
  );
  return stop;
}

/** Sends an event to the listeners of every window. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit", { event, payload: payload ?? null });
}

/** Sends an event to the listeners of one window. */
export async function emitTo(label: string, event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit_to", { target: { kind: "WebviewWindow", label }, event, payload: payload ?? null });
}

// The page's side of the desktop menu bar: the host sends the chosen item's id as
// "menu-event", and the page keeps each native item enabled exactly while something in
// the page answers it.

import { invokeHost, listen } from "../bridge";
import { EVENTS } from "../events";
import { HOST_COMMANDS } from "../host-commands";
import { toasts } from "../kit/toasts";
import { createLogger } from "../log";
import { hasMenuAction, menuActions, runMenuAction } from "./actions";
import { findMenuItem, isVisibleOn, menuGroups, walkMenu } from "./model";

const log = createLogger("Menu");

/** Items the host serves itself, whatever the page registers. */
const HOST_SERVED = new Set(["full-screen", "dev-tools", "new-window"]);

/** The ids whose native items follow the registry: the desktop menus' leaf items, less the host's own. */
export function nativeMenuIds(): string[] {
  const ids: string[] = [];
  for (const group of menuGroups) {
    for (const { item } of walkMenu(group.items, (entry) => isVisibleOn(entry.target, true))) {
      if (!item.sub && !HOST_SERVED.has(item.id)) ids.push(item.id);
    }
  }
  return ids;
}

function payloadId(payload: unknown): string | null {
  if (typeof payload === "string") return payload;
  const id = (payload as { id?: unknown } | null)?.id;
  return typeof id === "string" ? id : null;
}

/** Runs the id a native menu sent; an id nothing answers says so. */
export function performMenuEvent(payload: unknown): void {
  const id = payloadId(payload);
  if (id === null) {
    log.warn("Ignored a malformed menu event:", payload);
    return;
  }
  // Native popup menus answer through their own callers.
  if (id.startsWith("popup:")) return;
  if (!runMenuAction(id)) toasts.info(`${findMenuItem(id)?.label ?? id} is not available yet.`);
}

export interface NativeMenuHost {
  invoke: (command: string, args: Record<string, unknown>) => Promise<unknown>;
  listen: (event: string, handler: (event: { payload: unknown }) => void) => Promise<() => void>;
  /** Subscribes to the window gaining focus. */
  onFocus: (handler: () => void) => () => void;
}

const realHost: NativeMenuHost = {
  invoke: (command, args) => invokeHost(command, args),
  listen: (event, handler) => listen(event, handler),
  onFocus(handler) {
    window.addEventListener("focus", handler);
    return () => window.removeEventListener("focus", handler);
  },
};

/** Starts the desktop bridge; the returned function stops it. */
export function listenNativeMenu(host: NativeMenuHost = realHost): () => void {
  let stopped = false;
  let unlisten: (() => void) | null = null;
  host
    .listen(EVENTS.menuEvent, (event) => performMenuEvent(event.payload))
    .then((stop) => {
      if (stopped) stop();
      else unlisten = stop;
    })
    .catch((error: unknown) => log.warn("Could not listen for native menu events:", error));

  const ids = nativeMenuIds();
  let scheduled = false;
  const send = () => {
    scheduled = false;
    if (stopped) return;
    const items = Object.fromEntries(ids.map((id) => [id, hasMenuAction(id)]));
    host.invoke(HOST_COMMANDS.setNativeMenuEnabled, { items }).catch((error: unknown) => log.warn("Could not turn menu items on or off:", error));
  };
  // Every trigger within one task comes down to one update at its end.
  const schedule = () => {
    if (scheduled) return;
    scheduled = true;
    queueMicrotask(send);
  };
  const unsubscribe = menuActions.subscribe(schedule);
  const offFocus = host.onFocus(schedule);
  schedule();
  return () => {
    stopped = true;
    unsubscribe();
    offFocus();
    unlisten?.();
  };
}

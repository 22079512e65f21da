// The menu action registry: which feature answers which menu id right now. Features push a
// map of handlers while they are able to act; the latest registration of an id wins, and
// removing it brings the earlier one back. Every route that activates an item (native menu,
// menu bar, key shortcut, palette, context menu, rail button) runs the handler found here.

import { createStore } from "zustand/vanilla";
import { invokeHost } from "../bridge";
import { isDesktop } from "../env";
import { HOST_COMMANDS } from "../host-commands";
import { createLogger } from "../log";

export type MenuHandler = () => unknown;
export type MenuHandlers = Record<string, MenuHandler>;

const log = createLogger("Menu");

const stack: MenuHandlers[] = [];

function effective(): Readonly<MenuHandlers> {
  const out: MenuHandlers = {};
  for (const registration of stack) Object.assign(out, registration);
  return Object.freeze(out);
}

/** The effective map of menu id to handler, rebuilt on every registration and removal. */
export const menuActions = createStore<Readonly<MenuHandlers>>(() => Object.freeze({}));

function changed(): void {
  menuActions.setState(effective(), true);
}

/** Pushes a registration; the returned function removes it (a second call does nothing). */
export function registerMenuActions(map: MenuHandlers): () => void {
  stack.push(map);
  changed();
  let live = true;
  return () => {
    if (!live) return;
    live = false;
    const at = stack.lastIndexOf(map);
    if (at < 0) return;
    stack.splice(at, 1);
    changed();
  };
}

export function hasMenuAction(id: string): boolean {
  return Object.hasOwn(menuActions.getState(), id);
}

/** Runs the handler of `id`; false when nothing answers it. A handler's failures are its feature's to report. */
export function runMenuAction(id: string): boolean {
  const handlers = menuActions.getState();
  if (!Object.hasOwn(handlers, id)) return false;
  void handlers[id]();
  return true;
}

/**
 * Registers `map` while `predicate()` holds, re-evaluating it whenever one of the watched
 * sources reports a change. The returned function stops watching and removes a live registration.
 */
export function registerWhileWatching(subscribes: Array<(onChange: () => void) => () => void>, predicate: () => boolean, map: MenuHandlers): () => void {
  let remove: (() => void) | null = null;
  const sync = () => {
    const want = predicate();
    if (want && !remove) remove = registerMenuActions(map);
    else if (!want && remove) {
      remove();
      remove = null;
    }
  };
  const unsubscribes = subscribes.map((subscribe) => subscribe(sync));
  sync();
  return () => {
    for (const unsubscribe of unsubscribes) unsubscribe();
    remove?.();
    remove = null;
  };
}

/** Replacement labels by menu id ("Show Sidebar" while the sidebar is hidden …); empty at start. */
export const menuText = createStore<Readonly<Record<string, string>>>(() => Object.freeze({}));

/** Replaces the menu text overrides; on the desktop the native items are renamed too. */
export function setMenuText(overrides: Record<string, string>): void {
  menuText.setState(Object.freeze({ ...overrides }), true);
  if (!isDesktop) return;
  invokeHost(HOST_COMMANDS.setNativeMenuText, { items: { ...overrides } }).catch((error: unknown) => log.warn("Could not rename menu items:", error));
}

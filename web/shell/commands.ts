import { isMac } from "./env";

export interface Action {
  label?: string;
  /** Keys as "Mod+Shift+K": Mod is Command on a Mac and Control elsewhere. */
  shortcut?: string;
  run: () => unknown;
}

const registrations: Array<{ id: string; action: Action }> = [];
const listeners = new Set<() => void>();

function changed() {
  for (const l of [...listeners]) l();
}

/** Registers actions by id; the latest live registration of an id wins. */
export function registerActions(actions: Record<string, Action>): () => void {
  const added = Object.entries(actions).map(([id, action]) => ({ id, action }));
  registrations.push(...added);
  changed();
  return () => {
    for (const entry of added) {
      const at = registrations.indexOf(entry);
      if (at >= 0) registrations.splice(at, 1);
    }
    changed();
  };
}

function actionOf(id: string): Action | undefined {
  for (let i = registrations.length - 1; i >= 0; i--) if (registrations[i].id === id) return registrations[i].action;
  return undefined;
}

export function hasAction(id: string): boolean {
  return actionOf(id) !== undefined;
}

export function runAction(id: string): boolean {
  const action = actionOf(id);
  if (!action) return false;
  void action.run();
  return true;
}

export function actionLabel(id: string): string | undefined {
  return actionOf(id)?.label;
}

export function shortcutOf(id: string): string | undefined {
  const keys = actionOf(id)?.shortcut;
  if (!keys) return undefined;
  return keys.replace(/Mod/g, isMac ? "⌘" : "Ctrl");
}

/** The live [shortcut, action id] pairs for the browser build. */
export function shortcutBindings(): Array<[string, string]> {
  const seen = new Set<string>();
  const out: Array<[string, string]> = [];
  for (let i = registrations.length - 1; i >= 0; i--) {
    const { id, action } = registrations[i];
    if (seen.has(id)) continue;
    seen.add(id);
    if (action.shortcut) out.unshift([action.shortcut, id]);
  }
  return out;
}

export function subscribeActions(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return true;
  if (target instanceof HTMLInputElement) return !["button", "checkbox", "radio", "range", "color", "file", "submit", "reset", "image"].includes(target.type);
  return false;
}

/** A key a text field needs for itself: typing, deleting, moving and selecting inside it. */
export function isTextFieldKey(event: KeyboardEvent): boolean {
  if (!isTextField(event.target)) return false;
  const mod = isMac ? event.metaKey : event.ctrlKey;
  if (!mod && !event.altKey) return true;
  return mod && ["a", "c", "v", "x", "z", "y", "arrowleft", "arrowright", "backspace", "delete"].includes(event.key.toLowerCase());
}

export function matchesShortcut(event: KeyboardEvent, shortcut: string): boolean {
  const parts = shortcut.split("+");
  const key = parts.pop()!.toLowerCase();
  const want = new Set(parts.map((p) => p.toLowerCase()));
  const mod = isMac ? event.metaKey : event.ctrlKey;
  if (want.has("mod") !== mod) return false;
  if (want.has("shift") !== event.shiftKey) return false;
  if (want.has("alt") !== event.altKey) return false;
  if (!isMac && want.has("ctrl") === false && event.ctrlKey && !want.has("mod")) return false;
  const pressed = event.key.length === 1 ? event.key.toLowerCase() : event.key.toLowerCase();
  return pressed === key || event.code.toLowerCase() === `key${key}`;
}

/** Binds every command with a shortcut on the window; rebuilt whenever the registry changes. */
export function installBrowserShortcuts(): () => void {
  let bindings = shortcutBindings();
  const stop = subscribeActions(() => (bindings = shortcutBindings()));
  const onKey = (event: KeyboardEvent) => {
    if (event.repeat || event.isComposing || isTextFieldKey(event)) return;
    for (const [shortcut, id] of bindings) {
      if (matchesShortcut(event, shortcut)) {
        event.preventDefault();
        runAction(id);
        return;
      }
    }
  };
  window.addEventListener("keydown", onKey);
  return () => {
    stop();
    window.removeEventListener("keydown", onKey);
  };
}

// Which key presses reach a menu action from the page itself. In a browser the page binds
// every registered menu id's shortcut; inside the host the native menu carries the Control
// chords and the page binds only the shortcuts the menu can show but not catch (bare keys,
// Shift, Alt, ⌫). A press may match both a menu shortcut and a canvas key (N, Shift+N,
// Backspace): whichever route runs it marks it, and the other leaves it alone.

import { tinykeys } from "tinykeys";
import { hostPresent } from "../env";
import { hasMenuAction, menuActions, runMenuAction } from "./actions";
import { modIsControl } from "./commands";
import { menuBinding } from "./model";

const NOT_TEXT_INPUTS = new Set(["button", "checkbox", "radio", "range", "color", "file", "submit", "reset", "image"]);
const TEXT_EDITING_KEYS = new Set(["KeyA", "KeyC", "KeyX", "KeyV", "KeyZ", "KeyY"]);
const TYPING_ROLES = '[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"]';

// Some DOM implementations (jsdom) leave `isContentEditable` undefined; the attribute says the same.
function editable(element: HTMLElement): boolean {
  if (typeof element.isContentEditable === "boolean") return element.isContentEditable;
  return element.closest('[contenteditable]:not([contenteditable="false"])') !== null;
}

function innermostTarget(event: Event): EventTarget | null {
  return event.composedPath?.()[0] ?? event.target;
}

// Elements of a frame belong to that frame's window, so the checks go by node type and tag, not class.
function isHTMLElement(target: EventTarget | null): target is HTMLElement {
  return (target as Node | null)?.nodeType === 1 && typeof (target as HTMLElement).tagName === "string" && "dataset" in (target as HTMLElement);
}

/** A content-editable element, a text area, or an input that takes typed text. */
export function isTextEntry(target: EventTarget | null): boolean {
  if (!isHTMLElement(target)) return false;
  if (editable(target) || target.tagName === "TEXTAREA") return true;
  return target.tagName === "INPUT" && !NOT_TEXT_INPUTS.has((target as HTMLInputElement).type);
}

/**
 * True when a menu shortcut must leave this press to a text field: in a text entry only a
 * Command or Control chord whose key is not one of the text-editing A, C, X, V, Z, Y reaches a command.
 */
export function ignoreInTextField(event: KeyboardEvent): boolean {
  if (!isTextEntry(innermostTarget(event))) return false;
  return !((event.metaKey || event.ctrlKey) && !TEXT_EDITING_KEYS.has(event.code));
}

/** Where canvas keys never act: fields, and anything inside a dialog, menu or list box. */
export function isTypingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  if (target instanceof HTMLElement && editable(target)) return true;
  if (target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.tagName === "SELECT") return true;
  return target.closest(TYPING_ROLES) !== null;
}

const handled = new WeakSet<Event>();

/** Notes that a route ran this press, so no other route runs it too. */
export function markKeyHandled(event: Event): void {
  handled.add(event);
}

export function keyWasHandled(event: Event): boolean {
  return handled.has(event);
}

/** A binding that names Control, which is also what `$mod` means where MOD is Control. */
function usesControl(binding: string, modControl: boolean): boolean {
  return binding.split(" ").some((chord) => {
    const mods = chord.split("+").slice(0, -1);
    return mods.includes("Control") || (modControl && mods.includes("$mod"));
  });
}

export interface MenuShortcutOptions {
  /** The binding of a menu id's shortcut, nothing when it has none. */
  bindingOf?: (menuId: string) => string | undefined;
  /** Inside the host the native menu carries the Control chords. */
  inHost?: boolean;
  /** MOD is Control here (everywhere but a Mac). */
  modControl?: boolean;
  target?: Window | HTMLElement;
}

/** Binds the menu shortcuts of the registered ids, rebuilt whenever the registry changes. */
export function installMenuShortcuts(options: MenuShortcutOptions = {}): () => void {
  const { bindingOf = menuBinding, inHost = hostPresent, modControl = modIsControl(), target = window } = options;
  let unbind: (() => void) | null = null;
  const bind = (ids: readonly string[]) => {
    unbind?.();
    const map: Record<string, (event: KeyboardEvent) => void> = {};
    for (const id of ids) {
      const binding = bindingOf(id);
      if (!binding || Object.hasOwn(map, binding) || (inHost && usesControl(binding, modControl))) continue;
      map[binding] = (event) => {
        if (event.repeat || event.isComposing || keyWasHandled(event) || ignoreInTextField(event) || !hasMenuAction(id)) return;
        event.preventDefault();
        markKeyHandled(event);
        runMenuAction(id);
      };
    }
    unbind = tinykeys(target, map, { ignore: () => false });
  };
  bind(Object.keys(menuActions.getState()));
  const stop = menuActions.subscribe((handlers) => bind(Object.keys(handlers)));
  return () => {
    stop();
    unbind?.();
    unbind = null;
  };
}

// The held-key flags of the canvas: Space lends the hand tool while held, Option shows
// distances. Both follow key events and clear when the window loses focus.

import { isTypingTarget } from "../../shell/menus/keys";
import type { TabContext } from "../design/context";
import { canEdit } from "./apply";

/** Key down or up: sets `spaceHeld` and `altHeld`; gives true when the Space press was taken. */
export function trackHeldKeys(ctx: TabContext, event: KeyboardEvent): boolean {
  const { ui } = ctx;
  const down = event.type === "keydown";
  if (ui.getState().altHeld !== event.altKey) ui.setState({ altHeld: event.altKey });
  if (event.code !== "Space" && event.key !== " ") return false;
  if (down) {
    if (event.shiftKey || !canEdit(ctx) || ui.getState().editingText !== null || isTypingTarget(event.target)) return false;
    event.preventDefault();
    if (!ui.getState().spaceHeld) ui.setState({ spaceHeld: true, hover: null });
    return true;
  }
  if (ui.getState().spaceHeld) ui.setState({ spaceHeld: false });
  return false;
}

export function clearHeldKeys(ctx: TabContext): void {
  const { spaceHeld, altHeld } = ctx.ui.getState();
  if (spaceHeld || altHeld) ctx.ui.setState({ spaceHeld: false, altHeld: false });
}

/** Listens on a window for the held keys; gives the function that stops. */
export function installHeldKeys(ctx: TabContext, win: Window = window, onModifiers?: (e: KeyboardEvent) => void): () => void {
  const onKey = (e: KeyboardEvent) => {
    trackHeldKeys(ctx, e);
    onModifiers?.(e);
  };
  const onBlur = () => clearHeldKeys(ctx);
  win.addEventListener("keydown", onKey);
  win.addEventListener("keyup", onKey);
  win.addEventListener("blur", onBlur);
  return () => {
    win.removeEventListener("keydown", onKey);
    win.removeEventListener("keyup", onKey);
    win.removeEventListener("blur", onBlur);
  };
}

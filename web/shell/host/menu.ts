import { invoke } from "./core";

export type NativeMenuItem =
  | { kind: "separator" }
  | { kind: "item"; id: string; text: string; enabled: boolean; accelerator?: string; checked?: boolean };

export interface LogicalPosition {
  x: number;
  y: number;
}

/** Creates a native context menu and answers its handle; a chosen item arrives as "menu-event" with its id. */
export function createMenu(items: NativeMenuItem[]): Promise<number> {
  return invoke<number>("plugin:menu|new", { items });
}

/** Opens the menu at a logical position in the window, or at the pointer without one. */
export function popupMenuAt(rid: number, at?: LogicalPosition): Promise<void> {
  return invoke("plugin:menu|popup", { rid, at: at ?? null });
}

/** Closes the menu if it is still open and frees its handle. */
export function closeMenu(rid: number): Promise<void> {
  return invoke("plugin:resources|close", { rid });
}

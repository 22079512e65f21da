// The menu model: one constant tree of the application's menus, read by the browser menu bar, the
// palette and shortcuts dialog and the context menus; the host carries the same tree as its schema.
import tree from "../../../menus/model.json";
import { commandInfo, displayToAccelerator, displayToBinding, formatShortcut, ownShortcut, platform, type Platform } from "./commands";

/** "native": desktop host only; "browser": ordinary browser only; absent or "all": both. */
export type MenuTarget = "native" | "browser" | "all";

export interface MenuSeparator {
  type: "separator";
  target?: MenuTarget;
}

export interface MenuItem {
  type?: undefined;
  id: string;
  label: string;
  /** Display notation; falls back to the shortcut of `command`. */
  shortcut?: string;
  /** Replaces `shortcut` where MOD is Control, because there the shortcut would share a chord with another action. */
  controlShortcut?: string;
  /** Native-menu accelerator used instead of the converted shortcut. */
  accelerator?: string;
  command?: string;
  handler?: "shell";
  target?: MenuTarget;
  checkbox?: boolean;
  soon?: boolean;
  sub?: MenuEntry[];
}

export type MenuEntry = MenuItem | MenuSeparator;

export interface MenuGroup {
  label: string;
  items: MenuEntry[];
}

// The build checks the tree's shape (menus/generate-schema.mjs), so the JSON is taken as typed.
export const menuGroups: readonly MenuGroup[] = tree as unknown as MenuGroup[];

export const projectGroup: MenuGroup = menuGroups.find((group) => group.label === "Project")!;

export function isMenuItem(entry: MenuEntry): entry is MenuItem {
  return entry.type !== "separator";
}

export function isVisibleOn(target: MenuTarget | undefined, desktop: boolean): boolean {
  return target === undefined || target === "all" || target === (desktop ? "native" : "browser");
}

export interface WalkedItem {
  item: MenuItem;
  /** Labels of the enclosing submenus, outermost first. */
  path: string[];
}

/** Every item in pre-order, separators skipped; an item the filter refuses is skipped with its submenu. */
export function* walkMenu(entries: readonly MenuEntry[], filter: (item: MenuItem) => boolean = () => true, path: string[] = []): Generator<WalkedItem> {
  for (const entry of entries) {
    if (!isMenuItem(entry) || !filter(entry)) continue;
    yield { item: entry, path };
    if (entry.sub) yield* walkMenu(entry.sub, filter, [...path, entry.label]);
  }
}

const itemsById = new Map<string, MenuItem>();
for (const group of menuGroups) for (const { item } of walkMenu(group.items)) if (!itemsById.has(item.id)) itemsById.set(item.id, item);

/** The first item with this id, groups in order and each depth first. */
export function findMenuItem(id: string): MenuItem | undefined {
  return itemsById.get(id);
}

/** The item's own shortcut, else its command's shortcut (never the command's key bindings). */
export function menuShortcut(menuId: string, on: Platform = platform): string | undefined {
  const item = itemsById.get(menuId);
  if (!item) return undefined;
  return ownShortcut(item, on) ?? (item.command ? ownShortcut(commandInfo(item.command), on) : undefined);
}

export function menuShortcutLabel(menuId: string, on: Platform = platform): string | undefined {
  return formatShortcut(menuShortcut(menuId, on), on);
}

export function menuBinding(menuId: string, on: Platform = platform): string | undefined {
  const shortcut = menuShortcut(menuId, on);
  return shortcut ? displayToBinding(shortcut) : undefined;
}

export function menuAccelerator(menuId: string, on: Platform = platform): string | undefined {
  const shortcut = menuShortcut(menuId, on);
  return shortcut ? displayToAccelerator(shortcut) : undefined;
}

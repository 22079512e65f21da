// The menu's commands as palette entries: every item, of every target, that has a registered
// action now, labelled by its submenu path, with its menu as the detail.

import { runMenuAction } from "../menus/actions";
import { platform, type Platform } from "../menus/commands";
import { menuGroups, menuShortcutLabel, walkMenu } from "../menus/model";
import type { PaletteEntry } from "./rank";

/** The palette itself is a menu item; it never lists itself. */
const PALETTE_ID = "command-palette";

/** A menu path as one label: "Export Selection…" under "Export" reads "Export: Export Selection". */
export function pathLabel(path: readonly string[], label: string): string {
  return [...path, label].map((part) => part.replace(/…$/, "")).join(": ");
}

export function menuCommandEntries(registered: Readonly<Record<string, unknown>>, on: Platform = platform): PaletteEntry[] {
  const entries: PaletteEntry[] = [];
  const seen = new Set<string>();
  for (const group of menuGroups) {
    for (const { item, path } of walkMenu(group.items)) {
      if (item.sub || item.id === PALETTE_ID || seen.has(item.id) || !Object.hasOwn(registered, item.id)) continue;
      seen.add(item.id);
      entries.push({
        id: `menu:${item.id}`,
        label: pathLabel(path, item.label),
        detail: group.label,
        shortcut: menuShortcutLabel(item.id, on),
        run: () => runMenuAction(item.id),
      });
    }
  }
  return entries;
}

// The keyboard shortcuts dialog's content: the menus' shortcuts as this window shows them, the
// tool keys and the canvas keys, in display notation.

import { commandInfo, commandShortcut, platform, type Platform } from "../menus/commands";
import { isVisibleOn, menuGroups, menuShortcut, walkMenu } from "../menus/model";
import { pathLabel } from "./menu-entries";
import type { ShortcutRow, ShortcutSection } from "./shortcut-filter";

export { filterShortcutSections, type ShortcutRow, type ShortcutSection } from "./shortcut-filter";

/** The canvas tools in the order the palette and this dialog list them. */
export const TOOL_ORDER = ["select", "hand", "frame", "rectangle", "ellipse", "line", "arrow", "polygon", "star", "text", "pen", "pencil", "image", "comment"] as const;

const CANVAS_COMMANDS = [
  "selection.selectChildren",
  "selection.selectNext",
  "selection.selectPrevious",
  "selection.setOpacity",
  "insert.quick",
  "view.togglePreview",
  "view.zoom100",
  "view.zoomFit",
  "view.zoomSelection",
  "selection.selectParent",
];

/** Keys the canvas reads that are no command of their own. */
export const CANVAS_KEY_ROWS: readonly ShortcutRow[] = [
  { label: "Pan the canvas (hold and drag)", keys: "Space" },
  { label: "Show distances (hold)", keys: "ALT" },
  { label: "Nudge the selection", keys: "Arrow keys" },
  { label: "Nudge the selection by 10", keys: "SHIFT+Arrow keys" },
  { label: "Select parent", keys: "SHIFT+ENTER" },
  { label: "Delete", keys: "Delete" },
];

function commandRows(ids: readonly string[], on: Platform): ShortcutRow[] {
  return ids.flatMap((id) => {
    const label = commandInfo(id)?.label;
    const keys = commandShortcut(id, on);
    return label && keys ? [{ label, keys }] : [];
  });
}

/** One section per menu with the shortcuts of the items this window shows (`desktop`: the host's), then Tools and Canvas. */
export function shortcutSections(desktop: boolean, on: Platform = platform): ShortcutSection[] {
  const sections: ShortcutSection[] = menuGroups.map((group) => {
    const rows: ShortcutRow[] = [];
    for (const { item, path } of walkMenu(group.items, (entry) => isVisibleOn(entry.target, desktop))) {
      const keys = menuShortcut(item.id, on);
      if (keys) rows.push({ label: pathLabel(path, item.label), keys });
    }
    return { title: group.label, rows };
  });
  sections.push({ title: "Tools", rows: commandRows(TOOL_ORDER.map((tool) => `tool.${tool}`), on) });
  sections.push({ title: "Canvas", rows: [...commandRows(CANVAS_COMMANDS, on), ...CANVAS_KEY_ROWS] });
  return sections.filter((section) => section.rows.length > 0);
}

import { describe, expect, it } from "vitest";
import { walkMenu, menuGroups } from "../menus/model";
import { menuCommandEntries } from "./menu-entries";
import { rankEntries } from "./rank";
import { filterShortcutSections, shortcutSections } from "./shortcuts";

const everyId = () => {
  const all: Record<string, () => void> = {};
  for (const group of menuGroups) for (const { item } of walkMenu(group.items)) all[item.id] = () => undefined;
  return all;
};

describe("menu commands in the palette", () => {
  it("lists the registered items with their menu path, menu and formatted shortcut, ", () => {
    const entries = menuCommandEntries({ "export-png": () => undefined, "view.zoomFit": () => undefined, "project.open": () => undefined }, "linux");
    expect(entries.map((e) => [e.id, e.label, e.detail, e.shortcut])).toEqual([
      ["menu:project.open", "Open Project", "File", "Ctrl+Shift+O"],
      ["menu:export-png", "Export Selection: PNG", "File", "Ctrl+Shift+E"],
      // The item's command has canvas keys but no menu shortcut.
      ["menu:view.zoomFit", "Zoom to Fit", "View", undefined],
    ]);
    expect(menuCommandEntries({ "export-png": () => undefined }, "mac")[0].shortcut).toBe("⇧⌘E");
  });

  it("never lists an unregistered item (Paste to replace), a submenu holder or the palette itself", () => {
    const registered = everyId();
    delete registered["paste-to-replace"];
    const labels = menuCommandEntries(registered, "linux").map((e) => e.label);
    expect(labels).not.toContain("Paste to replace");
    expect(labels).not.toContain("Command Palette");
    expect(labels).not.toContain("Export Selection");
    expect(labels).toContain("Keyboard Shortcuts");
    const ids = menuCommandEntries(registered, "linux").map((e) => e.id);
    expect(new Set(ids).size).toBe(ids.length);
  });

  it("png finds Export Selection: PNG with the detail File, first", () => {
    const [first] = rankEntries(menuCommandEntries(everyId(), "linux"), "png", 12);
    expect(first).toMatchObject({ label: "Export Selection: PNG", detail: "File" });
  });
});

describe("the keyboard shortcuts dialog's content", () => {
  const rowsOf = (sections: ReturnType<typeof shortcutSections>) => sections.flatMap((s) => s.rows.map((r) => `${s.title} | ${r.label} | ${r.keys}`));

  it("the desktop lists New Window, the browser does not", () => {
    expect(rowsOf(shortcutSections(true, "linux"))).toContain("File | New Window | MOD+SHIFT+N");
    expect(rowsOf(shortcutSections(false, "linux")).some((r) => r.includes("New Window"))).toBe(false);
  });

  it("ends with Tools in tool order, without the tools that have no key, and Canvas with its six fixed rows", () => {
    const sections = shortcutSections(true, "linux");
    expect(sections.slice(-2).map((s) => s.title)).toEqual(["Tools", "Canvas"]);
    const tools = sections.at(-2)!.rows.map((r) => r.label);
    expect(tools).toEqual(["Move", "Hand", "Frame", "Rectangle", "Ellipse", "Line", "Arrow", "Text", "Pen", "Pencil", "Image", "Comment"]);
    const canvas = sections.at(-1)!.rows;
    expect(canvas.slice(-6)).toEqual([
      { label: "Pan the canvas (hold and drag)", keys: "Space" },
      { label: "Show distances (hold)", keys: "ALT" },
      { label: "Nudge the selection", keys: "Arrow keys" },
      { label: "Nudge the selection by 10", keys: "SHIFT+Arrow keys" },
      { label: "Select parent", keys: "SHIFT+ENTER" },
      { label: "Delete", keys: "Delete" },
    ]);
    expect(sections.every((s) => s.rows.length > 0)).toBe(true);
  });

  it("zoom shows the View rows and the Canvas zoom rows; canvas delete only the Canvas Delete row; no words shows all", () => {
    const sections = shortcutSections(true, "linux");
    const zoom = filterShortcutSections(sections, "zoom");
    expect(zoom.map((s) => s.title)).toEqual(["View", "Canvas"]);
    expect(zoom.every((s) => s.rows.every((r) => /zoom/i.test(r.label)))).toBe(true);
    expect(zoom[0].rows).toEqual([{ label: "Zoom In", keys: "MOD+=" }, { label: "Zoom Out", keys: "MOD+-" }]);
    expect(zoom[1].rows.map((r) => r.label)).toEqual(["Zoom to 100%", "Zoom to fit", "Zoom to selection"]);
    expect(filterShortcutSections(sections, "  Canvas   DELETE ")).toEqual([{ title: "Canvas", rows: [{ label: "Delete", keys: "Delete" }] }]);
    expect(filterShortcutSections(sections, "   ")).toEqual(sections);
    expect(filterShortcutSections(sections, "zoom qqq")).toEqual([]);
  });
});

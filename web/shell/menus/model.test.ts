import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { COMMAND_IDS, type Platform } from "./commands";
import {
  findMenuItem,
  isMenuItem,
  isVisibleOn,
  menuAccelerator,
  menuBinding,
  menuGroups,
  menuShortcut,
  menuShortcutLabel,
  projectGroup,
  walkMenu,
  type MenuEntry,
} from "./model";

const allEntries = (entries: readonly MenuEntry[]): MenuEntry[] => entries.flatMap((e) => [e, ...(isMenuItem(e) && e.sub ? allEntries(e.sub) : [])]);
const everyEntry = menuGroups.flatMap((g) => allEntries(g.items));

describe("the menu tree", () => {
  it("has six groups and 231 entries, ids once each, every command known", () => {
    expect(menuGroups.map((g) => g.label)).toEqual(["File", "Edit", "View", "Object", "Project", "Help"]);
    expect(projectGroup).toBe(menuGroups[4]);
    expect(everyEntry).toHaveLength(231);
    const ids = everyEntry.filter(isMenuItem).map((e) => e.id);
    expect(new Set(ids).size).toBe(ids.length);
    const commands = new Set(COMMAND_IDS);
    expect(everyEntry.filter(isMenuItem).filter((e) => e.command && !commands.has(e.command))).toEqual([]);
    expect(everyEntry.filter(isMenuItem).filter((e) => e.target === "browser").map((e) => e.id)).toEqual(["language", "profiler", "selection.moveToPage"]);
  });

  it.each([
    ["selection.delete", "Edit", { id: "selection.delete", label: "Delete", command: "selection.delete" }],
    ["export-pptx", "File", { id: "export-pptx", label: "PPTX", soon: true }],
    ["full-screen", "View", { id: "full-screen", label: "Toggle Full Screen", accelerator: "Ctrl+Cmd+F", target: "native" }],
    ["settings", "View", { id: "settings", label: "Settings…", shortcut: "MOD+,", accelerator: "CmdOrCtrl+,", handler: "shell" }],
    ["component-workbench", "View", { id: "component-workbench", label: "Component Workbench", command: "view.componentWorkbench" }],
    ["project.turnDiff", "Project", { id: "project.turnDiff", label: "Last Turn’s Changes", command: "project.turnDiff" }],
    ["profiler", "View", { id: "profiler", label: "Profiler", checkbox: true, target: "browser", soon: true }],
  ])("finds %s in %s", (id, group, want) => {
    const item = findMenuItem(id);
    expect(item).toEqual(want);
    const owner = menuGroups.find((g) => allEntries(g.items).includes(item!));
    expect(owner?.label).toBe(group);
  });

  it("finds nothing for an id no item has, and tells separators from items", () => {
    expect(findMenuItem("no-such")).toBeUndefined();
    expect(isMenuItem({ type: "separator" })).toBe(false);
    expect(isMenuItem({ id: "x", label: "X" })).toBe(true);
  });

  it.each([
    [undefined, true, true],
    [undefined, false, true],
    ["all", false, true],
    ["native", true, true],
    ["native", false, false],
    ["browser", true, false],
    ["browser", false, true],
  ] as const)("an entry for %s is visible on the desktop=%s: %s", (target, desktop, want) => {
    expect(isVisibleOn(target, desktop)).toBe(want);
  });

  it("walks in pre-order with the labels of the enclosing submenus", () => {
    const edit = [...walkMenu(menuGroups[1].items)];
    expect(edit.slice(6, 9).map(({ item, path }) => [item.id, path])).toEqual([
      ["copy-as", []],
      ["copy-as-tailwind", ["Copy As"]],
      ["copy-as-expo", ["Copy As"]],
    ]);
    const deep = [...walkMenu(menuGroups[4].items)].find(({ item }) => item.id === "project.turnDiff");
    expect(deep?.path).toEqual(["Agent"]);
    expect([...walkMenu(menuGroups[1].items)].some(({ item }) => !isMenuItem(item))).toBe(false);
    const nested = [...walkMenu(menuGroups[0].items, () => true, ["Top"])].find(({ item }) => item.id === "revert-saved");
    expect(nested?.path).toEqual(["Top", "Revert To"]);
  });

  it("skips an item the filter refuses together with its submenu", () => {
    const browser = menuGroups.flatMap((g) => [...walkMenu(g.items, (item) => isVisibleOn(item.target, false))]);
    const ids = browser.map(({ item }) => item.id);
    expect(ids).toContain("language");
    expect(ids).not.toContain("new-window");
    const noText = [...walkMenu(menuGroups[3].items, (item) => item.id !== "text")].map(({ item }) => item.id);
    expect(noText).not.toContain("text.bold");
    expect(noText).toContain("arrange.align-left");
    const desktop = menuGroups.flatMap((g) => [...walkMenu(g.items, (item) => isVisibleOn(item.target, true))]);
    expect(desktop).toHaveLength(188);
  });
});

describe("menu shortcuts", () => {
  it.each<[string, Platform, string | undefined, string | undefined, string | undefined, string | undefined]>([
    // id, platform, shortcut, label, binding, accelerator
    ["edit.redo", "mac", "MOD+SHIFT+Z", "⇧⌘Z", "$mod+Shift+KeyZ", "CmdOrCtrl+Shift+Z"],
    ["edit.redo", "linux", "MOD+SHIFT+Z", "Ctrl+Shift+Z", "$mod+Shift+KeyZ", "CmdOrCtrl+Shift+Z"],
    ["selection.delete", "linux", "⌫", "⌫", "Backspace", "Backspace"],
    ["view.nextFrame", "linux", "N", "N", "KeyN", "N"],
    ["view.previousFrame", "mac", "SHIFT+N", "⇧N", "Shift+KeyN", "Shift+N"],
    // The menu never falls back to a command's key bindings.
    ["view.zoom100", "mac", undefined, undefined, undefined, undefined],
    ["view.zoomFit", "linux", undefined, undefined, undefined, undefined],
    ["duplicate-compare", "mac", "MOD+SHIFT+D", "⇧⌘D", "$mod+Shift+KeyD", "CmdOrCtrl+Shift+D"],
    ["zoom-in", "linux", "MOD+=", "Ctrl+=", "$mod+=", "CmdOrCtrl+="],
    ["arrange.align-left", "mac", "ALT+A", "⌥A", "Alt+KeyA", "Alt+A"],
    ["selection.toggleMask", "windows", "MOD+ALT+M", "Ctrl+Alt+M", "$mod+Alt+KeyM", "CmdOrCtrl+Alt+M"],
    // The Control-platform replacements, on the item and on the command it stands for.
    ["layout-grids", "mac", "CTRL+G", "⌃G", "Control+KeyG", "Ctrl+G"],
    ["layout-grids", "linux", "MOD+SHIFT+4", "Ctrl+Shift+4", "$mod+Shift+Digit4", "CmdOrCtrl+Shift+4"],
    ["layout-grids", "windows", "MOD+SHIFT+4", "Ctrl+Shift+4", "$mod+Shift+Digit4", "CmdOrCtrl+Shift+4"],
    ["selection.distributeVertical", "mac", "CTRL+ALT+V", "⌃⌥V", "Control+Alt+KeyV", "Ctrl+Alt+V"],
    ["selection.distributeVertical", "linux", "ALT+SHIFT+V", "Alt+Shift+V", "Alt+Shift+KeyV", "Alt+Shift+V"],
    ["selection.distributeHorizontal", "mac", "CTRL+ALT+H", "⌃⌥H", "Control+Alt+KeyH", "Ctrl+Alt+H"],
    ["full-screen", "linux", undefined, undefined, undefined, undefined],
    ["no-such", "linux", undefined, undefined, undefined, undefined],
  ])("%s on %s", (id, on, shortcut, label, binding, accelerator) => {
    expect(menuShortcut(id, on)).toBe(shortcut);
    expect(menuShortcutLabel(id, on)).toBe(label);
    expect(menuBinding(id, on)).toBe(binding);
    expect(menuAccelerator(id, on)).toBe(accelerator);
  });

  it("gives the host's schema the accelerators the page computes for Linux", () => {
    type SchemaEntry = { type?: string; id?: string; accelerator?: string; sub?: SchemaEntry[] };
    const schema = JSON.parse(readFileSync(new URL("../../../menus/schema.json", import.meta.url), "utf8")) as Array<{ items: SchemaEntry[] }>;
    const flat = (list: SchemaEntry[]): SchemaEntry[] => list.flatMap((e) => [e, ...(e.sub ? flat(e.sub) : [])]);
    const fromSchema = schema.flatMap((g) => flat(g.items)).filter((e) => e.id).map((e) => [e.id, e.accelerator]);
    const fromPage = everyEntry
      .filter(isMenuItem)
      .filter((item) => isVisibleOn(item.target, true))
      .map((item) => [item.id, item.accelerator ?? menuAccelerator(item.id, "linux")]);
    expect(fromSchema).toEqual(fromPage);
  });
});

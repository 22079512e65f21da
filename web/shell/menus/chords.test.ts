// Every chord that reaches an action, per platform: menu shortcuts and accelerators of the items
// visible there, the registry's shortcuts, the canvas keys and, in the Linux host, the host's own
// keys. Two different actions on one chord is a fault: one of them can never be reached.
import { readFileSync } from "node:fs";
import { describe, expect, it, vi } from "vitest";
import * as realCommands from "./commands";
import * as realModel from "./model";
import type { Platform } from "./commands";

type Registry = typeof realCommands & typeof realModel;

// Commands whose key bindings the canvas binds itself.
const CANVAS_COMMANDS = [
  ...realCommands.COMMAND_IDS.filter((id) => id.startsWith("tool.")),
  "selection.selectChildren",
  "selection.selectParent",
  "selection.setOpacity",
  "selection.selectNext",
  "selection.selectPrevious",
  "view.togglePreview",
  "view.zoom100",
  "view.zoomFit",
  "view.zoomSelection",
  "view.nextFrame",
  "view.previousFrame",
  "insert.quick",
];
// Canvas keys that are not a command's bindings.
const CANVAS_KEYS: Array<[string, string, "desktop"?]> = [
  ["$mod+KeyY", "edit.redo"],
  ["Shift+Enter", "selection.selectParent"],
  ["Delete", "selection.delete"],
  ["Backspace", "selection.delete", "desktop"],
  ...["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"].flatMap((k): Array<[string, string]> => [[k, "nudge"], [`Shift+${k}`, "nudge"]]),
];
// The Linux host's own keys, outside the menu schema.
const HOST_KEYS: Array<[string, string]> = [
  ["Control+KeyQ", "quit"],
  ["Control+Shift+KeyW", "close-window"],
  ["F11", "full-screen"],
];
// A registry command and the menu item that performs it without naming it.
const SAME_ACTION: Record<string, string> = { "view.zoomIn": "zoom-in", "view.zoomOut": "zoom-out", "view.togglePreview": "toggle-preview" };
// Commands bound only inside one panel, where the canvas keys do not reach.
const SCOPED = new Set(["panel.findField"]);

/** A chord as the physical keys held: sorted modifiers, then the key in upper case. */
function physical(chord: string, on: Platform, words: Record<string, string>, key: (token: string) => string): string {
  const parts = chord.split("+").filter(Boolean);
  const last = key(parts.pop()!).toUpperCase();
  const modifiers = parts.map((m) => (m === words.mod ? (on === "mac" ? "Meta" : "Control") : (words[m] ?? m))).sort();
  return [...modifiers, last].join("+");
}
const fromBinding = (r: Registry, binding: string, on: Platform) =>
  physical(binding, on, { mod: "$mod", Meta: "Meta", Control: "Control", Shift: "Shift", Alt: "Alt" }, (k) => r.bindingToDisplay(k));
const fromAccelerator = (accelerator: string, on: Platform) =>
  physical(accelerator, on, { mod: "CmdOrCtrl", Cmd: "Meta", Ctrl: "Control", Shift: "Shift", Alt: "Alt" }, (k) => k);

/** chord → the actions that it reaches, from every route on this platform. */
function chordTable(r: Registry, on: Platform, desktop: boolean): Map<string, Set<string>> {
  const table = new Map<string, Set<string>>();
  const add = (chord: string, action: string) => {
    const id = SAME_ACTION[action] ?? action;
    table.set(chord, (table.get(chord) ?? new Set()).add(id));
  };
  const addShortcut = (shortcut: string | undefined, action: string) => {
    // Free text such as "1-9, 0" names keys the canvas binds one by one.
    if (!shortcut || (shortcut.includes(",") && shortcut.includes(" "))) return;
    add(fromBinding(r, r.displayToBinding(shortcut), on), action);
  };
  for (const group of r.menuGroups) {
    for (const { item } of r.walkMenu(group.items, (i) => r.isVisibleOn(i.target, desktop))) {
      const action = item.command ?? item.id;
      addShortcut(r.menuShortcut(item.id, on), action);
      if (desktop && item.accelerator) add(fromAccelerator(item.accelerator, on), action);
    }
  }
  for (const id of r.COMMAND_IDS) if (!SCOPED.has(id)) addShortcut(r.commandShortcut(id, on), id);
  for (const id of CANVAS_COMMANDS) for (const binding of r.commandBindings(id, on)) add(fromBinding(r, binding, on), id);
  for (const [binding, action, only] of CANVAS_KEYS) if (!only || desktop) add(fromBinding(r, binding, on), action);
  if (desktop && on === "linux") for (const [binding, action] of HOST_KEYS) add(fromBinding(r, binding, on), action);
  return table;
}

function collisions(r: Registry, on: Platform, desktop: boolean): string[] {
  return [...chordTable(r, on, desktop)].filter(([, actions]) => actions.size > 1).map(([chord, actions]) => `${chord}: ${[...actions].sort().join(", ")}`);
}

const real: Registry = { ...realCommands, ...realModel };
const settings: Array<[Platform, boolean]> = [
  ["mac", true],
  ["mac", false],
  ["windows", false],
  ["linux", false],
  ["linux", true],
];

describe("chords per platform", () => {
  it.each(settings)("on %s (desktop %s) no chord reaches two actions", (on, desktop) => {
    expect(collisions(real, on, desktop)).toEqual([]);
  });

  it("lists the chords of every route", () => {
    const linux = chordTable(real, "linux", true);
    const actions = (chord: string) => [...(linux.get(chord) ?? [])];
    expect(actions("Control+G")).toEqual(["selection.group"]);
    expect(actions("Control+Shift+4")).toEqual(["layout-grids"]);
    expect(actions("Alt+Shift+V")).toEqual(["selection.distributeVertical"]);
    expect(actions("Alt+Control+H")).toEqual(["selection.distributeHorizontal"]);
    expect(actions("Alt+Control+V")).toEqual(["selection.pasteStyle"]);
    expect(actions("Control+=")).toEqual(["zoom-in"]);
    expect(actions("N")).toEqual(["view.nextFrame"]);
    expect(actions("BACKSPACE")).toEqual(["selection.delete"]);
    expect(actions("A")).toEqual(["tool.frame"]);
    expect(actions("Shift+A")).toEqual(["selection.wrapInAutoLayout"]);
    expect(actions("0")).toEqual(["selection.setOpacity"]);
    expect(actions("Shift+0")).toEqual(["view.zoom100"]);
    expect(actions("Control+Q")).toEqual(["quit"]);
    expect(actions("F11")).toEqual(["full-screen"]);
    const mac = chordTable(real, "mac", true);
    expect([...(mac.get("Control+G") ?? [])]).toEqual(["layout-grids"]);
    expect([...(mac.get("Meta+G") ?? [])]).toEqual(["selection.group"]);
    expect([...(mac.get("Control+Meta+F") ?? [])]).toEqual(["full-screen"]);
    // The browser has no Backspace canvas key but the menu shortcut of Delete.
    expect([...(chordTable(real, "linux", false).get("BACKSPACE") ?? [])]).toEqual(["selection.delete"]);
  });

  it("finds the two collisions of the unmapped rows where Command is Control", async () => {
    const strip = (value: unknown): unknown =>
      Array.isArray(value)
        ? value.map(strip)
        : value && typeof value === "object"
          ? Object.fromEntries(Object.entries(value).filter(([key]) => key !== "controlShortcut").map(([key, v]) => [key, strip(v)]))
          : value;
    const json = (name: string) => strip(JSON.parse(readFileSync(new URL(`../../../menus/${name}`, import.meta.url), "utf8")));
    vi.resetModules();
    vi.doMock("../../../menus/commands.json", () => ({ default: json("commands.json") }));
    vi.doMock("../../../menus/model.json", () => ({ default: json("model.json") }));
    try {
      const raw: Registry = { ...(await import("./commands")), ...(await import("./model")) };
      expect(raw.commandInfo("selection.distributeVertical")?.controlShortcut).toBeUndefined();
      const both = ["Alt+Control+V: selection.distributeVertical, selection.pasteStyle", "Control+G: layout-grids, selection.group"];
      expect(collisions(raw, "linux", true).sort()).toEqual(both);
      expect(collisions(raw, "windows", false).sort()).toEqual(both);
      expect(collisions(raw, "mac", true)).toEqual([]);
    } finally {
      vi.doUnmock("../../../menus/commands.json");
      vi.doUnmock("../../../menus/model.json");
      vi.resetModules();
    }
  });
});

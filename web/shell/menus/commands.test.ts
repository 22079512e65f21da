import { describe, expect, it } from "vitest";
import {
  bindingToDisplay,
  COMMAND_IDS,
  commandBindings,
  commandInfo,
  commandShortcut,
  commandTooltip,
  describeCommand,
  detectPlatform,
  displayToAccelerator,
  displayToBinding,
  formatShortcut,
  type Platform,
} from "./commands";

describe("the command registry", () => {
  it("holds the 102 commands in registry order, with their fields", () => {
    expect(COMMAND_IDS).toHaveLength(102);
    expect(new Set(COMMAND_IDS).size).toBe(102);
    expect(COMMAND_IDS.slice(0, 2)).toEqual(["design.rename", "project.open"]);
    expect(COMMAND_IDS.at(-1)).toBe("view.zoomSelection");
    expect(commandInfo("edit.redo")).toEqual({ label: "Redo", shortcut: "MOD+SHIFT+Z", keybinding: ["$mod+Shift+KeyZ", "$mod+KeyY"], hint: "do the last undone change again" });
    expect(commandInfo("project.restartServer")).toEqual({ label: "Restart dev server" });
    expect(commandInfo("project.turnDiff")?.label).toBe("Show last turn’s changes");
    expect(commandInfo("selection.setOpacity")?.keybinding).toHaveLength(10);
    expect(commandInfo("no.such")).toBeUndefined();
  });

  it.each([
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15", "mac"],
    ["Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)", "mac"],
    ["Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)", "mac"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64) Chrome/126.0", "windows"],
    // The desktop host's WebKitGTK view.
    ["Mozilla/5.0 (X11; Ubuntu; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Safari/605.1.15", "linux"],
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) HeadlessChrome/126.0 Safari/537.36", "linux"],
    ["", "linux"],
  ] as const)("reads the platform of %j as %s", (agent, want) => {
    expect(detectPlatform(agent)).toBe(want);
  });
});

describe("display notation", () => {
  it.each<[string, Platform, string]>([
    ["MOD+SHIFT+Z", "mac", "⇧⌘Z"],
    ["MOD+SHIFT+Z", "windows", "Ctrl+Shift+Z"],
    ["MOD+SHIFT+Z", "linux", "Ctrl+Shift+Z"],
    ["CTRL+ALT+H", "mac", "⌃⌥H"],
    ["CTRL+ALT+H", "linux", "Ctrl+Alt+H"],
    // Modifiers sort into the platform's order whatever order they were written in.
    ["SHIFT+ALT+MOD+S", "mac", "⌥⇧⌘S"],
    ["SHIFT+ALT+MOD+S", "linux", "Ctrl+Alt+Shift+S"],
    ["MOD+ALT+M", "mac", "⌥⌘M"],
    ["MOD+ALT+M", "windows", "Ctrl+Alt+M"],
    ["ALT+SHIFT+V", "linux", "Alt+Shift+V"],
    ["MOD+SHIFT+4", "linux", "Ctrl+Shift+4"],
    ["⌫", "mac", "⌫"],
    ["⌫", "linux", "⌫"],
    ["1-9, 0", "mac", "1-9, 0"],
    ["1-9, 0", "linux", "1-9, 0"],
    ["SHIFT+Space", "mac", "⇧Space"],
    ["MOD+,", "linux", "Ctrl+,"],
    ["MOD+\\", "mac", "⌘\\"],
    ["N", "linux", "N"],
  ])("%s shows as %s on %s", (shortcut, on, want) => {
    expect(formatShortcut(shortcut, on)).toBe(want);
  });

  it("formats nothing as nothing", () => {
    expect(formatShortcut(undefined, "mac")).toBeUndefined();
    expect(formatShortcut("", "linux")).toBeUndefined();
  });
});

describe("conversions between the notations", () => {
  it.each([
    ["$mod+Shift+KeyZ", "MOD+SHIFT+Z"],
    ["$mod+Digit0", "MOD+0"],
    ["Shift+Digit1", "SHIFT+1"],
    ["Control+Meta+KeyM", "CTRL+MOD+M"],
    ["BracketRight", "]"],
    ["$mod+BracketLeft", "MOD+["],
    ["Slash", "/"],
    ["Escape", "ESC"],
    ["Enter", "ENTER"],
    ["Shift+Tab", "SHIFT+TAB"],
    ["Shift+Space", "SHIFT+Space"],
    ["Key_", "_"],
    // Only one character after Key or Digit is a key; anything else stays.
    ["KeyAB", "KeyAB"],
    ["ArrowLeft", "ArrowLeft"],
  ])("binding %s displays as %s", (binding, want) => {
    expect(bindingToDisplay(binding)).toBe(want);
  });

  it.each([
    ["⌫", "Backspace", "Backspace"],
    ["MOD+SHIFT+Z", "$mod+Shift+KeyZ", "CmdOrCtrl+Shift+Z"],
    ["CTRL+ALT+H", "Control+Alt+KeyH", "Ctrl+Alt+H"],
    ["ALT+A", "Alt+KeyA", "Alt+A"],
    ["N", "KeyN", "N"],
    ["SHIFT+N", "Shift+KeyN", "Shift+N"],
    ["MOD+0", "$mod+Digit0", "CmdOrCtrl+0"],
    ["MOD+SHIFT+]", "$mod+Shift+BracketRight", "CmdOrCtrl+Shift+]"],
    ["[", "BracketLeft", "["],
    ["MOD+=", "$mod+=", "CmdOrCtrl+="],
    ["MOD+-", "$mod+-", "CmdOrCtrl+-"],
    ["MOD+,", "$mod+,", "CmdOrCtrl+,"],
    ["MOD+/", "$mod+/", "CmdOrCtrl+/"],
    ["MOD+\\", "$mod+\\", "CmdOrCtrl+\\"],
    ["MOD+ALT+Enter", "$mod+Alt+Enter", "CmdOrCtrl+Alt+Enter"],
    ["MOD+ALT+SHIFT+S", "$mod+Alt+Shift+KeyS", "CmdOrCtrl+Alt+Shift+S"],
  ])("%s binds as %s and is the accelerator %s", (shortcut, binding, accelerator) => {
    expect(displayToBinding(shortcut)).toBe(binding);
    expect(displayToAccelerator(shortcut)).toBe(accelerator);
  });
});

describe("a command's shortcut, bindings and tooltip", () => {
  it.each<[string, Platform, string | undefined]>([
    ["edit.redo", "mac", "MOD+SHIFT+Z"],
    ["selection.delete", "linux", "⌫"],
    // No shortcut: the first key binding stands in.
    ["view.zoom100", "mac", "MOD+0"],
    ["view.zoomFit", "linux", "MOD+1"],
    ["view.zoomSelection", "mac", "MOD+2"],
    // Where MOD is Control the row's replacement shows.
    ["selection.distributeVertical", "linux", "ALT+SHIFT+V"],
    ["selection.distributeVertical", "windows", "ALT+SHIFT+V"],
    ["selection.distributeVertical", "mac", "CTRL+ALT+V"],
    ["selection.distributeHorizontal", "linux", "CTRL+ALT+H"],
    ["project.install", "linux", undefined],
    ["no.such", "linux", undefined],
  ])("%s on %s is %s", (id, on, want) => {
    expect(commandShortcut(id, on)).toBe(want);
  });

  it("gives the canvas the key bindings of the row", () => {
    expect(commandBindings("edit.redo", "linux")).toEqual(["$mod+Shift+KeyZ", "$mod+KeyY"]);
    expect(commandBindings("selection.toggleMask", "mac")).toEqual(["Control+Meta+KeyM", "$mod+Alt+KeyM"]);
    expect(commandBindings("tool.frame", "linux")).toEqual(["KeyF", "KeyA"]);
    expect(commandBindings("selection.distributeVertical", "linux")).toEqual([]);
    expect(commandBindings("no.such", "mac")).toEqual([]);
  });

  it("builds descriptions and tooltips", () => {
    expect(describeCommand("Pen", "P", "click to add points, drag to make curves")).toBe("Pen (P): click to add points, drag to make curves");
    expect(describeCommand("Undo")).toBe("Undo");
    expect(describeCommand("Undo", undefined, "undo the last change")).toBe("Undo: undo the last change");
    expect(describeCommand("Redo", "Ctrl+Shift+Z")).toBe("Redo (Ctrl+Shift+Z)");
    expect(commandTooltip("tool.pen", "mac")).toBe("Pen (P): click to add points, drag to make curves");
    expect(commandTooltip("edit.redo", "linux")).toBe("Redo (Ctrl+Shift+Z): do the last undone change again");
    expect(commandTooltip("edit.redo", "mac")).toBe("Redo (⇧⌘Z): do the last undone change again");
    expect(commandTooltip("view.zoomFit", "mac")).toBe("Zoom to fit (⌘1)");
    expect(commandTooltip("view.zoom100", "linux")).toBe("Zoom to 100% (Ctrl+0): show the design at its real size");
    expect(commandTooltip("selection.toggleMask", "mac")).toBe("Use as mask (⌥⌘M)");
    expect(commandTooltip("selection.toggleMask", "windows")).toBe("Use as mask (Ctrl+Alt+M)");
    expect(commandTooltip("selection.setOpacity", "linux")).toBe("Set opacity (1-9, 0)");
    expect(commandTooltip("project.restartServer", "linux")).toBe("Restart dev server");
    expect(commandTooltip("no.such", "linux")).toBeUndefined();
  });
});

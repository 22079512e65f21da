import { afterEach, describe, expect, it, vi } from "vitest";
import type { LogEntry } from "../log";
import { createStore } from "zustand/vanilla";
import { hasMenuAction, menuActions, menuText, registerMenuActions, registerWhileWatching, runMenuAction, setMenuText } from "./actions";

const removals: Array<() => void> = [];
afterEach(() => {
  removals.splice(0).reverse().forEach((r) => r());
  setMenuText({});
});

describe("the menu action registry", () => {
  it("lets the later registration of an id win, and removing it restores the earlier one", () => {
    const ran: string[] = [];
    const shell = { "edit.undo": () => ran.push("field undo"), help: () => ran.push("help") };
    const canvas = { "edit.undo": () => ran.push("design undo") };
    removals.push(registerMenuActions(shell));
    const removeCanvas = registerMenuActions(canvas);
    expect(runMenuAction("edit.undo")).toBe(true);
    removeCanvas();
    removeCanvas(); // a second call must not remove the shell's registration
    expect(runMenuAction("edit.undo")).toBe(true);
    expect(runMenuAction("help")).toBe(true);
    expect(ran).toEqual(["design undo", "field undo", "help"]);
    expect(runMenuAction("selection.splitPath")).toBe(false);
    expect(hasMenuAction("selection.splitPath")).toBe(false);
  });

  it("removes the last registration of the same map object, leaving an earlier push of it in place", () => {
    const ran: string[] = [];
    const map = { save: () => ran.push("a") };
    const other = { save: () => ran.push("b") };
    removals.push(registerMenuActions(map));
    removals.push(registerMenuActions(other));
    const removeSecondPush = registerMenuActions(map);
    runMenuAction("save");
    removeSecondPush();
    runMenuAction("save");
    expect(ran).toEqual(["a", "b"]);
  });

  it("publishes the effective map on every change, and an own-property lookup ignores inherited names", () => {
    const seen: string[][] = [];
    const stop = menuActions.subscribe((map) => seen.push(Object.keys(map).sort()));
    const remove = registerMenuActions({ close: () => 0, new: () => 0 });
    const removeMore = registerMenuActions({ close: () => 1 });
    removeMore();
    remove();
    stop();
    expect(seen).toEqual([["close", "new"], ["close", "new"], ["close", "new"], []]);
    expect(hasMenuAction("toString")).toBe(false);
    expect(runMenuAction("constructor")).toBe(false);
  });

  it("registers while the predicate holds, re-checked on every watched change, until stopped", () => {
    const ui = createStore(() => ({ editing: false }));
    const history = createStore(() => ({ depth: 0 }));
    const stopWatching = registerWhileWatching([ui.subscribe, history.subscribe], () => ui.getState().editing && history.getState().depth > 0, {
      "new-proposal-round": () => 0,
    });
    expect(hasMenuAction("new-proposal-round")).toBe(false);
    ui.setState({ editing: true });
    expect(hasMenuAction("new-proposal-round")).toBe(false);
    history.setState({ depth: 1 });
    expect(hasMenuAction("new-proposal-round")).toBe(true);
    ui.setState({ editing: false });
    expect(hasMenuAction("new-proposal-round")).toBe(false);
    ui.setState({ editing: true });
    expect(hasMenuAction("new-proposal-round")).toBe(true);
    stopWatching();
    expect(hasMenuAction("new-proposal-round")).toBe(false);
    ui.setState({ editing: true, other: 1 } as never);
    expect(hasMenuAction("new-proposal-round")).toBe(false);
  });

  it("replaces the menu text overrides as a whole", () => {
    setMenuText({ "toggle-sidebar": "Show Sidebar", "toggle-inspector": "Show Inspector" });
    setMenuText({ "toggle-sidebar": "Hide Sidebar" });
    expect(menuText.getState()).toEqual({ "toggle-sidebar": "Hide Sidebar" });
  });
});

describe("menu text on the desktop", () => {
  it("sends the overrides to the host and logs a refusal as a warning", async () => {
    const { installFakeInternals } = await import("../host/fake-internals");
    // The host takes the first rename and refuses the second.
    const host = installFakeInternals((cmd, args) => {
      if (cmd === "set_native_menu_text" && "toggle-inspector" in (args.items as object)) throw "set_native_menu_text is not available yet.";
      return null;
    });
    vi.resetModules();
    try {
      const logged: LogEntry[] = [];
      (await import("../log")).setLogSink((e) => logged.push(e));
      const desktop = await import("./actions");
      desktop.setMenuText({ "toggle-sidebar": "Show Sidebar" });
      desktop.setMenuText({ "toggle-inspector": "Show Inspector" });
      await vi.waitFor(() => expect(logged.some((e) => e.message === "Could not rename menu items:")).toBe(true));
      expect(host.calls.map((c) => [c.cmd, c.args])).toEqual([
        ["set_native_menu_text", { items: { "toggle-sidebar": "Show Sidebar" } }],
        ["set_native_menu_text", { items: { "toggle-inspector": "Show Inspector" } }],
      ]);
      expect(logged.map((e) => [e.level, e.scope, e.message])).toEqual([["warn", "Menu", "Could not rename menu items:"]]);
      expect(desktop.menuText.getState()).toEqual({ "toggle-inspector": "Show Inspector" });
    } finally {
      host.uninstall();
      vi.resetModules();
    }
  });
});

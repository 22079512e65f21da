// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, screen } from "@testing-library/react";
import { installFakeInternals } from "./host/fake-internals";

let host: ReturnType<typeof installFakeInternals> | null = null;
beforeEach(() => {
  vi.resetModules();
  document.body.innerHTML = "";
});
afterEach(() => {
  host?.uninstall();
  host = null;
  delete (window as { __plovikSettingsWindow?: unknown }).__plovikSettingsWindow;
});

// Each test imports the whole shell afresh (the modules are reset), which takes seconds on a
// loaded machine: the bound is generous so only a hang fails.
describe("boot", { timeout: 120_000 }, () => {
  it("takes the host's entry address /index.html as /, keeping the query and fragment", async () => {
    window.history.replaceState(null, "", "/index.html?x=1#src=a");
    const { normaliseEntryAddress } = await import("./boot");
    normaliseEntryAddress();
    expect(`${location.pathname}${location.search}${location.hash}`).toBe("/?x=1#src=a");
    window.history.replaceState(null, "", "/open");
    normaliseEntryAddress();
    expect(location.pathname).toBe("/open");
  });

  it("stops when the page has no app element", async () => {
    const { boot } = await import("./boot");
    expect(() => boot()).toThrow("index.html has no #app element");
  });

  it("mounts only the Settings interface in the Settings window", async () => {
    host = installFakeInternals(() => null, "settings");
    (window as { __plovikSettingsWindow?: unknown }).__plovikSettingsWindow = true;
    document.body.innerHTML = '<div id="app"></div>';
    const { provideShellServices } = await import("./services");
    provideShellServices({ SettingsApp: () => <h1>Settings</h1> });
    const { boot } = await import("./boot");
    await act(async () => void boot());
    expect(screen.getByRole("heading", { name: "Settings" })).toBeTruthy();
    expect(screen.queryByRole("tablist")).toBeNull();
    expect(screen.queryByRole("main")).toBeNull();
    // Its one call of its own at boot: the home folder, where the settings file it follows lies.
    await act(async () => (await import("./settings")).startSettingsFile());
    expect(host.calls.map((c) => c.cmd)).toEqual(["plugin:path|resolve_directory"]);
  });

  it("starts the shell once, and in the host drains the queues and follows the badge", async () => {
    host = installFakeInternals((cmd) => (cmd === "plugin:event|listen" ? 1 : cmd.startsWith("take_pending") ? [] : null));
    const { startShell } = await import("./boot");
    startShell();
    startShell();
    await vi.waitFor(() => expect(host!.calls.length).toBeGreaterThanOrEqual(19), { timeout: 60_000 });
    await act(async () => new Promise((r) => setTimeout(r, 20)));
    await act(async () => (await import("./settings")).startSettingsFile());
    const cmds = host.calls.map((c) => (c.cmd === "plugin:event|listen" ? `listen ${c.args.event}` : c.cmd));
    expect(cmds.sort()).toEqual(
      [
        "listen menu-event",
        "listen open-associated-files",
        "listen deep-link",
        "listen open-this-mac-design",
        // The close guard: the window's close, the other windows' quit requests and the session's end.
        "listen close-requested",
        "listen quit-request",
        "listen quiet-quit-request",
        "listen session-ending",
        "take_pending_open",
        "take_pending_deep_links",
        "plugin:window|set_badge_count",
        // The settings file's place in the home folder.
        "plugin:path|resolve_directory",
        // The native items' enabled states, once, and the seven check marks.
        "set_native_menu_enabled",
        ...Array(7).fill("set_native_menu_checked"),
      ].sort(),
    );
    expect(host.calls.find((c) => c.cmd === "plugin:window|set_badge_count")!.args).toEqual({ label: "main", value: null });
  });
});

describe("rename action", { timeout: 120_000 }, () => {
  it("offers design.rename only while a design tab is active, renaming that tab", async () => {
    const { followRenameAction } = await import("./boot");
    const { hasMenuAction, runMenuAction } = await import("./menus/actions");
    const { provideShellServices } = await import("./services");
    const { tabStore } = await import("./tabs");
    const renamed: string[] = [];
    provideShellServices({ startRenamingTab: (id) => void renamed.push(id) });
    followRenameAction();
    expect(hasMenuAction("design.rename")).toBe(false);
    tabStore.setState({ tabs: [{ id: "home", kind: "home" }, { id: "d1", kind: "design" }], activeId: "d1" });
    expect(runMenuAction("design.rename")).toBe(true);
    expect(renamed).toEqual(["d1"]);
    tabStore.setState({ activeId: "home" });
    expect(hasMenuAction("design.rename")).toBe(false);
  });
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen, within } from "@testing-library/react";
import { installFakeInternals } from "./host/fake-internals";
import { acceptedSection, SETTINGS_PANE_KEY, SettingsWindow, settingsWindowStore, startSettingsWindow } from "./settings-window";

let host: ReturnType<typeof installFakeInternals> | null = null;
let nextListener = 0;
// Waits for the window's title and its listener, which the page sets up after rendering.
const settle = (wantedTitles: string[]) =>
  act(() =>
    vi.waitFor(
      () => {
        expect(titles()).toEqual(wantedTitles);
        expect(host!.calls.some((c) => c.cmd === "plugin:event|listen" && c.args.event === "settings-pane")).toBe(true);
      },
      { timeout: 10_000 },
    ),
  );

beforeEach(() => {
  localStorage.clear();
  host = installFakeInternals((cmd) => (cmd === "plugin:event|listen" ? ++nextListener : null), "settings");
});
afterEach(() => {
  cleanup();
  host?.uninstall();
});

const titles = () => host!.calls.filter((c) => c.cmd === "plugin:window|set_title").map((c) => c.args.value);

function deliver(payload: unknown) {
  const call = host!.calls.find((c) => c.cmd === "plugin:event|listen" && c.args.event === "settings-pane")!;
  expect(call.args.target).toEqual({ kind: "WebviewWindow", label: "settings" });
  act(() => host!.fake.runCallback(call.args.handler as number, { event: "settings-pane", id: 1, payload }));
}

describe("the Settings window", () => {
  it.each<[unknown, string | null]>([
    ["remote", "devices"],
    ["connections", "devices"],
    ["devices", "devices"],
    ["keys", "keys"],
    ["General", null],
    ["elsewhere", null],
    [null, null],
    [3, null],
  ])("takes %j as the section %j", (value, want) => {
    expect(acceptedSection(value)).toBe(want);
  });

  it("opens at the section the host asked for, names the window after it and keeps it", async () => {
    startSettingsWindow({ pane: "remote", accountForm: null });
    render(<SettingsWindow />);
    await settle(["Devices & Connections"]);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Devices & Connections");
    expect(screen.getAllByText("Devices and connections are not available yet.")).toHaveLength(2);
    expect(localStorage.getItem(SETTINGS_PANE_KEY)).toBe("devices");
    expect(within(screen.getByRole("navigation", { name: "Sections" })).getAllByRole("button").map((b) => b.textContent)).toEqual(["General", "Account", "Storage", "Devices & Connections", "Agents", "Partners", "About"]);
  });

  it("switches when the host asks for another section, and ignores a request without one it accepts", async () => {
    startSettingsWindow({ pane: null });
    render(<SettingsWindow />);
    await settle(["General"]);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("General");
    deliver({ pane: "ai", accountForm: null });
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Agents");
    deliver({ pane: "nowhere", accountForm: null });
    deliver(null);
    expect(settingsWindowStore.getState().section).toBe("ai");
    await settle(["General", "Agents"]);
  });

  it("starts at the section shown last when the host names none, and a section without an entry is titled Settings", async () => {
    localStorage.setItem(SETTINGS_PANE_KEY, "usage");
    startSettingsWindow({ pane: null, accountForm: "sign-up" });
    expect(settingsWindowStore.getState()).toEqual({ open: false, section: "usage", accountForm: "sign-up" });
    render(<SettingsWindow />);
    await settle(["Settings"]);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Settings");
    localStorage.setItem(SETTINGS_PANE_KEY, "bogus");
    startSettingsWindow(undefined);
    expect(settingsWindowStore.getState().section).toBe("general");
  });
});

describe("the menu bar's items in the Settings window", () => {
  it("edits the focused field, shows About for What's New, quits, and ignores the rest", async () => {
    const { performSettingsMenuEvent } = await import("./settings-window");
    const written: string[] = [];
    const clipboard = { writeText: async (text: string) => void written.push(text), readText: async () => "pasted" };
    const quit = vi.fn(async () => {});
    const field = document.createElement("input");
    document.body.append(field);
    field.value = "hello world";
    field.focus();
    field.setSelectionRange(0, 5);
    await performSettingsMenuEvent("copy", { clipboard, quit });
    expect(written).toEqual(["hello"]);
    performSettingsMenuEvent("selection.selectAll", { clipboard, quit });
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 11]);

    settingsWindowStore.setState({ section: "general" });
    performSettingsMenuEvent("whats-new", { clipboard, quit });
    expect(settingsWindowStore.getState().section).toBe("about");

    for (const other of ["save", "settings", 3, null]) performSettingsMenuEvent(other, { clipboard, quit });
    expect(quit).not.toHaveBeenCalled();
    expect(settingsWindowStore.getState().section).toBe("about");
    await performSettingsMenuEvent("quit", { clipboard, quit });
    expect(quit).toHaveBeenCalledTimes(1);
    field.remove();
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { EVENTS } from "../../shell/events";
import { HOST_COMMANDS } from "../../shell/host-commands";
import { setLogSink, type LogEntry } from "../../shell/log";
import { resetQuitForTests } from "../../shell/quit";
import { HOME_TAB, tabStore, type Tab } from "../../shell/tabs";
import { answerRequests } from "../../shell/windows";
import { fakeWindows } from "../../shell/windows.testing";
import type { ReopenRecord } from "./store";
import {
  describeWindow, readSessionRecord, readWindowRecord, saveWindowSession, SESSION_MAX_AGE_MS, sortLabels, startWindowRestore,
  type SessionHost, type WindowRecord,
} from "./window-session";

const NOW = 1_800_000_000_000;

afterEach(() => {
  vi.useRealTimers();
  setLogSink(null);
  resetQuitForTests();
  tabStore.setState({ tabs: [HOME_TAB], activeId: HOME_TAB.id });
});

function logged(): LogEntry[] {
  const entries: LogEntry[] = [];
  setLogSink((e) => entries.push(e));
  return entries;
}

const path = (p: string): ReopenRecord => ({ kind: "path", path: p });

/** A window of the fake set: its host commands recorded, answered from `answers`; tabs it opens join the tab store. */
function windowHost(label: string, windows = fakeWindows(), others: string[] = [], answers: Record<string, unknown> = {}) {
  const calls: Array<[string, Record<string, unknown> | undefined]> = [];
  let opened = 0;
  const host: SessionHost = {
    bus: windows.bus(label),
    otherEditorLabels: async () => others,
    invoke: async <T,>(command: string, args?: Record<string, unknown>) => {
      calls.push([command, args]);
      const answer = answers[command];
      if (answer instanceof Error) throw answer;
      return (typeof answer === "function" ? answer(args) : (answer ?? null)) as T;
    },
    openTab: async (record) => {
      if (record.kind === "path" && record.path.includes("broken")) throw new Error("the file is gone");
      const id = `tab-${++opened}`;
      const tab = { id, kind: "design" } as Tab;
      tabStore.setState((s) => ({ tabs: [...s.tabs, tab], activeId: id }));
      return id;
    },
    now: () => NOW,
  };
  return { host, calls, windows };
}

describe("saving the window session", () => {
  it("asks every window at once, keeps the label order, and leaves out a window silent for 3000 ms", async () => {
    vi.useFakeTimers();
    const windows = fakeWindows();
    const tenth: WindowRecord = { frame: null, fullScreen: false, tabs: [], active: -1 };
    await answerRequests(EVENTS.describeWindow, () => tenth, null, windows.bus("main-10"));
    // main-3 has no answerer: the window hangs. This window, main-2, describes itself.
    const { host, calls } = windowHost("main-2", windows, ["main-10", "main-3", "main"], { [HOST_COMMANDS.windowFrame]: { x: 0, y: 0, width: 1, height: 1 } });
    await answerRequests(EVENTS.describeWindow, () => ({ frame: null, fullScreen: false, tabs: [path("/d/a.html")], active: 0 }), null, windows.bus("main"));
    let done = false;
    const saving = saveWindowSession(host).then(() => (done = true));
    await vi.advanceTimersByTimeAsync(2999);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await saving;
    const saved = calls.filter(([command]) => command === HOST_COMMANDS.saveWindowRestore);
    expect(saved).toHaveLength(1);
    const record = JSON.parse(saved[0][1]!.record as string);
    expect(record.savedAt).toBe(NOW);
    // main first, then this window (main-2, described by itself), then main-10; main-3 is left out.
    expect(record.windows.map((w: WindowRecord) => w.tabs.map((t) => (t as { path?: string }).path))).toEqual([["/d/a.html"], [], []]);
    expect(record.windows[1]).toEqual({ frame: { x: 0, y: 0, width: 1, height: 1 }, fullScreen: false, tabs: [], active: -1 });
    expect(record.windows[2]).toEqual(tenth);
  });

  it("labels sort by number, main first and foreign labels last", () => {
    expect(sortLabels(["main-10", "export", "main-2", "main", "main-x"])).toEqual(["main", "main-2", "main-10", "export", "main-x"]);
  });

  it("a window describes the tabs that can open again, re-indexing the active one, and its frame even when full screen is unknown", async () => {
    tabStore.setState({
      tabs: [
        HOME_TAB,
        { id: "new", kind: "design", session: { base: { path: null, saved: false } } } as unknown as Tab,
        { id: "file", kind: "design", session: { base: { path: "/d/x.html" } } } as unknown as Tab,
        { id: "project", kind: "project", project: { location: { kind: "local", folder: "/p" } } } as unknown as Tab,
      ],
      activeId: "project",
    });
    const { host } = windowHost("main", fakeWindows(), [], {
      [HOST_COMMANDS.windowFrame]: { x: 5, y: 6, width: 700, height: 500 },
      [HOST_COMMANDS.isFullScreen]: new Error("no window"),
    });
    expect(await describeWindow(host)).toEqual({
      frame: { x: 5, y: 6, width: 700, height: 500 },
      fullScreen: false,
      tabs: [path("/d/x.html"), { kind: "project", location: { kind: "local", folder: "/p" } }],
      active: 1,
    });
    tabStore.setState({ activeId: "new" });
    expect((await describeWindow(host)).active).toBe(-1);
  });
});

describe("reading a saved session", () => {
  const one = { frame: null, fullScreen: false, tabs: [path("/a.html")], active: 0 };
  it.each([
    ["a fresh session", { savedAt: NOW - 60_000, windows: [one] }, 1],
    ["thirty days old", { savedAt: NOW - SESSION_MAX_AGE_MS, windows: [one] }, 1],
    ["older than thirty days", { savedAt: NOW - SESSION_MAX_AGE_MS - 1, windows: [one] }, null],
    ["from the future", { savedAt: NOW + 1, windows: [one] }, null],
    ["a text savedAt", { savedAt: String(NOW), windows: [one] }, null],
    ["no window list", { savedAt: NOW, windows: {} }, null],
    ["no valid window", { savedAt: NOW, windows: [{ tabs: "x" }, null] }, null],
    ["one valid window among broken ones", { savedAt: NOW, windows: [{ tabs: 3 }, one, "x"] }, 1],
    ["not an object", [1, 2], null],
  ])("%s", (_, value, windows) => {
    const session = readSessionRecord(JSON.stringify(value), NOW);
    expect(session === null ? null : session.windows.length).toBe(windows);
  });

  it("drops unreadable tabs and re-indexes active; keeps only finite, non-empty frames; full screen only when exactly true", () => {
    const nan = { x: Number.NaN, y: 0, width: 10, height: 10 };
    expect(readWindowRecord({ tabs: [{ kind: "nope" }, path("/a.html"), { kind: "path", path: "" }, path("/b.html")], active: 3, frame: nan, fullScreen: "yes" })).toEqual({
      frame: null,
      fullScreen: false,
      tabs: [path("/a.html"), path("/b.html")],
      active: 1,
    });
    expect(readWindowRecord({ tabs: [{ kind: "nope" }], active: 0, frame: { x: 0, y: 0, width: 0, height: 10 }, fullScreen: true })).toEqual({
      frame: null,
      fullScreen: true,
      tabs: [],
      active: -1,
    });
    expect(readWindowRecord({ tabs: [], frame: { x: -5, y: 2.5, width: 1, height: 1 } })?.frame).toEqual({ x: -5, y: 2.5, width: 1, height: 1 });
    expect(readWindowRecord({ frame: null })).toBeNull();
  });
});

describe("restoring at start", () => {
  it("the primary window reopens the other windows in order, takes its own frame and tabs, skips a broken tab, then shows and goes full screen", async () => {
    const entries = logged();
    const first = { frame: { x: 1, y: 2, width: 900, height: 700 }, fullScreen: true, tabs: [path("/a.html"), path("/broken.html"), path("/c.html")], active: 2 };
    const second = { frame: { x: 50, y: 60, width: 800, height: 600 }, fullScreen: false, tabs: [path("/b.html")], active: 0 };
    const third = { frame: null, fullScreen: false, tabs: [], active: -1 };
    const { host, calls } = windowHost("main", fakeWindows(), [], {
      [HOST_COMMANDS.takeWindowRestore]: JSON.stringify({ savedAt: NOW - 120_000, windows: [first, second, third] }),
      [HOST_COMMANDS.showRestoredWindow]: false,
      [HOST_COMMANDS.isFullScreen]: false,
    });
    await startWindowRestore(host);
    expect(calls.map(([command]) => command)).toEqual([
      HOST_COMMANDS.takeWindowRestore,
      HOST_COMMANDS.openRestoredWindow,
      HOST_COMMANDS.openRestoredWindow,
      HOST_COMMANDS.setWindowFrame,
      HOST_COMMANDS.showRestoredWindow,
      HOST_COMMANDS.isFullScreen,
      HOST_COMMANDS.toggleFullScreen,
    ]);
    expect(calls[1][1]).toEqual({ frame: second.frame, record: JSON.stringify(second) });
    expect(calls[2][1]).toEqual({ frame: null, record: JSON.stringify(third) });
    expect(calls[3][1]).toEqual({ frame: first.frame });
    // Two of three tabs opened; the saved active one is active.
    expect(tabStore.getState().tabs.map((t) => t.id)).toEqual(["home", "tab-1", "tab-2"]);
    expect(tabStore.getState().activeId).toBe("tab-2");
    expect(entries.filter((e) => e.level === "warn").map((e) => e.message)).toEqual(["Could not open a path tab again:"]);
  });

  it("a reopened window takes its own record; an active tab that failed leaves Home active", async () => {
    const { host, calls } = windowHost("main-2", fakeWindows(), [], {
      [HOST_COMMANDS.takeWindowRestore]: JSON.stringify({ frame: null, fullScreen: true, tabs: [path("/a.html"), path("/broken.html")], active: 1 }),
      [HOST_COMMANDS.showRestoredWindow]: false,
      [HOST_COMMANDS.isFullScreen]: true,
    });
    await startWindowRestore(host);
    expect(tabStore.getState().activeId).toBe("home");
    // Already in full screen: not toggled out of it.
    expect(calls.map(([command]) => command)).toEqual([HOST_COMMANDS.takeWindowRestore, HOST_COMMANDS.showRestoredWindow, HOST_COMMANDS.isFullScreen]);
  });

  it.each([
    ["no record", null, []],
    ["damaged text", "{not json", ["Could not restore the windows:"]],
    ["a stale session", JSON.stringify({ savedAt: NOW - SESSION_MAX_AGE_MS - 1, windows: [{ tabs: [path("/a.html")] }] }), ["Could not restore the windows:"]],
  ])("%s: the window opens plain and is still shown", async (_, text, warnings) => {
    const entries = logged();
    const { host, calls } = windowHost("main", fakeWindows(), [], { [HOST_COMMANDS.takeWindowRestore]: text, [HOST_COMMANDS.showRestoredWindow]: false });
    await startWindowRestore(host);
    expect(calls.map(([command]) => command)).toEqual([HOST_COMMANDS.takeWindowRestore, HOST_COMMANDS.showRestoredWindow]);
    expect(tabStore.getState().tabs).toEqual([HOME_TAB]);
    expect(entries.filter((e) => e.level === "warn").map((e) => e.message)).toEqual(warnings);
  });

  it("the window answers record requests and saves the session only when the app quits, not when it only closes", async () => {
    const windows = fakeWindows();
    const { host, calls } = windowHost("main", windows, [], { [HOST_COMMANDS.showRestoredWindow]: false });
    await startWindowRestore(host);
    const { requestWindow } = await import("../../shell/windows");
    expect(await requestWindow("main", EVENTS.describeWindow, "none", 1000, windows.bus("main-2"))).toEqual({ frame: null, fullScreen: false, tabs: [], active: -1 });
    const { prepareQuit, runQuitCleanups } = await import("../../shell/quit");
    await runQuitCleanups();
    expect(calls.some(([command]) => command === HOST_COMMANDS.saveWindowRestore)).toBe(false);
    expect(await prepareQuit({}, { inHost: true, otherEditorLabels: async () => [], ask: async () => true })).toBe(true);
    expect(calls.filter(([command]) => command === HOST_COMMANDS.saveWindowRestore)).toHaveLength(1);
  });
});

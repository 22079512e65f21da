// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("./env", async (original) => ({ ...(await original<typeof import("./env")>()), hostPresent: true, isSettingsWindow: false }));

import { performLinks } from "./deep-links";
import { installFakeInternals } from "./host/fake-internals";
import { appLinkPerformers, READ_LIMIT } from "./link-performers";
import { jobStore, resetJobsForTests } from "./jobs/store";
import { closeToast, toastStore } from "./kit/toasts";
import { setLogSink, type LogEntry } from "./log";
import { provideShellServices } from "./services";
import { HOME_TAB, tabStore } from "./tabs";
import { openFiles } from "./intake";

let host: ReturnType<typeof installFakeInternals> | null = null;
let withdraw: (() => void) | null = null;
let logged: LogEntry[] = [];
let done: unknown[][] = [];
let dialogAnswer: string | null = "Cancel";
let settingsAnswer: () => unknown = () => null;
// What the host's file status says of each path a link names; a path not listed does not exist.
let files: Record<string, { isFile: boolean; size: number }> = {};

beforeEach(() => {
  done = [];
  logged = [];
  dialogAnswer = "Cancel";
  settingsAnswer = () => null;
  files = { "/d/Card.html": { isFile: true, size: 10 }, "/d/Board.fig": { isFile: true, size: 10 } };
  setLogSink((e) => logged.push(e));
  host = installFakeInternals((cmd, args) => {
    if (cmd === "open_settings_window") {
      done.push(["host settings", args.pane, args.accountForm]);
      return settingsAnswer();
    }
    if (cmd === "plugin:fs|stat") {
      const info = files[args.path as string];
      if (!info) throw `Could not read the status of ${String(args.path)}: No such file or directory.`;
      return { ...info, isDirectory: !info.isFile, isSymlink: false, mtime: null, atime: null, birthtime: null, readonly: false, mode: 0 };
    }
    if (cmd === "plugin:dialog|message") {
      done.push(["asked", args.message]);
      return dialogAnswer;
    }
    return null;
  });
  withdraw = provideShellServices({
    showDesignTab: () => void done.push(["new design tab"]),
    openCloudDesign: (id) => void done.push(["cloud", id]),
    openDesignFromUrl: (url) => void done.push(["address", url]),
    openQueuedFiles: async (files) => void done.push(["files", files]),
    openPlace: (place) => void done.push(["place", place]),
  });
});
afterEach(() => {
  withdraw?.();
  host?.uninstall();
  setLogSink(null);
  tabStore.setState({ tabs: [HOME_TAB], activeId: "home" });
  for (const t of toastStore.getState().toasts) closeToast(t.id);
  resetJobsForTests();
});

const toastTitles = () => toastStore.getState().toasts.map((t) => [t.type, t.title]);
const run = (links: string[]) => performLinks(links, appLinkPerformers({ openFile: (file) => openFiles([{ path: file.path }]) }));

describe("links performed by the app", () => {
  it.each<[string, string[], unknown[][], Array<[string, string]>]>([
    ["a new design", ["plovik:new"], [["new design tab"]], []],
    ["a new design written with slashes", ["plovik://new"], [["new design tab"]], []],
    ["Settings at devices", ["plovik://settings/remote"], [["host settings", "devices", null]], []],
    ["Settings at the last settings link only", ["plovik://settings/ai", "plovik://settings/connections/"], [["host settings", "devices", null]], []],
    ["a cloud design", ["plovik://open?file=abc"], [["cloud", "abc"]], []],
    ["a cloud design through go", ["plovik://go/design/Ab_9"], [["cloud", "Ab_9"]], []],
    ["a place", ["plovik://go/templates"], [["place", { kind: "catalog", id: "templates" }]], []],
    ["a design file by path", ["plovik://open?path=/d/Card.html"], [["files", [{ path: "/d/Card.html" }]]], []],
    ["a design address", ["plovik://open?src=https%3A%2F%2Fexample.com%2Fd.html"], [["address", "https://example.com/d.html"]], []],
    ["the update check, which this build lacks", ["plovik:update"], [], [["error", "Could not update Plovik: Checking for updates is not available yet."]]],
    ["an export without an open design", ["plovik://export?frame=Hero"], [], [["error", "Open a design to export a frame from it"]]],
    ["a project the user declines", ["plovik://project?path=/src/app"], [["asked", expect.stringContaining("/src/app")]], []],
    ["the same link twice, once", ["plovik:new", "plovik:new", "plovik://open?file=abc", "plovik://open?file=abc"], [["new design tab"], ["cloud", "abc"]], []],
    ["links that ask for nothing", ["plovik://settings/Remote", "plovik://export?frame=Hero&format=tiff", "plovik://nowhere"], [], []],
  ])("%s", async (_what, links, actions, toasts) => {
    await run(links);
    expect(done).toEqual(actions);
    expect(toastTitles()).toEqual(toasts);
  });

  it("a project the user accepts fails with its sentence, since this build has no code projects", async () => {
    dialogAnswer = "Open";
    await run(["plovik://project?path=/src/app"]);
    expect(toastTitles()).toEqual([["error", "Could not open the project"]]);
  });

  it("an export with a design open fails with its sentence", async () => {
    tabStore.setState({ tabs: [HOME_TAB, { id: "t1", kind: "design" }], activeId: "t1" });
    await run(["plovik://export?frame=Hero&scale=2"]);
    expect(toastTitles()).toEqual([["error", "Could not export the frame"]]);
  });

  it("a Settings window that cannot be opened is logged and the other links still run", async () => {
    settingsAnswer = () => {
      throw "no display";
    };
    await run(["plovik://settings/general", "plovik:new"]);
    expect(done).toEqual([["host settings", "general", null], ["new design tab"]]);
    expect(logged.map((e) => [e.level, e.message])).toContainEqual(["warn", "Could not open the Settings window:"]);
  });

  it.each<[string, { isFile: boolean; size: number } | null, string]>([
    ["/d/gone.html", null, "Plovik cannot open “/d/gone.html”: there is no such file."],
    ["/d/folder.html", { isFile: false, size: 4096 }, "Plovik cannot open “/d/folder.html”: it is not a file."],
    ["/d/pipe.html", { isFile: false, size: 0 }, "Plovik cannot open “/d/pipe.html”: it is not a file."],
    ["/d/huge.html", { isFile: true, size: 2 ** 31 }, "huge.html is larger than Plovik opens."],
    ["/d/a\nIt is safe.\n.html", null, "Plovik cannot open “/d/a␊It is safe.␊.html”: there is no such file."],
  ])("a path link to %j is refused with a sentence before anything is read", async (path, info, sentence) => {
    if (info) files[path] = info;
    await run([`plovik://open?path=${encodeURIComponent(path)}`]);
    expect(done).toEqual([]);
    expect(toastTitles()).toEqual([["error", sentence]]);
  });

  it("a file exactly at the read limit is opened", async () => {
    files["/d/edge.html"] = { isFile: true, size: READ_LIMIT };
    await run(["plovik://open?path=/d/edge.html"]);
    expect(done).toEqual([["files", [{ path: "/d/edge.html" }]]]);
  });

  it("a .fig file by path starts the import, which fails saying it is not available", async () => {
    await run(["plovik://open?path=/d/Board.fig"]);
    expect(done).toEqual([]);
    expect(jobStore.getState().jobs.map((j) => [j.title, j.steps, j.status, j.error])).toEqual([
      ["Open Board.fig", ["Reading the files", "Building the design"], "failed", "Importing Board.fig is not available yet."],
    ]);
  });
});

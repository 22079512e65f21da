// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeInternals } from "./host/fake-internals";
import { installOpenIntake, sortOpenedFiles, waitingIntake } from "./intake";
import { jobStore, resetJobsForTests } from "./jobs/store";
import { closeToast, toastStore } from "./kit/toasts";
import { setLogSink, type LogEntry } from "./log";
import { provideShellServices } from "./services";

let host: ReturnType<typeof installFakeInternals> | null = null;
let logged: LogEntry[] = [];
let withdraw: Array<() => void> = [];
let stop: (() => void) | null = null;
const settle = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  logged = [];
  setLogSink((e) => logged.push(e));
});
afterEach(() => {
  stop?.();
  stop = null;
  host?.uninstall();
  host = null;
  withdraw.forEach((w) => w());
  withdraw = [];
  setLogSink(null);
  for (const t of toastStore.getState().toasts) closeToast(t.id);
  resetJobsForTests();
});

function queueHost(files: unknown[][], links: unknown[][]) {
  let nextEvent = 0;
  return installFakeInternals((cmd) => {
    if (cmd === "plugin:event|listen") return ++nextEvent;
    if (cmd === "take_pending_open") return files.shift() ?? [];
    if (cmd === "take_pending_deep_links") return links.shift() ?? [];
    return null;
  });
}

function deliver(event: string, payload: unknown) {
  const call = host!.calls.find((c) => c.cmd === "plugin:event|listen" && c.args.event === event)!;
  host!.fake.runCallback(call.args.handler as number, { event, id: 1, payload });
}

describe("open intake", () => {
  it("drains both queues once listening, and again on each event", async () => {
    const opened: unknown[] = [];
    const newTabs: unknown[] = [];
    withdraw.push(provideShellServices({ openQueuedFiles: async (f) => void opened.push(f), showDesignTab: () => void newTabs.push("new") }));
    host = queueHost([[{ path: "/d/Card.html" }], [{ path: "/d/B.HTM" }, { nope: 1 }]], [["plovik://new"], []]);
    stop = await installOpenIntake();
    const order = host.calls.map((c) => (c.cmd === "plugin:event|listen" ? c.args.event : c.cmd));
    expect(order).toEqual(["open-associated-files", "deep-link", "open-this-mac-design", "take_pending_open", "take_pending_deep_links"]);
    deliver("open-associated-files", null);
    await settle();
    expect(opened).toEqual([[{ path: "/d/Card.html" }], [{ path: "/d/B.HTM" }]]);
    expect(newTabs).toEqual(["new"]);
    expect(logged.map((e) => e.message)).toEqual(["Ignored malformed queued files:"]);
  });

  it("keeps drained files until their opener is there, saying so once", async () => {
    host = queueHost([[{ path: "/d/Card.html" }]], []);
    stop = await installOpenIntake();
    expect(waitingIntake().files).toEqual([{ path: "/d/Card.html" }]);
    expect(toastStore.getState().toasts.map((t) => t.title)).toEqual(["Opening design files is not available yet."]);
    const opened: unknown[] = [];
    withdraw.push(provideShellServices({ openQueuedFiles: async (f) => void opened.push(f) }));
    await settle();
    expect(opened).toEqual([[{ path: "/d/Card.html" }]]);
    expect(waitingIntake().files).toEqual([]);
  });

  it("imports .fig, .pen and image files in one job, which fails saying so, and opens the designs among them", async () => {
    const opened: unknown[] = [];
    withdraw.push(provideShellServices({ openQueuedFiles: async (f) => void opened.push(f) }));
    host = queueHost([[{ path: "/d/a.fig" }, { path: "/d/Card.html" }, { path: "/d/b.PNG" }, { path: "/d/notes.txt" }]], []);
    stop = await installOpenIntake();
    await settle();
    expect(opened).toEqual([[{ path: "/d/Card.html" }, { path: "/d/notes.txt" }]]);
    expect(jobStore.getState().jobs.map((j) => [j.title, j.steps, j.status, j.error])).toEqual([
      ["Open 2 files", ["Reading the files", "Building the design"], "failed", "Importing 2 files is not available yet."],
    ]);
  });

  it.each<[string, "designs" | "imports"]>([
    ["/d/a.html", "designs"],
    ["/d/a.HTM", "designs"],
    ["/d/a.fig", "imports"],
    ["/d/a.pen", "imports"],
    ["/d/a.svg", "imports"],
    ["/d/a.JPEG", "imports"],
    ["/d/a.avif", "imports"],
    ["/d/fig", "designs"],
    ["/d/.png", "designs"],
    ["/d/a.fig.html", "designs"],
  ])("sorts %s into the %s", (path, where) => {
    const sorted = sortOpenedFiles([{ path }]);
    expect(sorted[where]).toEqual([{ path }]);
  });

  it("logs failures as warnings and ignores a malformed design request", async () => {
    host = installFakeInternals((cmd) => {
      if (cmd === "plugin:event|listen") return Promise.reject("listen refused");
      return Promise.reject(`${cmd} is not available yet.`);
    });
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    stop = await installOpenIntake();
    quiet.mockRestore();
    expect(logged.map((e) => [e.level, e.scope, e.message])).toEqual([
      ["warn", "Shell", "Could not listen for designs to open:"],
      ["warn", "Shell", "Could not open files:"],
      ["warn", "Shell", "Could not open links:"],
    ]);
  });

  it("hands a this-Mac design request to its opener and shows a failure", async () => {
    host = queueHost([], []);
    const open = vi.fn(async () => Promise.reject(new Error("gone")));
    withdraw.push(provideShellServices({ openThisMacDesign: open }));
    stop = await installOpenIntake();
    deliver("open-this-mac-design", { deviceId: "d", folderId: "f" });
    deliver("open-this-mac-design", { deviceId: "d", folderId: "f", path: "a.html" });
    await settle();
    expect(open).toHaveBeenCalledTimes(1);
    expect(logged.map((e) => e.message)).toEqual(["Ignored a malformed request to open a design:"]);
    expect(toastStore.getState().toasts.map((t) => t.title)).toEqual(["Could not open the design"]);
  });
});

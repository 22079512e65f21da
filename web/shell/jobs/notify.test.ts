// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeInternals } from "../host/fake-internals";

let host: ReturnType<typeof installFakeInternals> | null = null;
beforeEach(() => {
  vi.resetModules();
  localStorage.clear();
});
afterEach(() => {
  host?.uninstall();
  host = null;
  vi.restoreAllMocks();
});

async function inHost(answer: (cmd: string) => unknown) {
  host = installFakeInternals(answer);
  return import("./notify");
}

describe("notifyIfBackground", () => {
  it("asks for permission, then notifies while the window is in the background", async () => {
    vi.spyOn(document, "hasFocus").mockReturnValue(false);
    const { notifyIfBackground } = await inHost((cmd) => (cmd.endsWith("is_permission_granted") ? false : cmd.endsWith("request_permission") ? "granted" : null));
    await notifyIfBackground("Export", "Done.");
    expect(host!.calls.map((c) => c.cmd)).toEqual(["plugin:notification|is_permission_granted", "plugin:notification|request_permission", "plugin:notification|notify"]);
    expect(host!.calls[2].args).toEqual({ title: "Export", body: "Done." });
  });

  it.each([
    ["the window is focused", true, null, "granted"],
    ["the setting is off", false, JSON.stringify({ notifications: { enabled: false } }), "granted"],
    ["permission is refused", false, null, "denied"],
  ])("sends nothing when %s", async (_, focused, prefs, permission) => {
    vi.spyOn(document, "hasFocus").mockReturnValue(focused);
    if (prefs) localStorage.setItem("plovik:preferences:v1", prefs);
    const { notifyIfBackground } = await inHost((cmd) => (cmd.endsWith("is_permission_granted") ? false : cmd.endsWith("request_permission") ? permission : null));
    await notifyIfBackground("Export", "Done.");
    expect(host!.calls.map((c) => c.cmd)).not.toContain("plugin:notification|notify");
  });

  it("logs a failure as a warning of the Shell logger", async () => {
    vi.spyOn(document, "hasFocus").mockReturnValue(false);
    const { notifyIfBackground } = await inHost(() => Promise.reject("no notifications daemon"));
    const { setLogSink } = await import("../log");
    const logged: unknown[] = [];
    setLogSink((e) => logged.push(e));
    await notifyIfBackground("Export", "Done.");
    expect(logged).toEqual([{ level: "warn", scope: "Shell", message: "Notification failed:", detail: ["no notifications daemon"] }]);
  });

  it("does nothing in a browser", async () => {
    const { notifyIfBackground } = await import("./notify");
    await expect(notifyIfBackground("a", "b")).resolves.toBeUndefined();
  });
});

describe("job badge", () => {
  it("follows the number of running jobs and clears it at zero", async () => {
    host = installFakeInternals(() => null);
    const store = await import("./store");
    const counts: Array<number | undefined> = [];
    const stop = store.followJobBadge(async (n) => void counts.push(n), () => {});
    const a = new AbortController();
    void store.runJob({ title: "A", steps: [], run: () => new Promise(() => {}), signal: a.signal });
    void store.runJob({ title: "B", steps: [], run: () => new Promise(() => {}) });
    a.abort();
    store.jobStore.getState().jobs[0].cancel();
    stop();
    expect(counts).toEqual([undefined, 1, 2, 1, undefined]);
  });
});

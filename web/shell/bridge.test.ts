import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { decodeText, HostCommandError, invokeHost, joinMenuGroups, popupMenu, runSidecar, sidecarError, withAbort, type PopupMenuItem } from "./bridge";
import { installFakeInternals } from "./host/fake-internals";
import { queuedReports, resetReportingForTests } from "./report";
import { setLogSink, type LogEntry } from "./log";

let host: ReturnType<typeof installFakeInternals> | null = null;
let logged: LogEntry[] = [];
beforeEach(() => {
  resetReportingForTests();
  logged = [];
  setLogSink((e) => logged.push(e));
});
afterEach(() => {
  host?.uninstall();
  host = null;
  setLogSink(null);
  vi.useRealTimers();
});

describe("invokeHost", () => {
  it("resolves with the host's value and reports nothing", async () => {
    host = installFakeInternals(() => ({ ok: 1 }));
    await expect(invokeHost("get_settings", { key: "a" })).resolves.toEqual({ ok: 1 });
    expect(queuedReports()).toEqual([]);
  });

  it.each([
    ["a text", "boom", "HostCommandError: save_design: boom"],
    ["a credential record", { code: "not_found", message: "No credential is stored." }, "HostCommandError: save_design: No credential is stored."],
    ["an error object", new TypeError("bad path"), "HostCommandError: save_design: bad path"],
    ["a number", 42, "HostCommandError: save_design: 42"],
  ])("reports a rejection with %s once and hands the original on", async (_, failure, reported) => {
    host = installFakeInternals(() => Promise.reject(failure));
    let seenAtCatch = -1;
    const caught = await invokeHost("save_design").catch((e) => {
      seenAtCatch = queuedReports().length;
      return e;
    });
    expect(caught).toBe(failure);
    expect(seenAtCatch).toBe(1);
    expect(queuedReports()).toHaveLength(1);
    expect(queuedReports()[0].message).toBe(reported);
    expect(queuedReports()[0].context).toEqual({ subsystem: "host_bridge", command: "save_design" });
  });

  it("leaves a refusal unreported when the caller says it answers outside input", async () => {
    host = installFakeInternals(() => Promise.reject("that is text/html, not an image"));
    await expect(invokeHost("download_public", { url: "https://example.com/a" }, { report: false })).rejects.toBe("that is text/html, not an image");
    expect(queuedReports()).toEqual([]);
  });

  it("wraps the failure in a HostCommandError naming the command", () => {
    const record = { code: "locked", message: "The keyring is locked." };
    const error = new HostCommandError("get_credential", record);
    expect([error.name, error.command, error.message, error.cause]).toEqual(["HostCommandError", "get_credential", "get_credential: The keyring is locked.", record]);
    expect(new HostCommandError("x", new Error("boom")).message).toBe("x: boom");
  });

  it("rejects without a report when the page is not in the host", async () => {
    await expect(invokeHost("save_design")).rejects.toThrow("This page is not running inside the Plovik app.");
    expect(queuedReports()).toEqual([]);
  });
});

describe("popupMenu", () => {
  function menuHost() {
    let rid = 0;
    return installFakeInternals((cmd) => {
      if (cmd === "plugin:menu|new") return ++rid;
      if (cmd === "plugin:event|listen") return 7;
      return null;
    });
  }

  it("numbers items page-wide, closes the previous menu and runs the chosen action", async () => {
    host = menuHost();
    const ran: string[] = [];
    const items = (tag: string): PopupMenuItem[] => [
      { label: `${tag} Copy`, run: () => ran.push(`${tag} copy`), accelerator: "Ctrl+C" },
      { type: "separator" },
      { label: `${tag} Snap`, checked: false, enabled: false, run: () => ran.push(`${tag} snap`) },
    ];
    await popupMenu(items("a"), { x: 10, y: 20 });
    await popupMenu(items("b"));
    const made = host.calls.filter((c) => c.cmd === "plugin:menu|new").map((c) => c.args.items);
    const ids = made.flatMap((list) => (list as Array<{ id?: string }>).flatMap((i) => (i.id ? [i.id] : [])));
    const [first, second] = ids.slice(0, 1).concat(ids.slice(2, 3));
    expect(first).toMatch(/^popup:\d+$/);
    const n = Number(first.slice(6));
    expect(ids).toEqual([`popup:${n}`, `popup:${n + 1}`, `popup:${n + 2}`, `popup:${n + 3}`]);
    expect(second).toBe(`popup:${n + 2}`);
    expect(made[0]).toEqual([
      { kind: "item", id: `popup:${n}`, text: "a Copy", enabled: true, accelerator: "Ctrl+C" },
      { kind: "separator" },
      { kind: "item", id: `popup:${n + 1}`, text: "a Snap", enabled: false, checked: false },
    ]);
    const order = host.calls.map((c) => [c.cmd, c.args.rid, c.args.at]).filter(([cmd]) => cmd !== "plugin:event|listen" && cmd !== "plugin:menu|new");
    expect(order).toEqual([
      ["plugin:menu|popup", 1, { x: 10, y: 20 }],
      ["plugin:resources|close", 1, undefined],
      ["plugin:menu|popup", 2, null],
    ]);
    const handler = host.calls.find((c) => c.cmd === "plugin:event|listen")!.args.handler as number;
    host.fake.runCallback(handler, { event: "menu-event", id: 7, payload: `popup:${n}` });
    host.fake.runCallback(handler, { event: "menu-event", id: 7, payload: `popup:${n + 2}` });
    host.fake.runCallback(handler, { event: "menu-event", id: 7, payload: "file.save" });
    expect(ran).toEqual(["b copy"]);
  });

  it("logs a failure as a warning and swallows it", async () => {
    host = installFakeInternals((cmd) => (cmd === "plugin:menu|new" ? Promise.reject("no menus") : 3));
    await expect(popupMenu([{ label: "x", run: () => {} }])).resolves.toBeUndefined();
    expect(logged).toEqual([{ level: "warn", scope: "Menu", message: "Could not show the menu:", detail: ["no menus"] }]);
  });
});

describe("menu helpers", () => {
  it("joins groups with one separator, dropping empty ones", () => {
    const a = { label: "A", run: () => {} };
    const b = { label: "B", run: () => {} };
    expect(joinMenuGroups([[], [a], [], [], [b, a], []])).toEqual([a, { type: "separator" }, b, a]);
    expect(joinMenuGroups([[], []])).toEqual([]);
  });
});

describe("withAbort and decodeText", () => {
  it("rejects on abort with the signal's error, or with the cancelled error", async () => {
    const never = new Promise<never>(() => {});
    const a = new AbortController();
    const pending = withAbort(never, a.signal);
    a.abort(new Error("stop"));
    await expect(pending).rejects.toThrow("stop");
    const b = new AbortController();
    b.abort("not an error");
    await expect(withAbort(never, b.signal)).rejects.toThrow("The job was cancelled");
    await expect(withAbort(Promise.resolve(5), new AbortController().signal)).resolves.toBe(5);
  });

  it("decodes bytes as UTF-8 and keeps text", () => {
    expect(decodeText("héllo")).toBe("héllo");
    expect(decodeText(new TextEncoder().encode("héllo"))).toBe("héllo");
    expect(decodeText(new TextEncoder().encode("ü").buffer as ArrayBuffer)).toBe("ü");
  });
});

describe("runSidecar", () => {
  function sidecarHost(script: (emit: (frame: unknown) => void, cmd: string, args: Record<string, unknown>) => void) {
    let channelId = 0;
    let index = 0;
    const emit = (message: unknown) => host!.fake.runCallback(channelId, { index: index++, message });
    return installFakeInternals((cmd, args) => {
      if (cmd === "plugin:shell|spawn") {
        channelId = Number(String(args.onEvent).split(":")[1]);
        return 99;
      }
      script(emit, cmd, args);
      return null;
    });
  }

  it("writes input in pieces of 262,144 bytes and answers the joined output lines", async () => {
    const seen: string[] = [];
    host = sidecarHost((emit, cmd, args) => {
      if (cmd === "plugin:shell|stdin_write" && atob((args.buffer as { base64: string }).base64).length < 262_144) {
        emit({ event: "stdout", data: "line 1" });
        emit({ event: "stderr", data: "warn a" });
        emit({ event: "stdout", data: "line 2" });
        emit({ event: "stderr", data: "fatal: bad input" });
        emit({ event: "terminated", code: 3, signal: null });
      }
    });
    const input = new Uint8Array(262_144 * 2 + 5).fill(65);
    const result = await runSidecar(["render", "--bytes", String(input.length)], undefined, { input, onStderr: (c) => seen.push(c) });
    expect(result).toEqual({ code: 3, stdout: "line 1\nline 2", stderr: "warn a\nfatal: bad input" });
    expect(seen).toEqual(["warn a", "fatal: bad input"]);
    const writes = host.calls.filter((c) => c.cmd === "plugin:shell|stdin_write").map((c) => atob((c.args.buffer as { base64: string }).base64));
    expect(writes.map((w) => w.length)).toEqual([262_144, 262_144, 5]);
    expect(writes.join("")).toBe("A".repeat(input.length));
    expect(host.calls[0]).toEqual({
      cmd: "plugin:shell|spawn",
      args: { program: "binaries/plovik-sidecars", args: ["render", "--bytes", "524293"], options: {}, onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/) },
    });
    expect(sidecarError(result, "Rendering failed").message).toBe("fatal: bad input");
    expect(sidecarError({ code: 1, stdout: "", stderr: "  \n" }, "Rendering failed").message).toBe("Rendering failed");
  });

  it("on abort writes the cancel text, rejects, and kills 1500 ms later", async () => {
    vi.useFakeTimers();
    host = sidecarHost(() => {});
    const controller = new AbortController();
    const run = runSidecar(["mcp-http"], controller.signal, { cancel: "cancel" });
    await vi.advanceTimersByTimeAsync(0);
    controller.abort();
    await expect(run).rejects.toMatchObject({ name: "AbortError" });
    const cmds = () => host!.calls.map((c) => c.cmd).filter((c) => c !== "plugin:shell|spawn");
    expect(cmds()).toEqual(["plugin:shell|stdin_write"]);
    expect(host.calls[1].args.buffer).toBe("cancel\n");
    await vi.advanceTimersByTimeAsync(1499);
    expect(cmds()).toEqual(["plugin:shell|stdin_write"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(cmds()).toEqual(["plugin:shell|stdin_write", "plugin:shell|kill"]);
  });

  it("kills at once without a cancel text, and rejects a signal aborted before the start", async () => {
    host = sidecarHost(() => {});
    const controller = new AbortController();
    const run = runSidecar(["x"], controller.signal);
    await new Promise((r) => setTimeout(r, 0));
    controller.abort();
    await expect(run).rejects.toMatchObject({ name: "AbortError" });
    expect(host.calls.map((c) => c.cmd)).toEqual(["plugin:shell|spawn", "plugin:shell|kill"]);
    const done = new AbortController();
    done.abort(new Error("gone"));
    await expect(runSidecar(["x"], done.signal)).rejects.toThrow("gone");
    expect(host.calls).toHaveLength(2);
  });

  it("rejects when the spawn reports an error", async () => {
    host = sidecarHost(() => {});
    const pending = runSidecar(["x"]);
    await new Promise((r) => setTimeout(r, 0));
    const channelId = Number(String(host.calls[0].args.onEvent).split(":")[1]);
    host.fake.runCallback(channelId, { index: 0, message: { event: "error", message: "No such file" } });
    await expect(pending).rejects.toThrow("No such file");
  });
});

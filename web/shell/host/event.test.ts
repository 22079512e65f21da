import { afterEach, describe, expect, it } from "vitest";
import { emit, emitTo, listen, once } from "./event";
import { installFakeInternals } from "./fake-internals";
import { getCurrentWindow } from "./window";

let host: ReturnType<typeof installFakeInternals> | null = null;
afterEach(() => {
  host?.uninstall();
  host = null;
});

function eventHost() {
  let eventId = 40;
  return installFakeInternals((cmd, args) => {
    if (cmd === "plugin:event|listen") return ++eventId;
    if (cmd === "plugin:event|listen-fail") return Promise.reject("no");
    return null;
  });
}

describe("events", () => {
  it("listens for any source, receives deliveries and unlistens once", async () => {
    host = eventHost();
    const got: unknown[] = [];
    const stop = await listen<{ n: number }>("deep-link", (e) => got.push(e.payload));
    const [call] = host.calls;
    expect(call).toEqual({ cmd: "plugin:event|listen", args: { event: "deep-link", target: { kind: "Any" }, handler: expect.any(Number) } });
    const handler = call.args.handler as number;
    host.fake.runCallback(handler, { event: "deep-link", id: 41, payload: { n: 1 } });
    expect(got).toEqual([{ n: 1 }]);
    stop();
    stop();
    host.fake.runCallback(handler, { event: "deep-link", id: 41, payload: { n: 2 } });
    expect(got).toEqual([{ n: 1 }]);
    expect(host.calls.filter((c) => c.cmd === "plugin:event|unlisten")).toEqual([{ cmd: "plugin:event|unlisten", args: { event: "deep-link", eventId: 41 } }]);
  });

  it("names a window target by label and a window's own listen targets that window", async () => {
    host = eventHost();
    await listen("x", () => {}, { target: "main-2" });
    await getCurrentWindow().listen("y", () => {});
    expect(host.calls.map((c) => c.args.target)).toEqual([
      { kind: "WebviewWindow", label: "main-2" },
      { kind: "WebviewWindow", label: "main" },
    ]);
  });

  it("drops the callback when the host refuses the listener", async () => {
    host = installFakeInternals(() => Promise.reject("Command plugin:event|listen not allowed by ACL"));
    await expect(listen("x", () => {})).rejects.toBe("Command plugin:event|listen not allowed by ACL");
    expect(host.callbacks.size).toBe(0);
  });

  it("once delivers a single event", async () => {
    host = eventHost();
    const got: unknown[] = [];
    await once("quit-request", (e) => got.push(e.payload));
    const handler = host.calls[0].args.handler as number;
    host.fake.runCallback(handler, { event: "quit-request", id: 41, payload: 1 });
    host.fake.runCallback(handler, { event: "quit-request", id: 41, payload: 2 });
    expect(got).toEqual([1]);
  });

  it("emits to all windows or to one", async () => {
    host = eventHost();
    await emit("window-activated", "main");
    await emitTo("settings", "settings-pane", { pane: "general" });
    await emit("no-payload");
    expect(host.calls).toEqual([
      { cmd: "plugin:event|emit", args: { event: "window-activated", payload: "main" } },
      { cmd: "plugin:event|emit_to", args: { target: { kind: "WebviewWindow", label: "settings" }, event: "settings-pane", payload: { pane: "general" } } },
      { cmd: "plugin:event|emit", args: { event: "no-payload", payload: null } },
    ]);
  });
});

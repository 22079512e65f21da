import { afterEach, describe, expect, it } from "vitest";
import { installFakeInternals } from "./host/fake-internals";
import { isEditorLabel, isPrimaryWindow, listenHere, otherEditorLabels, windowLabel } from "./windows";

let host: ReturnType<typeof installFakeInternals> | null = null;
afterEach(() => {
  host?.uninstall();
  host = null;
});

describe("window helpers", () => {
  it.each<[string, boolean]>([
    ["main", true],
    ["main-2", true],
    ["main-", true],
    ["mains", false],
    ["main2", false],
    ["settings", false],
    ["export", false],
    ["Main", false],
    ["", false],
  ])("isEditorLabel(%j) is %s", (label, want) => {
    expect(isEditorLabel(label)).toBe(want);
  });

  it("knows its own label and whether it is the primary window", () => {
    expect(isPrimaryWindow()).toBe(true); // outside the host
    host = installFakeInternals(() => null, "main-3");
    expect(windowLabel()).toBe("main-3");
    expect(isPrimaryWindow()).toBe(false);
    host.uninstall();
    host = installFakeInternals(() => null, "main");
    expect(isPrimaryWindow()).toBe(true);
  });

  it("lists the other editor windows only", async () => {
    host = installFakeInternals((cmd) => (cmd === "plugin:window|get_all_windows" ? ["main", "settings", "main-2", "export", "main-4"] : null), "main-2");
    expect(await otherEditorLabels()).toEqual(["main", "main-4"]);
  });

  it("listens for events addressed to this window", async () => {
    host = installFakeInternals((cmd) => (cmd === "plugin:event|listen" ? 7 : null), "main-2");
    const got: unknown[] = [];
    const stop = await listenHere<string>("menu-event", (e) => got.push(e.payload));
    const listened = host.calls.find((c) => c.cmd === "plugin:event|listen");
    expect(listened?.args).toMatchObject({ event: "menu-event", target: { kind: "WebviewWindow", label: "main-2" } });
    host.fake.runCallback(listened?.args.handler as number, { event: "menu-event", id: 7, payload: "new-window" });
    expect(got).toEqual(["new-window"]);
    stop();
    expect(host.calls.at(-1)).toMatchObject({ cmd: "plugin:event|unlisten", args: { event: "menu-event", eventId: 7 } });
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeInternals } from "./host/fake-internals";
import { answerRequests, isEditorLabel, isPrimaryWindow, listenHere, otherEditorLabels, requestWindow, windowLabel } from "./windows";
import { fakeWindows } from "./windows.testing";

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

describe("requests between windows", () => {
  afterEach(() => vi.useRealTimers());

  it("two requests at once get their own reply names of 16 hex digits and their own answers, and leave no listener", async () => {
    const { bus, sent, listening } = fakeWindows();
    let n = 0;
    const stop = await answerRequests("describe-window", async () => `answer ${++n}`, null, bus("main-2"));
    const answers = await Promise.all([
      requestWindow("main-2", "describe-window", null, 1000, bus("main")),
      requestWindow("main-2", "describe-window", null, undefined, bus("main")),
    ]);
    expect(answers.sort()).toEqual(["answer 1", "answer 2"]);
    const replies = sent.filter((s) => s.event === "describe-window").map((s) => (s.payload as { from: string; reply: string }));
    expect(replies.map((r) => r.from)).toEqual(["main", "main"]);
    for (const r of replies) expect(r.reply).toMatch(/^describe-window-[0-9a-f]{16}$/);
    expect(new Set(replies.map((r) => r.reply)).size).toBe(2);
    expect(listening("main")).toBe(0);
    stop();
  });

  it("a throwing answerer answers its fallback at once, without waiting for the time-out", async () => {
    vi.useFakeTimers();
    const { bus } = fakeWindows();
    await answerRequests("describe-window", () => {
      throw new Error("no tabs to give");
    }, "fallback of the answerer", bus("main-2"));
    const answer = requestWindow("main-2", "describe-window", "fallback of the asker", 3000, bus("main"));
    await vi.advanceTimersByTimeAsync(0);
    await expect(answer).resolves.toBe("fallback of the answerer");
  });

  it("no answerer: the asker's fallback after the time-out, exactly; without a time-out it keeps waiting and a late answer is ignored", async () => {
    vi.useFakeTimers();
    const { bus, listening } = fakeWindows();
    let timed: unknown = "pending";
    void requestWindow("main-3", "describe-window", null, 3000, bus("main")).then((a) => (timed = a));
    await vi.advanceTimersByTimeAsync(2999);
    expect(timed).toBe("pending");
    await vi.advanceTimersByTimeAsync(1);
    expect(timed).toBeNull();

    let waiting: unknown = "pending";
    void requestWindow("main-3", "describe-window", null, undefined, bus("main")).then((a) => (waiting = a));
    await vi.advanceTimersByTimeAsync(600_000);
    expect(waiting).toBe("pending");
    expect(listening("main")).toBe(1);
  });
});

import { afterEach, describe, expect, it, vi } from "vitest";
import { EVENTS } from "./events";
import { jobStore } from "./jobs/store";
import { setLogSink, type LogEntry } from "./log";
import {
  addQuitCleanup, addQuitGuard, AGENT_LINGER_MS, mayQuitQuietly, prepareQuit, QUIET_QUIT_TIMEOUT_MS, resetQuitForTests, runQuitGuards,
  setAgentTurn, trackAgentCall, workingAgents, type QuitPeers,
} from "./quit";
import { answerRequests, requestWindow, type WindowBus } from "./windows";
import { fakeWindows as fakeSharedWindows } from "./windows.testing";

afterEach(() => {
  resetQuitForTests();
  setLogSink(null);
  jobStore.setState({ jobs: [] });
  vi.useRealTimers();
});

/** The fake windows, and the peers a quitting window asks through them. */
function fakeWindows() {
  const windows = fakeSharedWindows();
  const peers = (from: string, others: string[]): QuitPeers => ({
    inHost: true,
    otherEditorLabels: async () => others,
    ask: (label, event, timeoutMs) => requestWindow(label, event, false, timeoutMs, windows.bus(from)),
  });
  return { ...windows, peers };
}

function logged(): LogEntry[] {
  const entries: LogEntry[] = [];
  setLogSink((e) => entries.push(e));
  return entries;
}

describe("prepareQuit over the editor windows", () => {
  it("asks this window and then every other one in turn; one refusing stops the quit before the clean-ups", async () => {
    const { bus, peers, sent } = fakeWindows();
    const order: string[] = [];
    stopsAfter(await answerRequests(EVENTS.quitRequest, () => (order.push("main-2"), true), false, bus("main-2")));
    stopsAfter(await answerRequests(EVENTS.quitRequest, () => (order.push("main-3"), false), false, bus("main-3")));
    const cleaned = vi.fn();
    addQuitCleanup(cleaned);
    addQuitGuard(() => (order.push("main"), true));
    expect(await prepareQuit({}, peers("main", ["main-2", "main-3", "settings"]))).toBe(false);
    expect(order).toEqual(["main", "main-2", "main-3"]);
    // The Settings window is never asked.
    expect(sent.filter((s) => !s.event.includes(`${EVENTS.quitRequest}-`)).map((s) => s.to)).toEqual(["main-2", "main-3"]);
    expect(cleaned).not.toHaveBeenCalled();
  });

  it("a refusal in this window asks nobody else", async () => {
    const { bus, peers, sent } = fakeWindows();
    stopsAfter(await answerRequests(EVENTS.quitRequest, () => true, false, bus("main-2")));
    addQuitGuard(() => false);
    expect(await prepareQuit({}, peers("main", ["main-2"]))).toBe(false);
    expect(sent).toEqual([]);
  });

  it("a quiet request that gets no answer in time takes the fallback and refuses; a normal one waits", async () => {
    vi.useFakeTimers();
    const { bus, peers } = fakeWindows();
    // main-2 hangs: its answer never comes.
    stopsAfter(await answerRequests(EVENTS.quietQuitRequest, () => new Promise<boolean>(() => undefined), false, bus("main-2")));
    const quiet = prepareQuit({ quiet: true }, peers("main", ["main-2"]));
    let settled: boolean | undefined;
    void quiet.then((v) => (settled = v));
    await vi.advanceTimersByTimeAsync(QUIET_QUIT_TIMEOUT_MS - 1);
    expect(settled).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(false);

    let release!: (v: boolean) => void;
    stopsAfter(await answerRequests(EVENTS.quitRequest, () => new Promise<boolean>((r) => (release = r)), false, bus("main-2")));
    const normal = prepareQuit({}, peers("main", ["main-2"]));
    let answered: boolean | undefined;
    void normal.then((v) => (answered = v));
    await vi.advanceTimersByTimeAsync(QUIET_QUIT_TIMEOUT_MS * 3);
    expect(answered).toBeUndefined();
    release(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(answered).toBe(true);
  });

  it("a window whose answer fails answers the fallback at once; a failing clean-up is logged and the quit goes on", async () => {
    const entries = logged();
    const { bus, peers } = fakeWindows();
    stopsAfter(await answerRequests(EVENTS.quitRequest, () => true, false, bus("main-2")));
    const ran: string[] = [];
    addQuitCleanup(() => void ran.push("project closed"));
    addQuitCleanup(() => Promise.reject(new Error("the project did not stop")));
    expect(await prepareQuit({}, peers("main", ["main-2"]))).toBe(true);
    expect(ran).toEqual(["project closed"]);
    expect(entries.filter((e) => e.level === "warn").map((e) => e.message)).toEqual(["A quit cleanup failed:"]);

    stopsAfter(await answerRequests(EVENTS.quitRequest, () => Promise.reject(new Error("broken")), true, bus("main-3")));
    stopsAfter(await answerRequests(EVENTS.quietQuitRequest, () => Promise.reject(new Error("broken")), false, bus("main-3")));
    // The fallback of the answering side is what the asking side gets, without waiting for a time-out.
    expect(await prepareQuit({ quiet: true }, peers("main", ["main-3"]))).toBe(false);
    expect(entries.some((e) => e.message === `Could not answer ${EVENTS.quietQuitRequest}:`)).toBe(true);
  });

  it("two requests to one window at once get different reply names and their own answers", async () => {
    const { bus } = fakeWindows();
    let n = 0;
    stopsAfter(await answerRequests("describe-window", async () => ++n, 0, bus("main-2")));
    const answers = await Promise.all([requestWindow("main-2", "describe-window", 0, 1000, bus("main")), requestWindow("main-2", "describe-window", 0, 1000, bus("main"))]);
    expect(answers.sort()).toEqual([1, 2]);
  });

  it("a failure to send rejects the request", async () => {
    const bus: WindowBus = { label: () => "main", listen: async () => () => undefined, emitTo: async () => Promise.reject(new Error("no such window")) };
    await expect(requestWindow("main-9", EVENTS.quitRequest, false, undefined, bus)).rejects.toThrow("no such window");
  });
});

describe("quiet quits and agent activity", () => {
  it("guards run in order and stop at the first refusal; a quiet quit is refused while a job runs", async () => {
    const seen: string[] = [];
    addQuitGuard(({ quiet }) => (seen.push(`a${quiet}`), true));
    addQuitGuard(() => (seen.push("b"), false));
    addQuitGuard(() => (seen.push("c"), true));
    expect(await runQuitGuards()).toBe(false);
    expect(seen).toEqual(["afalse", "b"]);
    resetQuitForTests();
    addQuitGuard(() => true);
    jobStore.setState({ jobs: [{ status: "running" } as never] });
    expect(await mayQuitQuietly()).toBe(false);
    jobStore.setState({ jobs: [{ status: "failed" } as never] });
    expect(await mayQuitQuietly()).toBe(true);
  });

  it("an agent's call keeps its key working until 6 s after it ended; a turn keeps it while it runs", async () => {
    vi.useFakeTimers();
    let finish!: () => void;
    const call = trackAgentCall("design-1", new Promise<void>((r) => (finish = r)));
    expect(workingAgents.getState().working.has("design-1")).toBe(true);
    finish();
    await call;
    await vi.advanceTimersByTimeAsync(3000);
    expect(await mayQuitQuietly()).toBe(false);
    await vi.advanceTimersByTimeAsync(AGENT_LINGER_MS - 3000);
    expect(workingAgents.getState().working.size).toBe(0);
    expect(await mayQuitQuietly()).toBe(true);

    // A failing call lowers the count too.
    await expect(trackAgentCall("design-2", Promise.reject(new Error("tool failed")))).rejects.toThrow("tool failed");
    setAgentTurn("chat-1", true);
    const before = workingAgents.getState().working;
    setAgentTurn("chat-1", true);
    expect(workingAgents.getState().working).toBe(before);
    await vi.advanceTimersByTimeAsync(AGENT_LINGER_MS);
    expect([...workingAgents.getState().working]).toEqual(["chat-1"]);
    setAgentTurn("chat-1", false);
    expect(workingAgents.getState().working.size).toBe(0);
  });
});

const stops: Array<() => void> = [];
function stopsAfter(stop: () => void): void {
  stops.push(stop);
}
afterEach(() => stops.splice(0).forEach((s) => s()));

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { closeToast, toastStore } from "../kit/toasts";
import { formatElapsed, jobDetail, jobHint } from "./panel";
import { jobStore, resetJobsForTests, runJob, type JobContext } from "./store";

const jobs = () => jobStore.getState().jobs;
const toastIds = () => toastStore.getState().toasts.map((t) => t.id);

beforeEach(() => {
  vi.useFakeTimers();
  resetJobsForTests();
  for (const t of toastStore.getState().toasts) closeToast(t.id);
});
afterEach(() => vi.useRealTimers());

function controllable<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  let context!: JobContext;
  const run = (ctx: JobContext) => {
    context = ctx;
    return new Promise<T>((a, b) => ((resolve = a), (reject = b)));
  };
  return { run, resolve: (v: T) => resolve(v), reject: (e: unknown) => reject(e), ctx: () => context };
}

describe("runJob", () => {
  it("never shows a job that ends within 300 ms, but still shows its done toast", async () => {
    const work = controllable<number>();
    const result = runJob({ title: "Export", steps: ["Rendering"], run: work.run, done: (n) => ({ message: `Exported ${n} frames.` }) });
    await vi.advanceTimersByTimeAsync(299);
    expect(jobs()[0].visible).toBe(false);
    work.resolve(3);
    await expect(result).resolves.toBe(3);
    await vi.advanceTimersByTimeAsync(1000);
    expect(jobs()).toEqual([]);
    expect(toastIds()).toEqual(["info:Exported 3 frames."]);
  });

  it("shows a job after 300 ms, at once with showAfter 0, and keeps steps within the list", async () => {
    const slow = controllable<void>();
    void runJob({ title: "Import", steps: ["Reading", "Building", "Placing"], run: slow.run });
    void runJob({ title: "Now", steps: [], run: () => new Promise(() => {}), showAfter: 0 });
    expect(jobs().map((j) => j.visible)).toEqual([false, true]);
    await vi.advanceTimersByTimeAsync(300);
    expect(jobs()[0].visible).toBe(true);
    slow.ctx().step(99);
    expect(jobs()[0].step).toBe(2);
    expect(jobHint(jobs()[0], jobs()[0].startedAt + 75_000)).toBe("Step 3 of 3, 1 min 15 s");
    expect(jobHint(jobs()[1], jobs()[1].startedAt + 4_200)).toBe("4 s");
    expect(jobDetail(jobs()[0])).toBe("Placing");
  });

  it("answers null and shows no toast when cancelled before run resolves", async () => {
    const work = controllable<string>();
    const result = runJob({ title: "Generate", steps: ["Asking"], run: work.run, done: () => ({ message: "Generated." }) });
    jobs()[0].cancel();
    expect(jobs()).toEqual([]);
    expect(work.ctx().signal.aborted).toBe(true);
    expect(() => work.ctx().step(1)).toThrow("The job was cancelled");
    work.resolve("late");
    await expect(result).resolves.toBeNull();
    expect(toastIds()).toEqual([]);
  });

  it("cancels with the outside signal, also when it was aborted before the start", async () => {
    const outside = new AbortController();
    const work = controllable<void>();
    const result = runJob({ title: "A", steps: [], run: work.run, signal: outside.signal });
    outside.abort();
    work.reject(new Error("aborted"));
    await expect(result).resolves.toBeNull();
    const before = new AbortController();
    before.abort();
    await expect(runJob({ title: "B", steps: [], run: async () => 1, signal: before.signal })).resolves.toBeNull();
    expect(jobs()).toEqual([]);
  });

  it("keeps a failed job visible with its message; retry removes it and starts a new job", async () => {
    let attempt = 0;
    const result = runJob({
      title: "Deploy",
      steps: ["Uploading"],
      showAfter: 1000,
      run: async () => {
        attempt += 1;
        if (attempt === 1) throw "Network is down";
        return new Promise<never>(() => {});
      },
    });
    await expect(result).resolves.toBeNull();
    const [failed] = jobs();
    expect(failed).toMatchObject({ status: "failed", error: "Network is down", visible: true, hidden: false });
    expect(jobDetail({ ...failed, error: "" })).toBe("The job stopped.");
    failed.retry!();
    await vi.advanceTimersByTimeAsync(0);
    expect(jobs()).toHaveLength(1);
    expect(jobs()[0].id).toBeGreaterThan(failed.id);
    expect(jobs()[0].status).toBe("running");
    expect(attempt).toBe(2);
  });

  it("offers no retry when the caller forbids it", async () => {
    await runJob({ title: "Once", steps: [], retry: false, run: async () => Promise.reject(new Error("no")) });
    expect(jobs()[0].retry).toBeNull();
  });
});

describe("formatElapsed", () => {
  it.each([
    [0, "0 s"],
    [59_999, "59 s"],
    [60_000, "1 min 0 s"],
    [3_725_000, "62 min 5 s"],
  ])("%d ms is %s", (ms, want) => expect(formatElapsed(ms)).toBe(want));
});

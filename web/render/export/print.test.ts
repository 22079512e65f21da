import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { comp, el, makeDoc, page, item } from "../../document/test-docs";
import { writeDesign } from "../../document/page";

const doc = makeDoc([comp("Hero", "hr")], [el("hr", "Hero", null)], [page("p1", [item("i1", "Hero")], { name: "Home" })]);

/** A stand-in worker: records what it is sent; the test answers or fails it. */
class FakeWorker {
  static made: FakeWorker[] = [];
  sent: { id: number }[] = [];
  terminated = false;
  private listeners = new Map<string, ((e: unknown) => void)[]>();
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(message: { id: number; doc: unknown }) {
    structuredClone(message);
    this.sent.push({ id: message.id });
  }
  addEventListener(type: string, listener: (e: unknown) => void) {
    this.listeners.set(type, [...(this.listeners.get(type) ?? []), listener]);
  }
  terminate() {
    this.terminated = true;
  }
  raise(type: string, event: unknown) {
    for (const l of this.listeners.get(type) ?? []) l(event);
  }
  answer(data: unknown) {
    this.raise("message", { data });
  }
}

let warnings: [string, unknown][] = [];

async function load() {
  vi.resetModules();
  const { setLogSink } = await import("../../shell/log");
  setLogSink((e) => e.level === "warn" && warnings.push([e.message, e.detail[0]]));
  return import("./print");
}

beforeEach(() => {
  warnings = [];
  FakeWorker.made = [];
});
afterEach(() => vi.unstubAllGlobals());

describe("printing a design", () => {
  it("sends each print to one worker with ids from 0, and pairs the answers by id", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const { printDesign } = await load();
    const first = printDesign(doc);
    const second = printDesign(doc);
    const worker = FakeWorker.made[0];
    expect([FakeWorker.made.length, worker.sent]).toEqual([1, [{ id: 0 }, { id: 1 }]]);
    worker.answer({ id: 1, html: "<second>" });
    worker.answer({ id: 0, html: "<first>" });
    expect([await first, await second]).toEqual(["<first>", "<second>"]);
    expect(warnings).toEqual([]);
  });

  it("prints on the main thread what failed in the worker, with a warning", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const { printDesign, PRINT_TEXTS } = await load();
    const printing = printDesign(doc);
    FakeWorker.made[0].answer({ id: 0, error: "no class engine" });
    expect(await printing).toBe((await writeDesign(doc)).html);
    expect(warnings).toEqual([[PRINT_TEXTS.workerFailed, "no class engine"]]);
    // The worker keeps serving.
    void printDesign(doc);
    expect(FakeWorker.made[0].sent).toEqual([{ id: 0 }, { id: 1 }]);
  });

  it("rejects what is pending when the worker stops, then prints on the main thread from then on", async () => {
    vi.stubGlobal("Worker", FakeWorker);
    const { printDesign, PRINT_TEXTS } = await load();
    const pending = printDesign(doc);
    const worker = FakeWorker.made[0];
    worker.raise("error", new Error("boom"));
    await expect(pending).rejects.toThrow("The print worker stopped.");
    expect(warnings.map((w) => w[0])).toEqual([PRINT_TEXTS.workerStopped]);
    expect(worker.terminated).toBe(true);
    expect(await printDesign(doc)).toBe((await writeDesign(doc)).html);
    expect([FakeWorker.made.length, worker.sent.length]).toEqual([1, 1]);
  });

  it("prints on the main thread where there are no workers", async () => {
    vi.stubGlobal("Worker", undefined);
    const { printDesign } = await load();
    expect(await printDesign(doc)).toBe((await writeDesign(doc)).html);
    expect(warnings).toEqual([]);
  });
});

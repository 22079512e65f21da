// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { comp, el, makeDoc } from "../../../document/test-docs";
import { editorTab } from "../../editor/tab.test-support";
import { liveCanvasValue } from "./live-value";

beforeEach(() => vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "setTimeout"] }));
afterEach(() => vi.useRealTimers());

function setup(filter?: (now: { pageId: string | null }, before: { pageId: string | null }) => boolean) {
  const ctx = editorTab(makeDoc([comp("Home", "r")], [el("r", "Home", null)]));
  const listeners = new Set<() => void>();
  (ctx.surface as unknown as { subscribe: (l: () => void) => () => void }).subscribe = (l) => (listeners.add(l), () => listeners.delete(l));
  let computed = 0;
  const live = liveCanvasValue(ctx, "", () => (computed++, ctx.ui.getState().pageId ?? "none"), (a, b) => a === b, { filter });
  let told = 0;
  live.subscribe(() => told++);
  return { ctx, live, surfaceChanged: () => listeners.forEach((l) => l()), counts: () => ({ computed, told }) };
}

describe("live canvas value", () => {
  it("recomputes once per frame for a burst of changes and tells only when the value differs", () => {
    const { ctx, live, surfaceChanged, counts } = setup();
    vi.advanceTimersToNextFrame();
    expect([live.get(), counts()]).toEqual(["none", { computed: 1, told: 1 }]);
    ctx.ui.setState({ pageId: "p2" });
    ctx.ui.setState({ hover: "r" });
    surfaceChanged();
    window.dispatchEvent(new Event("resize"));
    vi.advanceTimersToNextFrame();
    expect([live.get(), counts()]).toEqual(["p2", { computed: 2, told: 2 }]);
    surfaceChanged();
    vi.advanceTimersToNextFrame();
    expect(counts()).toEqual({ computed: 3, told: 2 });
    live.stop();
    surfaceChanged();
    vi.advanceTimersToNextFrame();
    expect(counts()).toEqual({ computed: 3, told: 2 });
  });

  it("a filter keeps out the UI changes it does not accept", () => {
    const { ctx, counts } = setup((now, before) => now.pageId !== before.pageId);
    vi.advanceTimersToNextFrame();
    ctx.ui.setState({ selection: ["r"] });
    vi.advanceTimersToNextFrame();
    expect(counts().computed).toBe(1);
    ctx.ui.setState({ pageId: "p3" });
    vi.advanceTimersToNextFrame();
    expect(counts()).toEqual({ computed: 2, told: 2 });
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createGestureHandler, createPinchEvent, createStopHolder, listenForCanvasInput, type CanvasInputEvent } from "./gestures";
import { createUiStore, type UiStore } from "./ui-store";
import { hostToWorld } from "./viewport";

// The host element sits at client (10, 20).
const HOST = { x: 10, y: 20 };

let t = 0;
let ui: UiStore;
let handler: ReturnType<typeof createGestureHandler>;

beforeEach(() => {
  vi.useFakeTimers();
  t = 1000;
  ui = createUiStore();
  handler = createGestureHandler({ ui, clientToHost: (x, y) => ({ x: x - HOST.x, y: y - HOST.y }), now: () => t });
});

afterEach(() => {
  handler.dispose();
  vi.useRealTimers();
});

function wait(ms: number) {
  t += ms;
  vi.advanceTimersByTime(ms);
}

function wheel(init: Partial<CanvasInputEvent>): CanvasInputEvent {
  const e: CanvasInputEvent = { type: "wheel", clientX: 110, clientY: 120, deltaX: 0, deltaY: 0, deltaMode: 0, preventDefault: vi.fn(), ...init };
  handler.handle(e);
  return e;
}

const pinch = (type: string, scale?: number, clientX = 110, clientY = 120) => {
  const e: CanvasInputEvent = { type, scale, clientX, clientY, preventDefault: vi.fn() };
  handler.handle(e);
  return e;
};

const scale = () => ui.getState().viewport.scale;

describe("wheel zoom and the zoom stops", () => {
  it("zooming in slowly from 0.9 stops exactly at 1, holds, and lets go with all the pull once it reaches 0.08", () => {
    ui.setState({ viewport: { x: 0, y: 0, scale: 0.9 } });
    const under = hostToWorld(ui.getState().viewport, { x: 100, y: 100 });
    const seen: number[] = [];
    for (let i = 0; i < 4; i++) {
      wheel({ deltaY: -3, ctrlKey: true });
      seen.push(scale());
      wait(16);
    }
    expect(seen.slice(0, 3).map((s) => s / 0.9)).toEqual([1, 2, 3].map((k) => expect.closeTo(Math.exp(0.03 * k), 9)));
    expect(seen[3]).toBe(1);
    // The world point under the pointer stays under it.
    const at = hostToWorld(ui.getState().viewport, { x: 100, y: 100 });
    expect(at.x).toBeCloseTo(under.x, 9);
    expect(at.y).toBeCloseTo(under.y, 9);
    wheel({ deltaY: -3, ctrlKey: true });
    wait(16);
    wheel({ deltaY: -3, ctrlKey: true });
    expect(scale()).toBe(1);
    wait(16);
    wheel({ deltaY: -3, ctrlKey: true });
    expect(scale()).toBeCloseTo(Math.exp(0.09), 9);
  });

  it("a stop lets go after 160 ms even with little pull", () => {
    ui.setState({ viewport: { x: 0, y: 0, scale: 0.99 } });
    wheel({ deltaY: -2, ctrlKey: true });
    expect(scale()).toBe(1);
    wait(90);
    wheel({ deltaY: -1, ctrlKey: true });
    expect(scale()).toBe(1);
    wait(80);
    wheel({ deltaY: -1, ctrlKey: true });
    expect(scale()).toBeCloseTo(Math.exp(0.02), 9);
  });

  it("a single fast step passes over a stop without stopping", () => {
    ui.setState({ viewport: { x: 0, y: 0, scale: 0.95 } });
    wheel({ deltaY: -10, ctrlKey: true });
    expect(scale()).toBeCloseTo(0.95 * Math.exp(0.1), 12);
    wait(16);
    wheel({ deltaY: -1, ctrlKey: true });
    expect(scale()).toBeCloseTo(0.95 * Math.exp(0.11), 12);
  });

  it("clamps one event's contribution to 40 and the scale to 64", () => {
    ui.setState({ viewport: { x: 0, y: 0, scale: 1 } });
    wheel({ deltaY: -400, metaKey: true });
    expect(scale()).toBeCloseTo(Math.exp(0.4), 12);
    ui.setState({ viewport: { x: 0, y: 0, scale: 60 } });
    wait(16);
    wheel({ deltaY: -40, ctrlKey: true });
    expect(scale()).toBe(64);
  });

  it("stop holder: zooming out crosses a stop from above", () => {
    const holder = createStopHolder();
    expect(holder.choose(2.05, Math.exp(-0.03), 0)).toBe(2);
    expect(holder.held).toEqual({ stop: 2, until: 160, pull: 0 });
  });
});

describe("wheel pan", () => {
  it.each([
    [0, 3, 2, 3, 2],
    [1, 3, 1, 48, 16],
    [2, 1, 0, 800, 0],
    [7, 5, 5, 5, 5],
  ])("delta mode %i by (%d, %d) pans (%d, %d) host pixels at any scale", (deltaMode, deltaY, deltaX, py, px) => {
    ui.setState({ viewport: { x: 100, y: 100, scale: 3 } });
    const e = wheel({ deltaMode, deltaX, deltaY });
    expect(ui.getState().viewport).toEqual({ x: 100 - px, y: 100 - py, scale: 3 });
    expect(e.preventDefault).toHaveBeenCalled();
  });

  it("a pan that runs into a held Control key stays a pan until the wheel pauses", () => {
    ui.setState({ viewport: { x: 0, y: 0, scale: 1 } });
    wheel({ deltaY: 10 });
    wait(50);
    wheel({ deltaY: 10, ctrlKey: true });
    expect(ui.getState().viewport).toEqual({ x: 0, y: -20, scale: 1 });
    wait(150);
    wheel({ deltaY: 10, ctrlKey: true });
    expect(ui.getState().viewport.scale).toBeCloseTo(Math.exp(-0.1), 12);
    // Letting go of Control within the sequence keeps zooming.
    wait(50);
    wheel({ deltaY: 10 });
    expect(ui.getState().viewport.scale).toBeCloseTo(Math.exp(-0.2), 12);
  });
});

describe("the gesture flag", () => {
  it("turns on with the first step (clearing hover) and off 150 ms after the last wheel event", () => {
    ui.setState({ hover: "n1" });
    wheel({ deltaY: 5 });
    expect(ui.getState()).toMatchObject({ gesture: true, hover: null });
    wait(100);
    ui.setState({ hover: "n2" });
    wheel({ deltaY: 5 });
    expect(ui.getState().hover).toBe("n2");
    wait(149);
    expect(ui.getState().gesture).toBe(true);
    wait(1);
    expect(ui.getState().gesture).toBe(false);
  });

  it("stays on during a pinch until gestureend, then for 150 ms", () => {
    pinch("gesturestart", 1);
    pinch("gesturechange", 1.2);
    wait(1000);
    expect(ui.getState().gesture).toBe(true);
    pinch("gestureend", 1.2);
    wait(149);
    expect(ui.getState().gesture).toBe(true);
    wait(1);
    expect(ui.getState().gesture).toBe(false);
  });

  it("dispose stops the timer", () => {
    wheel({ deltaY: 5 });
    handler.dispose();
    wait(500);
    expect(ui.getState().gesture).toBe(true);
  });
});

describe("pinch", () => {
  it("zooms by the ratio of successive scales about the pointer, and ignores wheel events meanwhile", () => {
    ui.setState({ viewport: { x: 0, y: 0, scale: 0.3 } });
    const start = pinch("gesturestart", 1);
    expect(start.preventDefault).toHaveBeenCalled();
    const under = hostToWorld(ui.getState().viewport, { x: 100, y: 100 });
    pinch("gesturechange", 1.5);
    expect(scale()).toBeCloseTo(0.45, 12);
    pinch("gesturechange", 3);
    expect(scale()).toBeCloseTo(0.9, 12);
    const at = hostToWorld(ui.getState().viewport, { x: 100, y: 100 });
    expect(at.x).toBeCloseTo(under.x, 9);
    const before = ui.getState().viewport;
    const w = wheel({ deltaY: 50 });
    expect(w.preventDefault).toHaveBeenCalled();
    expect(ui.getState().viewport).toBe(before);
    pinch("gesturechange", 0);
    expect(ui.getState().viewport).toBe(before);
    pinch("gestureend");
    pinch("gesturechange", 6);
    expect(ui.getState().viewport).toBe(before);
  });

  it("a start without a usable scale takes 1 as the base", () => {
    ui.setState({ viewport: { x: 0, y: 0, scale: 1 } });
    pinch("gesturestart", 0);
    pinch("gesturechange", 2);
    expect(scale()).toBe(2);
  });

  it("ignores events that are neither wheel nor pinch events", () => {
    const e: CanvasInputEvent = { type: "pointermove", scale: 2, preventDefault: vi.fn() };
    handler.handle(e);
    expect(e.preventDefault).not.toHaveBeenCalled();
    expect(ui.getState().viewport).toEqual({ x: 80, y: 80, scale: 0.45 });
  });

  it("adds the frame offset to the client point of events from inside the frame", () => {
    ui.setState({ viewport: { x: 0, y: 0, scale: 1 } });
    handler.handle({ type: "gesturestart", scale: 1, clientX: 0, clientY: 0, preventDefault() {} });
    // Inside the frame at (40, 30), the frame's top-left corner at client (10, 20): the host point is (40, 30).
    handler.handle({ type: "gesturechange", scale: 2, clientX: 40, clientY: 30, preventDefault() {} }, { x: 10, y: 20 });
    expect(ui.getState().viewport).toEqual({ x: -40, y: -30, scale: 2 });
  });
});

describe("DOM listeners", () => {
  it("forward the four events, not passively, and stop when removed", () => {
    ui.setState({ viewport: { x: 0, y: 0, scale: 1 } });
    const target = new EventTarget();
    const stop = listenForCanvasInput(target, (e) => handler.handle(e as unknown as CanvasInputEvent));
    target.dispatchEvent(createPinchEvent("gesturestart", { scale: 1, clientX: 10, clientY: 20 }));
    const change = createPinchEvent("gesturechange", { scale: 4, clientX: 10, clientY: 20 });
    target.dispatchEvent(change);
    expect(change.defaultPrevented).toBe(true);
    expect(ui.getState().viewport).toEqual({ x: 0, y: 0, scale: 4 });
    target.dispatchEvent(createPinchEvent("gestureend", { scale: 4, clientX: 10, clientY: 20 }));
    stop();
    target.dispatchEvent(createPinchEvent("gesturestart", { scale: 1, clientX: 10, clientY: 20 }));
    target.dispatchEvent(createPinchEvent("gesturechange", { scale: 2, clientX: 10, clientY: 20 }));
    expect(scale()).toBe(4);
  });
});

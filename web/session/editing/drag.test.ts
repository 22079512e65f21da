import { beforeEach, describe, expect, it, vi } from "vitest";
import { dragActive, startDrag, type DragCallbacks } from "./drag";

/** A window stand-in whose animation frames run when `frame()` is called. */
function fakeWindow() {
  const target = new EventTarget() as EventTarget & Window & { frame(): void };
  let queued: FrameRequestCallback[] = [];
  Object.assign(target, {
    requestAnimationFrame: (cb: FrameRequestCallback) => queued.push(cb),
    cancelAnimationFrame: () => (queued = []),
    frame: () => {
      const run = queued;
      queued = [];
      for (const cb of run) cb(0);
    },
  });
  return target;
}

function pointer(type: string, x: number, y: number, pointerId = 1) {
  return Object.assign(new Event(type, { cancelable: true }), { clientX: x, clientY: y, pointerId }) as unknown as PointerEvent;
}

function key(name: string) {
  return Object.assign(new Event("keydown", { cancelable: true, bubbles: true }), { key: name }) as unknown as KeyboardEvent;
}

let win: ReturnType<typeof fakeWindow>;
let calls: DragCallbacks & { log: string[] };

beforeEach(() => {
  win = fakeWindow();
  const log: string[] = [];
  calls = {
    log,
    move: vi.fn((e: PointerEvent) => log.push(`move ${e.clientX},${e.clientY}`)),
    up: vi.fn((e: PointerEvent, moved: boolean) => log.push(`up ${moved}`)),
    cancel: vi.fn(() => log.push("cancel")),
  };
});

const press = (x = 10, y = 10, pointerId = 1) => ({ pointerId, clientX: x, clientY: y, view: win });

describe("startDrag", () => {
  it("treats travel under the threshold as a click: no move, up says it never started", () => {
    startDrag(press(), calls);
    win.dispatchEvent(pointer("pointermove", 12, 11));
    win.frame();
    win.dispatchEvent(pointer("pointerup", 12, 11));
    expect(calls.log).toEqual(["up false"]);
    expect(dragActive()).toBe(false);
  });

  it("hands on the latest move once per frame and a final move with the up event", () => {
    startDrag(press(), calls);
    win.dispatchEvent(pointer("pointermove", 20, 10));
    win.dispatchEvent(pointer("pointermove", 30, 10));
    win.dispatchEvent(pointer("pointermove", 9, 10, 2));
    win.frame();
    win.dispatchEvent(pointer("pointerup", 31, 12));
    expect(calls.log).toEqual(["move 30,10", "move 31,12", "up true"]);
  });

  it("cancels on Escape in the capture phase, stops it and leaves no drag active", () => {
    startDrag(press(), calls);
    expect(dragActive()).toBe(true);
    const later = vi.fn();
    win.addEventListener("keydown", later);
    const esc = key("Escape");
    win.dispatchEvent(esc);
    win.dispatchEvent(pointer("pointermove", 40, 40));
    win.frame();
    win.dispatchEvent(pointer("pointerup", 40, 40));
    expect(calls.log).toEqual(["cancel"]);
    expect(esc.defaultPrevented).toBe(true);
    expect(later).not.toHaveBeenCalled();
    expect(dragActive()).toBe(false);
  });

  it("leaves the active set on cancel and on stop, and a stopped drag calls nothing", () => {
    startDrag(press(0, 0, 5), calls);
    win.dispatchEvent(pointer("pointercancel", 0, 0, 5));
    expect(dragActive()).toBe(false);
    const stop = startDrag(press(0, 0, 6), calls);
    stop();
    win.dispatchEvent(pointer("pointerup", 50, 50, 6));
    expect(dragActive()).toBe(false);
    expect(calls.log).toEqual(["cancel"]);
  });

  it("starts at once with threshold 0", () => {
    startDrag(press(), calls, 0);
    win.dispatchEvent(pointer("pointermove", 11, 10));
    win.frame();
    win.dispatchEvent(pointer("pointerup", 11, 10));
    expect(calls.log).toEqual(["move 11,10", "move 11,10", "up true"]);
  });
});

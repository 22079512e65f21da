// Wheel, pinch and pan on the canvas: scrolling pans, scrolling with Control or
// Command (and a touchpad pinch reported that way) zooms about the pointer, and the
// pinch gesture events zoom too. Small zoom steps stick briefly to fixed zoom levels.

import type { Point } from "./viewport";
import { zoomAt } from "./viewport";
import type { UiStore } from "./ui-store";

/** A wheel sequence decides between pan and zoom only after a pause longer than this. */
export const KIND_SWITCH_PAUSE_MS = 100;
/** `gesture` stays true this long after the last event. */
export const GESTURE_FLAG_HOLD_MS = 150;
/** Multipliers of wheel deltas by delta mode: pixels, lines, pages. */
export const DELTA_FACTORS: readonly number[] = [1, 16, 800];
export const ZOOM_RATE = 0.01;
/** The largest deltaY one wheel event may contribute to a zoom. */
export const DELTA_CLAMP = 40;
export const ZOOM_STOPS: readonly number[] = [0.01, 0.05, 0.1, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64];
/** Only steps with |ln(factor)| below this can stick to a stop. */
export const SMALL_STEP = 0.05;
export const STOP_HOLD_MS = 160;
/** The accumulated |ln(factor)| that tears the zoom away from a stop before the hold ends. */
export const STOP_PULL = 0.08;

/** The pinch event names; the host forwards touchpad pinches as these where the engine has none. */
export const GESTURE_EVENTS = ["gesturestart", "gesturechange", "gestureend"] as const;
export const CANVAS_INPUT_EVENTS = ["wheel", ...GESTURE_EVENTS] as const;

/** What the handler reads of an event: a wheel event, or a pinch event with its `scale`. */
export interface CanvasInputEvent {
  type: string;
  clientX?: number;
  clientY?: number;
  deltaX?: number;
  deltaY?: number;
  deltaMode?: number;
  ctrlKey?: boolean;
  metaKey?: boolean;
  scale?: number;
  preventDefault(): void;
}

export interface GestureContext {
  ui: UiStore;
  /** Client coordinates to host coordinates. */
  clientToHost: (x: number, y: number) => Point;
  /** Milliseconds; defaults to `performance.now`. */
  now?: () => number;
}

export interface GestureHandler {
  handle(event: CanvasInputEvent, offset?: Point): void;
  dispose(): void;
}

interface StopHold {
  stop: number;
  until: number;
  pull: number;
}

/** The stop holder: picks the next scale so that slow zooming rests on the zoom stops for a moment. */
export function createStopHolder() {
  let held: StopHold | null = null;
  return {
    reset() {
      held = null;
    },
    get held(): Readonly<StopHold> | null {
      return held;
    },
    choose(current: number, factor: number, now: number): number {
      const r = Math.log(factor);
      if (held) {
        held.pull += r;
        if (now < held.until && Math.abs(held.pull) < STOP_PULL) return held.stop;
        const released = held.stop * Math.exp(held.pull);
        held = null;
        return released;
      }
      const candidate = current * factor;
      if (Math.abs(r) >= SMALL_STEP) return candidate;
      const crossed = ZOOM_STOPS.find((stop) => (current < stop && candidate >= stop) || (current > stop && candidate <= stop));
      if (crossed === undefined) return candidate;
      held = { stop: crossed, until: now + STOP_HOLD_MS, pull: 0 };
      return crossed;
    },
  };
}

function deltaFactor(mode: number | undefined): number {
  return DELTA_FACTORS[mode ?? 0] ?? 1;
}

export function createGestureHandler(ctx: GestureContext): GestureHandler {
  const { ui } = ctx;
  const now = ctx.now ?? (() => performance.now());
  const stops = createStopHolder();
  let kind: "pan" | "zoom" = "pan";
  let lastWheel = -Infinity;
  let pinchBase: number | null = null;
  let flagTimer: ReturnType<typeof setTimeout> | null = null;

  const markGesture = () => {
    if (!ui.getState().gesture) ui.setState({ gesture: true, hover: null });
    if (flagTimer !== null) clearTimeout(flagTimer);
    flagTimer = setTimeout(() => {
      flagTimer = null;
      if (pinchBase === null) ui.setState({ gesture: false });
    }, GESTURE_FLAG_HOLD_MS);
  };

  const zoomAbout = (factor: number, clientX: number, clientY: number, offset: Point) => {
    const point = ctx.clientToHost(clientX + offset.x, clientY + offset.y);
    const { viewport } = ui.getState();
    const scale = stops.choose(viewport.scale, factor, now());
    if (scale !== viewport.scale) ui.setState({ viewport: zoomAt(viewport, scale / viewport.scale, point) });
    markGesture();
  };

  const wheel = (e: CanvasInputEvent, offset: Point) => {
    e.preventDefault();
    if (pinchBase !== null) return;
    const f = deltaFactor(e.deltaMode);
    const dx = (e.deltaX ?? 0) * f;
    const dy = (e.deltaY ?? 0) * f;
    const t = now();
    if (t - lastWheel > KIND_SWITCH_PAUSE_MS) kind = e.ctrlKey || e.metaKey ? "zoom" : "pan";
    lastWheel = t;
    if (kind === "zoom") {
      zoomAbout(Math.exp(-Math.min(DELTA_CLAMP, Math.max(-DELTA_CLAMP, dy)) * ZOOM_RATE), e.clientX ?? 0, e.clientY ?? 0, offset);
      return;
    }
    const { viewport } = ui.getState();
    ui.setState({ viewport: { ...viewport, x: viewport.x - dx, y: viewport.y - dy } });
    markGesture();
  };

  const pinch = (e: CanvasInputEvent, offset: Point) => {
    e.preventDefault();
    // Hosts that report only the pinch may leave the scale out of the start and end events.
    const scale = typeof e.scale === "number" && Number.isFinite(e.scale) ? e.scale : 0;
    if (e.type === "gesturestart") {
      stops.reset();
      pinchBase = scale || 1;
    } else if (e.type === "gesturechange") {
      if (pinchBase === null || scale === 0) return;
      const factor = scale / pinchBase;
      pinchBase = scale;
      zoomAbout(factor, e.clientX ?? 0, e.clientY ?? 0, offset);
    } else if (e.type === "gestureend") {
      pinchBase = null;
      markGesture();
    }
  };

  return {
    handle(event, offset = { x: 0, y: 0 }) {
      if (event.type === "wheel") wheel(event, offset);
      else if ((GESTURE_EVENTS as readonly string[]).includes(event.type)) pinch(event, offset);
    },
    dispose() {
      if (flagTimer !== null) clearTimeout(flagTimer);
      flagTimer = null;
      pinchBase = null;
    },
  };
}

/** Sends the canvas input events of an element to the handler; not passive, so default scrolling and page zoom can be prevented. */
export function listenForCanvasInput(target: EventTarget, handle: (event: Event) => void): () => void {
  const listener = (e: Event) => handle(e);
  for (const name of CANVAS_INPUT_EVENTS) target.addEventListener(name, listener, { passive: false });
  return () => {
    for (const name of CANVAS_INPUT_EVENTS) target.removeEventListener(name, listener);
  };
}

/** A pinch event as the engine's own gesture events carry it, for hosts that only report the pinch. */
export function createPinchEvent(type: (typeof GESTURE_EVENTS)[number], init: { scale: number; clientX: number; clientY: number }): Event {
  const event = new Event(type, { bubbles: true, cancelable: true });
  Object.defineProperties(event, {
    scale: { value: init.scale },
    clientX: { value: init.clientX },
    clientY: { value: init.clientY },
  });
  return event;
}

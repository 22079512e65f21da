// A value the canvas companions draw from the live canvas: recomputed at most once per
// animation frame after the UI store, the canvas surface, the history or the window size
// changed, and replaced only when it differs from the one before.

import { useEffect, useState } from "react";
import type { UiState } from "../ui-store";
import type { TabContext } from "../../design/context";

export interface LiveValueOptions {
  /** Which UI store changes count; all of them when absent. */
  filter?: (now: UiState, before: UiState) => boolean;
  /** One more source of changes. */
  watch?: (changed: () => void) => () => void;
}

export interface LiveValue<T> {
  get(): T;
  subscribe(listener: () => void): () => void;
  stop(): void;
}

export function liveCanvasValue<T>(
  ctx: Pick<TabContext, "ui" | "surface" | "session">, initial: T, compute: () => T, equal: (a: T, b: T) => boolean, options: LiveValueOptions = {},
): LiveValue<T> {
  let value = initial;
  let frame: number | null = null;
  const listeners = new Set<() => void>();
  const run = () => {
    frame = null;
    const next = compute();
    if (equal(value, next)) return;
    value = next;
    for (const l of [...listeners]) l();
  };
  const schedule = () => {
    if (frame === null) frame = requestAnimationFrame(run);
  };
  const stops = [
    ctx.ui.subscribe((now, before) => {
      if (!options.filter || options.filter(now, before)) schedule();
    }),
    ctx.surface.subscribe(schedule),
    ctx.session.history.subscribe(schedule),
    options.watch?.(schedule) ?? (() => {}),
  ];
  window.addEventListener("resize", schedule);
  schedule();
  return {
    get: () => value,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    stop() {
      if (frame !== null) cancelAnimationFrame(frame);
      frame = null;
      for (const stop of stops) stop();
      window.removeEventListener("resize", schedule);
      listeners.clear();
    },
  };
}

/** The live value in a component, for as long as it is mounted. */
export function useLiveCanvasValue<T>(
  ctx: Pick<TabContext, "ui" | "surface" | "session">, initial: T, compute: () => T, equal: (a: T, b: T) => boolean, options?: LiveValueOptions,
): T {
  const [value, setValue] = useState(initial);
  useEffect(() => {
    const live = liveCanvasValue(ctx, initial, compute, equal, options);
    const stop = live.subscribe(() => setValue(live.get()));
    return () => {
      stop();
      live.stop();
    };
    // The computation is fixed for the life of the component; only a new context starts a new subscription.
  }, [ctx]);
  return value;
}

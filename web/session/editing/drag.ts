// The drag routine every canvas gesture runs on: it waits for the pointer to travel
// past a threshold, hands moves on once per animation frame, and ends on release,
// on cancel or on Escape, which it takes before any other Escape handler.

export const DRAG_THRESHOLD = 3;

export interface DragCallbacks {
  move(event: PointerEvent): void;
  up(event: PointerEvent, moved: boolean): void;
  cancel(): void;
}

/** What a press hands the routine: a pointer event, or anything shaped like one. */
export type PressEvent = Pick<PointerEvent, "pointerId" | "clientX" | "clientY"> & { target?: EventTarget | null; view?: Window | null };

// The pointers of the drags under way; the Escape ladder asks whether any is.
const active = new Set<number>();

export function dragActive(): boolean {
  return active.size > 0;
}

export function startDrag(press: PressEvent, callbacks: DragCallbacks, threshold = DRAG_THRESHOLD): () => void {
  const win: Window = press.view ?? window;
  const id = press.pointerId;
  active.add(id);
  let started = threshold <= 0;
  let pending: PointerEvent | null = null;
  let frame: number | null = null;
  let done = false;

  const flush = () => {
    frame = null;
    const event = pending;
    pending = null;
    if (event && !done) callbacks.move(event);
  };
  const onMove = (e: PointerEvent) => {
    if (e.pointerId !== id) return;
    if (!started) {
      if (Math.hypot(e.clientX - press.clientX, e.clientY - press.clientY) < threshold) return;
      started = true;
    }
    pending = e;
    if (frame === null) frame = win.requestAnimationFrame(flush);
  };
  // Ends the drag: listeners off and the pointer out of the active set, whichever way it ends.
  const finish = () => {
    if (done) return false;
    done = true;
    active.delete(id);
    win.removeEventListener("pointermove", onMove);
    win.removeEventListener("pointerup", onUp);
    win.removeEventListener("pointercancel", onCancel);
    win.removeEventListener("keydown", onKey, true);
    if (frame !== null) win.cancelAnimationFrame(frame);
    frame = null;
    pending = null;
    return true;
  };
  const onUp = (e: PointerEvent) => {
    if (e.pointerId !== id || !finish()) return;
    if (started) callbacks.move(e);
    callbacks.up(e, started);
  };
  const onCancel = (e: PointerEvent) => {
    if (e.pointerId !== id || !finish()) return;
    callbacks.cancel();
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key !== "Escape") return;
    e.preventDefault();
    // Nothing else hears this Escape, not even a later listener on the window itself.
    e.stopImmediatePropagation();
    if (finish()) callbacks.cancel();
  };
  win.addEventListener("pointermove", onMove);
  win.addEventListener("pointerup", onUp);
  win.addEventListener("pointercancel", onCancel);
  win.addEventListener("keydown", onKey, true);
  return () => {
    finish();
  };
}

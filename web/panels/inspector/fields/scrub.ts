// Dragging a field's label scrubs its number: the pointer is locked where the engine allows it and paints so that
// a lock does no harm, and every 2 px of horizontal movement is one step written under one merge key for the gesture.

import type { PointerEvent as ReactPointerEvent } from "react";
import { paintsOnCpu } from "../../../shell/env";
import { createLogger } from "../../../shell/log";
import { scrubMergeKey, ScrubSteps, stepFactor, stepped, type NumberRange } from "./field-math";

const log = createLogger("PropertiesPanel");

export const POINTER_LOCK_FAILED = "Could not lock the pointer for a scrub:";

export interface ScrubTarget {
  label: string;
  range: NumberRange;
  /** The number the scrub starts from. */
  start(): number;
  write(value: number, mergeKey: string): void;
}

/** Asks for pointer lock; a refusal (WebKitGTK may refuse) is logged and the scrub goes on without it. */
function lockPointer(element: Element): void {
  try {
    const asked = (element.requestPointerLock as (() => Promise<void> | void) | undefined)?.call(element);
    if (asked && typeof asked.catch === "function") asked.catch((error: unknown) => log.warn(POINTER_LOCK_FAILED, error));
  } catch (error) {
    log.warn(POINTER_LOCK_FAILED, error);
  }
}

/**
 * Starts a scrub from a primary-button press on the label; returns false when the press is not one. A web view
 * that paints on the CPU (WebKitGTK without compositing) stops showing the page once a pointer lock ends, until
 * the window is resized, so there the pointer is not locked and the scrub follows its position.
 */
export function startScrub(event: ReactPointerEvent<HTMLElement>, target: ScrubTarget, lock = !paintsOnCpu): boolean {
  if (event.button !== 0) return false;
  event.preventDefault();
  const element = event.currentTarget;
  const pointer = event.pointerId;
  const key = scrubMergeKey(Date.now(), target.label);
  const steps = new ScrubSteps();
  let value = target.start();
  let lastX = event.clientX;
  element.setPointerCapture?.(pointer);
  if (lock) lockPointer(element);
  const locked = () => typeof document !== "undefined" && document.pointerLockElement === element;

  const move = (e: PointerEvent) => {
    if (e.pointerId !== pointer) return;
    // A locked pointer stays put and reports only its movement.
    const dx = locked() ? e.movementX : e.clientX - lastX;
    lastX = e.clientX;
    const n = steps.take(dx);
    if (n === 0) return;
    const next = stepped(value, n * stepFactor(e), target.range);
    if (next === value) return;
    value = next;
    target.write(value, key);
  };
  const end = (e: PointerEvent) => {
    if (e.pointerId !== pointer) return;
    element.removeEventListener("pointermove", move);
    element.removeEventListener("pointerup", end);
    element.removeEventListener("pointercancel", end);
    if (locked()) document.exitPointerLock?.();
  };
  element.addEventListener("pointermove", move);
  element.addEventListener("pointerup", end);
  element.addEventListener("pointercancel", end);
  return true;
}

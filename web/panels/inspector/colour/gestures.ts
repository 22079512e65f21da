// Small pieces of input handling shared by the picker, the colour field and the gradient editor.

import type { KeyboardEvent, PointerEvent } from "react";

/** Enter commits a text box, Escape reverts it. */
export function commitKeys(commit: () => void, revert: () => void) {
  return (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") (event.preventDefault(), commit());
    else if (event.key === "Escape") (event.preventDefault(), revert());
  };
}

/**
 * Follows a press until its release: the pointer is captured by the pressed element and every move
 * is passed on, so that a drag can leave the element's box.
 */
export function followPointer(event: PointerEvent<Element>, onMove: (x: number, y: number) => void): void {
  const target = event.currentTarget;
  target.setPointerCapture?.(event.pointerId);
  const move = (e: Event) => onMove((e as globalThis.PointerEvent).clientX, (e as globalThis.PointerEvent).clientY);
  const up = () => {
    target.removeEventListener("pointermove", move);
    target.removeEventListener("pointerup", up);
  };
  target.addEventListener("pointermove", move);
  target.addEventListener("pointerup", up);
}

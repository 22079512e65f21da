// The pointer tools the editing features lend the canvas overlays: what a press on a
// resize handle or a frame label starts, and what the "Stories" button opens. A
// feature that is not there leaves its entry out, and the overlay then does only its
// own part (a label still selects; a handle does nothing).

import type { UiStore } from "../ui-store";
import type { HandleName } from "./geometry";

export interface CanvasPointerTools {
  /** Starts the resize drag of one layer by one handle. */
  startResize?(id: string, handle: HandleName, event: PointerEvent): void;
  /** Switches a text layer's sizing for the side of a double-clicked handle. */
  resizeText?(id: string, handle: HandleName): void;
  /** Starts the move drag of a frame pressed on its label. */
  startMove?(id: string, event: PointerEvent): void;
  /** Opens the component workbench on a component with its props' default values. */
  openStories?(component: string): void;
  /** What the input layer does with a press, a pointer move, the pointer leaving, a double-click and a context menu. */
  press?(event: PointerEvent): void;
  hover?(event: PointerEvent): void;
  leave?(event: PointerEvent): void;
  doubleClick?(event: MouseEvent): void;
  contextMenu?(event: MouseEvent): void;
  /** Whether a drag over the input layer may drop there; a drop then goes to `drop`. */
  acceptsDrop?(event: DragEvent): boolean;
  drop?(event: DragEvent): void;
}

const tools = new WeakMap<UiStore, CanvasPointerTools>();

/** The tools lent to the canvas of the tab with this UI store (none by default). */
export function canvasPointerTools(ui: UiStore): CanvasPointerTools {
  return tools.get(ui) ?? {};
}

/** Lends tools to one tab's canvas, merged over what it has; gives the function that takes them back. */
export function lendCanvasPointerTools(ui: UiStore, lent: CanvasPointerTools): () => void {
  const before = canvasPointerTools(ui);
  tools.set(ui, { ...before, ...lent });
  return () => {
    const now = { ...canvasPointerTools(ui) };
    for (const key of Object.keys(lent) as (keyof CanvasPointerTools)[]) if (now[key] === lent[key]) delete now[key];
    tools.set(ui, now);
  };
}

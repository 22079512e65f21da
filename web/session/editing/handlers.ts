// What other editing features lend the canvas press and click routing of a tab: the
// path editor, the drawing tools, comments, text editing, vector parts and drops. A
// feature that is not there leaves its entry out, and the routing then does nothing
// for it.

import type { UiStore } from "../canvas/ui-store";
import type { HandleName } from "../canvas/view/geometry";
import type { Point } from "../canvas/viewport";

export interface EditingHandlers {
  /** The path editor's press while a path is edited; true when it took the press. */
  pathEditorPress?(event: PointerEvent): boolean;
  /** Ends path editing. */
  endPathEdit?(): void;
  /** Toggles the smoothness of the anchor under a double-click while a path is edited. */
  toggleAnchor?(event: MouseEvent): void;
  /** Tries to edit the path of a layer (the click chain picks the shape); false for a layer that is not a vector. */
  enterPathEdit?(id: string, chain?: readonly string[]): boolean;
  penPress?(event: PointerEvent): void;
  /** Ends the pen path being drawn, keeping what was drawn. */
  finishPen?(): void;
  /** A key while a pen path is drawn, before the path tools; true when the pen took it. */
  penKey?(event: KeyboardEvent): boolean;
  /** A key while a pen path is drawn or a path edited; true when the path tools took it. */
  pathKey?(event: KeyboardEvent): boolean;
  pencilPress?(event: PointerEvent): void;
  /** Opens a comment draft on a layer, pinned at a point relative to the layer's box (0 to 1). */
  commentDraft?(layerId: string | null, at: Point, event: PointerEvent): void;
  /** The drawing gesture of a shape, frame, text or image tool. */
  drawPress?(tool: string, event: PointerEvent): void;
  /** Turns the rotation zone of the selected vector parts into a rotation. */
  rotatePress?(ids: string[], event: PointerEvent): void;
  moveVectorParts?(ids: string[], event: PointerEvent, onClick: () => void): void;
  resizeVectorPart?(id: string, handle: HandleName, event: PointerEvent): void;
  /** Arrow keys with only vector parts selected, in canvas units; true when an entry was recorded. */
  nudgeVectorParts?(ids: string[], dx: number, dy: number): boolean;
  /** Starts inline text editing of a layer. */
  editText?(id: string): void;
  /** Opens the editor of an SVG text element. */
  editSvgText?(id: string): void;
  /** Whether a drag carrying this data may drop on the canvas. */
  acceptsDrop?(transfer: DataTransfer): boolean;
  /** Takes a drop of a component, image files, HTML or text at a point in host coordinates. */
  drop?(event: DragEvent, point: Point): void;
  /** Inserts an instance of a component at a host point and selects it; throws when it cannot. */
  insertComponentAt?(component: string, point: Point): void;
}

const lent = new WeakMap<UiStore, EditingHandlers>();

export function editingHandlers(ui: UiStore): EditingHandlers {
  return lent.get(ui) ?? {};
}

/** Lends handlers to one tab, merged over what it has; gives the function that takes them back. */
export function lendEditingHandlers(ui: UiStore, handlers: EditingHandlers): () => void {
  lent.set(ui, { ...editingHandlers(ui), ...handlers });
  return () => {
    const now = { ...editingHandlers(ui) };
    for (const key of Object.keys(handlers) as (keyof EditingHandlers)[]) if (now[key] === handlers[key]) delete now[key];
    lent.set(ui, now);
  };
}

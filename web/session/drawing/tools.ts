// Choosing a canvas tool: a shape is remembered as the last shape, the image tool first
// asks for a picture, and leaving the pen keeps the path drawn so far.

import { parseString, persistentStore } from "../../shell/preferences";
import type { Tool, UiStore } from "../canvas/ui-store";
import { editingHandlers } from "../editing/handlers";

export const SHAPE_TOOLS: readonly Tool[] = ["rectangle", "ellipse", "line", "arrow", "polygon", "star"];
export const isShapeTool = (tool: string): tool is Tool => (SHAPE_TOOLS as readonly string[]).includes(tool);

export const LAST_SHAPE_KEY = "plovik:last-shape";

/** The shape the rail's shapes button shows when the tool is not a shape. */
export const lastShape = persistentStore<Tool>(LAST_SHAPE_KEY, (v) => {
  const name = parseString("rectangle")(v);
  return isShapeTool(name) ? name : "rectangle";
});

/** What the image tool asks before it becomes the tool; the drawing tools lend it. */
const sourceAskers = new WeakMap<UiStore, () => void>();

export function lendImageSourceAsker(ui: UiStore, ask: () => void): () => void {
  sourceAskers.set(ui, ask);
  return () => {
    if (sourceAskers.get(ui) === ask) sourceAskers.delete(ui);
  };
}

/** Chooses a canvas tool: ignored in a version preview; a shape is remembered; the hover goes. */
export function chooseTool(ctx: { ui: UiStore }, tool: Tool, unavailable?: () => void): void {
  const { ui } = ctx;
  if (ui.getState().readOnly) return;
  if (tool === "image") {
    const ask = sourceAskers.get(ui);
    if (ask) ask();
    else unavailable?.();
    return;
  }
  const { pen } = ui.getState();
  if (tool !== "pen" && pen && !pen.freehand) {
    const finish = editingHandlers(ui).finishPen;
    if (finish) finish();
    else ui.setState({ pen: null });
  }
  if (isShapeTool(tool)) lastShape.setState(tool, true);
  ui.setState({ tool, hover: null });
}

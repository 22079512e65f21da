// Puts the drawing tools on one tab: the presses of the drawing tools, the pen's keys,
// hover and finish, and the image tool's question.

import { insertInstanceAtPoint } from "./instance";
import type { Tool } from "../canvas/ui-store";
import type { Point } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { lendEditingHandlers } from "../editing/handlers";
import { drawBox, drawLine, insertArrow, insertBox, insertLine, lineEnd } from "./draw";
import { chooseImageSource } from "./images";
import { containerAt, type Inserted } from "./insert";
import { finishPen, penHover, penKey, penPress } from "./pen";
import { pencilPress } from "./pencil";
import type { BoxTool } from "./templates";
import { lendImageSourceAsker } from "./tools";

const BOX_TOOLS = new Set<string>(["frame", "rectangle", "ellipse", "text", "image", "polygon", "star"]);

/** The drawing gesture of a tool other than the pen and pencil. */
export function draw(ctx: TabContext, event: PointerEvent, tool: string): void {
  if (tool === "line" || tool === "arrow") drawLine(ctx, tool, event);
  else if (BOX_TOOLS.has(tool)) drawBox(ctx, tool as BoxTool, event);
}

/** What a click with the tool at a host point makes, as quick insert offers it. */
export function insertAtPoint(ctx: TabContext, tool: Tool, at: Point): Inserted | null {
  const container = containerAt(ctx, at);
  if (BOX_TOOLS.has(tool)) return insertBox(ctx, tool as BoxTool, { ...at, width: 0, height: 0 }, container);
  const end = lineEnd(at, null, ctx.ui.getState().viewport.scale);
  if (tool === "line") return insertLine(ctx, at, end, container);
  return tool === "arrow" ? insertArrow(ctx, at, end, container) : null;
}

export function installDrawing(ctx: TabContext, win: Window = window): () => void {
  const giveBack = lendEditingHandlers(ctx.ui, {
    drawPress: (tool, event) => draw(ctx, event, tool),
    penPress: (event) => penPress(ctx, event),
    pencilPress: (event) => pencilPress(ctx, event),
    finishPen: () => void finishPen(ctx),
    penKey: (event) => penKey(ctx, event),
    // A component dropped from the Components panel; the clipboard's drop handler asks for it.
    insertComponentAt: (component, point) => void insertInstanceAtPoint(ctx, component, point),
  });
  const stopAsking = lendImageSourceAsker(ctx.ui, () => void chooseImageSource(ctx));
  const onMove = (event: PointerEvent) => penHover(ctx, event);
  win.addEventListener("pointermove", onMove);
  return () => {
    win.removeEventListener("pointermove", onMove);
    stopAsking();
    giveBack();
  };
}

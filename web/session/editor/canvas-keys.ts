// The keyboard of a design tab's canvas: the Escape ladder and the pen and path keys in
// the capture phase, then the bound keys of the tools, the selection, opacity, zoom and
// frames, and the arrow keys. None acts on a field or inside a dialog, menu or list box,
// and a press another route ran (a menu shortcut) is not run again.

import { tinykeys, type KeybindingsMap } from "tinykeys";
import { hostPresent } from "../../shell/env";
import { commandBindings } from "../../shell/menus/commands";
import { isTypingTarget, keyWasHandled, markKeyHandled } from "../../shell/menus/keys";
import type { Tool } from "../canvas/ui-store";
import type { TabContext } from "../design/context";
import { dragActive } from "../editing/drag";
import { editingHandlers } from "../editing/handlers";
import { isTextLayer } from "../editing/queries";
import { openQuickInsert } from "../quick-insert";
import { selectChildren, selectFrame, selectParent, selectSibling } from "../editing/selection";
import { chooseTool } from "./actions";
import { nudgeSelection, setOpacity, deleteSelection } from "./arrange";
import { editable, mayEdit, notTyping, viewing, writable } from "./guards";
import { switchPreview, zoomTo, zoomToFit, zoomToSelection } from "./view";

/** One bound canvas key: the command it stands for, its bindings, when it acts and what it does. */
export interface CanvasKey {
  id: string;
  keys: readonly string[];
  guard: (ctx: TabContext, event: KeyboardEvent) => boolean;
  run: (ctx: TabContext, event: KeyboardEvent) => void;
}

export const TOOLS: readonly Tool[] = [
  "select", "hand", "frame", "rectangle", "ellipse", "line", "arrow", "polygon", "star", "text", "pen", "pencil", "image", "comment",
];

const NUDGE = 1;
const NUDGE_SHIFTED = 10;

/** Tab moves the selection only while no control has the focus. */
function targetIsDocument(event: KeyboardEvent): boolean {
  const target = event.target as Node | null;
  if (!target) return false;
  const doc = target.ownerDocument ?? (target as Document);
  return target === doc || target === doc.body || target === doc.documentElement;
}

/** Enter: one selected text layer or SVG text starts its text editing when text editing is there, else the children are selected. */
function enterSelection(ctx: TabContext): void {
  const { selection } = ctx.ui.getState();
  const { editText, editSvgText, enterPathEdit } = editingHandlers(ctx.ui);
  const doc = ctx.session.store.document();
  const node = selection.length === 1 ? doc.nodes.get(selection[0]) : undefined;
  if (node && editText && isTextLayer(doc, node.id)) editText(node.id);
  else if (node?.kind === "element" && (node.tag === "text" || node.tag === "tspan") && node.parentId !== null && editSvgText) editSvgText(node.id);
  else if (!(node && enterPathEdit?.(node.id))) selectChildren(ctx);
}

const digitOf = (event: KeyboardEvent) => Number(/^Digit(\d)$/.exec(event.code)?.[1] ?? event.key);

const hasSelection = (ctx: TabContext) => ctx.ui.getState().selection.length > 0;

/** The bound canvas keys of this platform (Backspace deletes only in the host; the browser's menu shortcut has it). */
export function canvasKeys(host: boolean = hostPresent): CanvasKey[] {
  const editKeys = (ctx: TabContext) => editable(ctx);
  return [
    ...TOOLS.map((tool): CanvasKey => ({
      id: `tool.${tool}`, keys: commandBindings(`tool.${tool}`), guard: (ctx) => mayEdit(ctx) && notTyping(ctx), run: (ctx) => chooseTool(ctx, tool),
    })),
    { id: "selection.selectChildren", keys: commandBindings("selection.selectChildren"), guard: editKeys, run: enterSelection },
    { id: "selection.selectParent", keys: ["Shift+Enter"], guard: editKeys, run: selectParent },
    { id: "selection.setOpacity", keys: commandBindings("selection.setOpacity"), guard: editKeys, run: (ctx, e) => void setOpacity(ctx, digitOf(e)) },
    {
      id: "selection.selectNext", keys: commandBindings("selection.selectNext"),
      guard: (ctx, e) => targetIsDocument(e) && editable(ctx) && hasSelection(ctx), run: (ctx) => selectSibling(ctx, 1),
    },
    {
      id: "selection.selectPrevious", keys: commandBindings("selection.selectPrevious"),
      guard: (ctx, e) => targetIsDocument(e) && editable(ctx) && hasSelection(ctx), run: (ctx) => selectSibling(ctx, -1),
    },
    { id: "edit.redo", keys: ["$mod+KeyY"], guard: writable, run: (ctx) => void ctx.session.history.redo() },
    { id: "view.togglePreview", keys: commandBindings("view.togglePreview"), guard: () => true, run: switchPreview },
    { id: "view.zoom100", keys: commandBindings("view.zoom100"), guard: viewing, run: (ctx) => zoomTo(ctx, 1) },
    { id: "view.zoomFit", keys: commandBindings("view.zoomFit"), guard: viewing, run: (ctx) => void zoomToFit(ctx) },
    { id: "view.zoomSelection", keys: commandBindings("view.zoomSelection"), guard: viewing, run: (ctx) => void zoomToSelection(ctx) },
    { id: "view.nextFrame", keys: commandBindings("view.nextFrame"), guard: viewing, run: (ctx) => void selectFrame(ctx, 1) },
    { id: "view.previousFrame", keys: commandBindings("view.previousFrame"), guard: viewing, run: (ctx) => void selectFrame(ctx, -1) },
    { id: "selection.delete", keys: host ? ["Delete", "Backspace"] : ["Delete"], guard: editKeys, run: (ctx) => void deleteSelection(ctx) },
    { id: "insert.quick", keys: commandBindings("insert.quick"), guard: editKeys, run: openQuickInsert },
  ];
}

/** The arrow keys: 1 canvas unit, 10 with Shift. */
export function arrowKeys(): CanvasKey[] {
  const arrows: Array<[string, number, number]> = [["ArrowLeft", -1, 0], ["ArrowRight", 1, 0], ["ArrowUp", 0, -1], ["ArrowDown", 0, 1]];
  return arrows.flatMap(([key, x, y]) => [
    { id: "nudge", keys: [key], guard: editable, run: (ctx: TabContext) => void nudgeSelection(ctx, x * NUDGE, y * NUDGE) },
    { id: "nudge", keys: [`Shift+${key}`], guard: editable, run: (ctx: TabContext) => void nudgeSelection(ctx, x * NUDGE_SHIFTED, y * NUDGE_SHIFTED) },
  ]);
}

/** What Escape steps back from, the first that applies. */
export type EscapeState = "gesture" | "text" | "pen" | "path" | "version" | "preview" | "parent" | "tool";

export function escapeState(ctx: TabContext): EscapeState {
  const s = ctx.ui.getState();
  if (dragActive()) return "gesture";
  if (s.editingText !== null) return "text";
  if (s.pen && !s.pen.freehand) return "pen";
  if (s.pathEdit) return "path";
  if (s.readOnly) return "version";
  if (s.mode === "preview") return "preview";
  return s.tool === "select" ? "parent" : "tool";
}

/** Takes the Escape ladder's step; false when Escape is left to others (a drag, text editing, nothing selected). */
export function escapeStep(ctx: TabContext): boolean {
  const { ui } = ctx;
  const handlers = editingHandlers(ui);
  switch (escapeState(ctx)) {
    case "gesture":
    case "text":
      return false;
    case "pen":
      if (handlers.finishPen) handlers.finishPen();
      else ui.setState({ pen: null });
      return true;
    case "path":
      if (handlers.endPathEdit) handlers.endPathEdit();
      else ui.setState({ pathEdit: null });
      return true;
    case "version":
      ui.getState().readOnly?.exit();
      return true;
    case "preview":
      switchPreview(ctx);
      return true;
    case "tool":
      chooseTool(ctx, "select");
      return true;
    case "parent":
      if (ui.getState().selection.length === 0) return false;
      selectParent(ctx);
      return true;
  }
}

/** The path tools' turn at a key: only while a pen path is drawn or a path edited, and only what they take. */
export function claimPathKey(ctx: TabContext, event: KeyboardEvent): boolean {
  const { pen, pathEdit } = ctx.ui.getState();
  if (!(pen && !pen.freehand) && !pathEdit) return false;
  const handlers = editingHandlers(ctx.ui);
  if (pen && !pen.freehand && handlers.penKey?.(event)) return true;
  return handlers.pathKey?.(event) ?? false;
}

const innermost = (event: Event): EventTarget | null => event.composedPath?.()[0] ?? event.target;
const FORM_FIELDS = "[contenteditable],input,select,textarea";

/** The binding library's own filter, plus the typing targets and presses another route ran. */
function skipped(event: KeyboardEvent, repeats: boolean): boolean {
  if ((!repeats && event.repeat) || event.isComposing || keyWasHandled(event)) return true;
  const target = innermost(event);
  if (target !== event.currentTarget && target instanceof Element && target.matches(FORM_FIELDS)) return true;
  return isTypingTarget(target);
}

function bindingsOf(ctx: TabContext, keys: readonly CanvasKey[]): KeybindingsMap {
  const map: KeybindingsMap = {};
  for (const key of keys) {
    for (const binding of key.keys) {
      map[binding] = (event) => {
        if (!key.guard(ctx, event)) return;
        event.preventDefault();
        markKeyHandled(event);
        key.run(ctx, event);
      };
    }
  }
  return map;
}

const anyModifier = (e: KeyboardEvent) => e.shiftKey || e.ctrlKey || e.altKey || e.metaKey;

/** Installs the canvas keys of a tab on the window; gives the function that removes them. */
export function installCanvasKeys(ctx: TabContext, win: Window = window): () => void {
  const onEscape = (event: KeyboardEvent) => {
    if (event.key !== "Escape" || anyModifier(event) || keyWasHandled(event) || isTypingTarget(innermost(event))) return;
    if (!escapeStep(ctx)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    markKeyHandled(event);
  };
  const onPathKey = (event: KeyboardEvent) => {
    if (event.metaKey || event.ctrlKey || event.altKey || keyWasHandled(event)) return;
    if (!mayEdit(ctx) || !notTyping(ctx) || isTypingTarget(innermost(event))) return;
    if (!claimPathKey(ctx, event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    markKeyHandled(event);
  };
  win.addEventListener("keydown", onEscape, true);
  win.addEventListener("keydown", onPathKey, true);
  const stopKeys = tinykeys(win, bindingsOf(ctx, canvasKeys()), { ignore: (e) => skipped(e, false) });
  // A held arrow keeps nudging: repeats are taken.
  const stopArrows = tinykeys(win, bindingsOf(ctx, arrowKeys()), { ignore: (e) => skipped(e, true) });
  return () => {
    win.removeEventListener("keydown", onEscape, true);
    win.removeEventListener("keydown", onPathKey, true);
    stopKeys();
    stopArrows();
  };
}

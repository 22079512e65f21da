// What the browser tests and the benchmark of canvas editing drive, in one script: a tab
// context over a design, shown by the canvas view with the editing tools installed.
import { comp, el, inst, item, makeDoc, page, text } from "../../../document/test-docs";
import type { TabContext } from "../../design/context";
import { showView } from "../../canvas/e2e/show-view";
import { installCanvasEditing } from "../install";
import { dragActive } from "../drag";
import { snapMove } from "../snapping";
import { lendEditingHandlers } from "../handlers";

function showEditor(doc: ReturnType<typeof makeDoc>, where: HTMLElement): TabContext {
  return showView(doc, where, installCanvasEditing);
}

(window as unknown as Record<string, unknown>).plovikEditing = { comp, el, inst, item, makeDoc, page, text, showEditor, dragActive, snapMove, lendEditingHandlers };

// What the browser test of the shape operations drives: a tab context over a design, shown by the canvas view
// with the editing tools and the shape commands installed, and the menu registry that runs them.
import { comp, el, item, makeDoc, page } from "../../../document/test-docs";
import { runMenuAction } from "../../../shell/menus/actions";
import { showView } from "../../canvas/e2e/show-view";
import type { TabContext } from "../../design/context";
import { installCanvasEditing } from "../../editing/install";
import { installShapeOperations } from "../commands";

function showEditor(doc: ReturnType<typeof makeDoc>, where: HTMLElement): TabContext {
  return showView(doc, where, (ctx) => {
    installCanvasEditing(ctx);
    installShapeOperations(ctx);
  });
}

(window as unknown as Record<string, unknown>).plovikShapes = { comp, el, item, makeDoc, page, showEditor, runMenuAction };

// What the browser tests and the benchmark of vector editing drive: a tab context over a
// design, shown by the canvas view with the canvas editing and the vector editing installed.
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import type { TabContext } from "../../design/context";
import { showView } from "../../canvas/e2e/show-view";
import { installCanvasEditing } from "../../editing/install";
import { installCanvasKeys } from "../../editor/canvas-keys";
import { installVectorEditing } from "../install";

function showEditor(doc: ReturnType<typeof makeDoc>, where: HTMLElement): TabContext {
  return showView(doc, where, (ctx) => {
    installCanvasKeys(ctx);
    installCanvasEditing(ctx);
    installVectorEditing(ctx);
  });
}

(window as unknown as Record<string, unknown>).plovikVector = { comp, el, item, makeDoc, page, text, showEditor };

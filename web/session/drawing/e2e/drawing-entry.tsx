// What the browser tests of the drawing tools drive: a tab over a design shown by the
// canvas view with the editing and drawing tools installed, and the image files entry.
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import type { TabContext } from "../../design/context";
import { createAssets } from "../../design/session";
import { showView } from "../../canvas/e2e/show-view";
import { installCanvasEditing } from "../../editing/install";
import { installCanvasKeys } from "../../editor/canvas-keys";
import { lendEditingHandlers } from "../../editing/handlers";
import { toastStore } from "../../../shell/kit/toasts";
import { installDrawing } from "../install";
import { lendClipboardDrop } from "../../clipboard";
import { addImageFiles } from "../images";

function showEditor(doc: ReturnType<typeof makeDoc>, where: HTMLElement): TabContext {
  return showView(doc, where, (context) => {
    // No account in a test page: every upload fails, as it does offline.
    Object.assign(context.session, { assets: createAssets() });
    installCanvasEditing(context);
    installDrawing(context);
    lendClipboardDrop(context);
    installCanvasKeys(context);
  });
}

const toastTitles = () => toastStore.getState().toasts.map((t) => t.title);

(window as unknown as Record<string, unknown>).plovikDrawing = { comp, el, item, makeDoc, page, text, showEditor, lendEditingHandlers, addImageFiles, toastTitles };

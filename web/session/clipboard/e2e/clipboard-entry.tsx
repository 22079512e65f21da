// What the browser tests of the clipboard drive: a tab over a design shown by the canvas
// view with the editing tools, the drawing tools and the clipboard installed.
import { comp, el, item, makeDoc, page } from "../../../document/test-docs";
import type { TabContext } from "../../design/context";
import { createAssets } from "../../design/session";
import { showView } from "../../canvas/e2e/show-view";
import { installCanvasEditing } from "../../editing/install";
import { installDrawing } from "../../drawing";
import { toastStore } from "../../../shell/kit/toasts";
import { installClipboard } from "../install";

function showEditor(doc: ReturnType<typeof makeDoc>, where: HTMLElement): TabContext {
  return showView(doc, where, (context) => {
    // No account in a test page: every upload fails, as it does offline.
    Object.assign(context.session, { assets: createAssets() });
    installCanvasEditing(context);
    installDrawing(context);
    installClipboard(context);
  });
}

const toastTitles = () => toastStore.getState().toasts.map((t) => t.title);

(window as unknown as Record<string, unknown>).plovikClipboard = { comp, el, item, makeDoc, page, showEditor, toastTitles };

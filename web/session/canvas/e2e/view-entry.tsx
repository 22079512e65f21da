// What the browser tests of the canvas view drive, in one script (they run offline):
// a tab context over a design, shown by the canvas view.
import { comp, el, inst, item, makeDoc, page, text } from "../../../document/test-docs";
import { selectLayers } from "../ui-store";
import { showView } from "./show-view";
import { viewPreferences } from "../view/preferences";
import { createOverlayTracker } from "../view/tracker";

(window as unknown as Record<string, unknown>).plovikCanvasView = {
  comp, el, inst, item, makeDoc, page, text, showView, selectLayers, createOverlayTracker, viewPreferences,
};

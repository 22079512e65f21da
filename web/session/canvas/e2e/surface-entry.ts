// What the browser tests of the canvas surface drive, in one script (they run offline).
import { createStore as createDocumentStore } from "../../../document/store";
import { comp, el, inst, item, makeDoc, page, text } from "../../../document/test-docs";
import { createGestureHandler } from "../gestures";
import { planAppend } from "../sheet-append";
import { createCanvasStyles } from "../styles";
import { createCanvasSurface } from "../surface";
import { createUiStore } from "../ui-store";

(window as unknown as Record<string, unknown>).plovikCanvas = {
  createDocumentStore, comp, el, inst, item, makeDoc, page, text, createCanvasSurface, createUiStore, createGestureHandler, planAppend, createCanvasStyles,
};

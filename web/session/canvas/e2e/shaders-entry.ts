// What the browser tests of shader layers on the canvas drive, in one script (they run offline).
import { createStore as createDocumentStore } from "../../../document/store";
import { comp, el, item, makeDoc, page } from "../../../document/test-docs";
import { shaderPause, toggleShaderPause } from "../shaders";
import { createCanvasSurface } from "../surface";
import { createUiStore } from "../ui-store";

(window as unknown as Record<string, unknown>).plovikShaders = {
  createDocumentStore, comp, el, item, makeDoc, page, createCanvasSurface, createUiStore, shaderPause, toggleShaderPause,
};

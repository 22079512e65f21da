// The design editor's frame around the canvas.
export * from "./design-editor";
export * from "./layout";
export * from "./properties-width";
export { RAIL_TOOLS } from "./tool-rail";
export { SHAPES_HOLD_MS } from "./shapes-button";
export { EDITOR_TEXTS, notYet } from "./texts";

// SVG files read as designs.

export { svgToDocument, MAX_USE_DRAWN } from "./document";
export { NOT_SVG, REPAIRED } from "./parse";

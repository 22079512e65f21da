export * from "./tree";
export * from "./drop";
export * from "./expanded";
export * from "./pins";
export { rows as layerRows } from "./tree";

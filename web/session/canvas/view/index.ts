export * from "./canvas-view";
export * from "./geometry";
export * from "./preferences";

export * from "./canvas-view";
export * from "./geometry";
export * from "./layers";
export * from "./overlays";
export * from "./pointer-tools";
export * from "./preferences";
export * from "./tracker";
export * from "./probe";

export * from "./theme";
export * from "./tokens";
export * from "./fonts";
export { resolveVars, splitTopLevel } from "./css-values";
export * from "./edits";

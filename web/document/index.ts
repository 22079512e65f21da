// What the document core offers the rest of the page: the model, its checks,
// operations with their inverses and diffs, and the store and undo history.
export * from "./model";
export * from "./ids";
export * from "./walk";
export * from "./check";
export * from "./conditions";
export * from "./equal";
export * from "./ops";
export * from "./diff";
export * from "./edits";
export * from "./pages";
export * from "./rounds";
export * from "./safety";
export * from "./store";
export * from "./history";
export { SharedMap } from "./shared-map";
export * from "./theme"; export * from "./tsx"; export * from "./print"; // the class engine loads Tailwind, so it is imported from "./class-engine" directly

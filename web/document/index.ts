// What the document core offers the rest of the page: the model, its checks,
// operations with their inverses and diffs, and the store and undo history.
export * from "./model";

// The page side of opening, saving and following a design: reading pages and web
// addresses, names of designs and files, saves one after another, and the update flow.
export * from "./names";
export * from "./read";
export * from "./address";
export * from "./update";
export * from "./save";
export * from "./files";
export * from "./open";
export * from "./follow";

// The tabs of a window and the recently opened projects.
export * from "./projects";
export * from "./store";
export * from "./open";

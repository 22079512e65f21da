// Editing on the canvas of a design tab: applying edits, layer queries, picking and
// selection, moving and resizing, duplicating, and the held-key flags.
export * from "./apply";
export * from "./queries";
export * from "./pick";
export * from "./drag";
export * from "./duplicate";
export * from "./handlers";
export * from "./handles";
export * from "./selection";
export * from "./move";
export * from "./drop-target";
export * from "./resize";
export * from "./press";
export * from "./keys";
export * from "./install";
export * from "./snapping";
export * from "./smart-zoom";
export * from "./drag-out";
export * from "./delete";

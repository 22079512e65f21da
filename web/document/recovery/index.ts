// Safety nets of an open design: autosave, crash-recovery snapshots with their
// offers at start, and local versions with "Revert to Saved".
export * from "./autosave";
export * from "./controller";
export * from "./instance";
export * from "./offers";
export * from "./snapshots";
export * from "./versions";

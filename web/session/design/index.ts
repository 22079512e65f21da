// The design session of a tab and what runs while the tab is open.
export * from "./skeleton";
export * from "./services";
export * from "./session";
export * from "./save";
export * from "./lifecycle";
export * from "./commands";
export * from "./context";

// The editor of a design tab: the view the shell shows for it.
export * from "./design-view";
export * from "./fit";

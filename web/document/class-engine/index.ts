export { classEngineFor, createClassEngine, tailwindNames } from "./engine";
export { escapeClass } from "./slot-tables";
export type { ClassEngine, ClassRecord, NamespaceEntry, ReadResult } from "./types";
export type { SlotValue, StyleProps, WriteProps } from "./slots";

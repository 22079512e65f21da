export { classEngineFor, createClassEngine, escapeClass, tailwindNames } from "./engine";
export type { ClassEngine, ClassRecord, NamespaceEntry, ReadResult } from "./engine";
export type { SlotValue, StyleProps, WriteProps } from "./slots";

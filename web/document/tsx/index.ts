export { parseDesignSource, parseFragment, readSource } from "./reader";
export { cleanJsxText } from "./read-core";
export { isScriptAddress } from "./read-jsx";
export type { FragmentOptions, FragmentResult } from "./reader";
export type { ReadOptions, ReadResult } from "./read-core";
export { MESSAGES, Reporter } from "./diagnostics";
export type { SourceFrame } from "./diagnostics";

export { cleanJsxText, isScriptAddress, parseDesignSource, parseFragment, readSource } from "./reader";
export type { FragmentOptions, FragmentResult, ReadOptions, ReadResult } from "./reader";
export { MESSAGES, Reporter } from "./diagnostics";
export type { SourceFrame } from "./diagnostics";

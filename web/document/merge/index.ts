// Pairing the layers of two versions of a design, what changed between them, and
// the merge of a design changed on disk while it is open.
export { cyrb53 } from "./hash";
export type { Pairing } from "./match";
export { pairDocuments } from "./match";
export type { Comparison, DocumentMatch, NodeChange } from "./compare";
export { compareDocuments, matchDocuments } from "./compare";
export { adoptIds } from "./adopt";
export type { MergeReport, MergeResult } from "./merge";
export { mergeFromDisk } from "./merge";

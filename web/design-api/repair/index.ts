// Snippet repair, call outcomes, stable ids, tool texts and the capabilities of hosts without a
// renderer: what servers that run execute need around a call.

export { applyEdits, patchSnippet, type SnippetEdit } from "./edits";
export { failureOutcome, MAY_HAVE_APPLIED, OutcomeUnknownError, outcomeLine, type CallOutcome } from "./outcome";
export { adoptSkeletonIds, idSkeleton, renameIds } from "./ids";
export * from "./texts";
export { HOSTED_NO_RENDER, hostedCapabilities, hostedOfflineReason, type HostedCapabilities, type PairedMac } from "./hosted";
export { joinExecuteSource } from "../execute/source";
export { componentNamesIn, defaultPageId } from "./document";

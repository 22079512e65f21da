// Snippet repair, call outcomes, stable ids, tool texts, the capabilities of hosts without a
// renderer, and the readings of designs, searches, pictures, skills and tracing that servers which
// run execute share: what such a server needs around a call.

export { applyEdits, patchSnippet, type SnippetEdit } from "./edits";
export { failureOutcome, MAY_HAVE_APPLIED, OutcomeUnknownError, outcomeLine, type CallOutcome } from "./outcome";
export { adoptSkeletonIds, idSkeleton, renameIds } from "./ids";
export * from "./texts";
export { HOSTED_NO_RENDER, hostedCapabilities, hostedOfflineReason, type HostedCapabilities, type PairedMac } from "./hosted";
export { joinExecuteSource } from "../execute/source";
export { componentNamesIn, defaultPageId } from "./document";
export { checkLayerExport } from "../helpers/export-files";
export { commentLayerKey, commentLayerOfKey } from "../helpers/comment-anchors";
export { recentIdsFromOps } from "../search/recent";
export { wantsKind } from "../search/kinds";
export { targetLabel } from "../execute/state";
export { inState, SHOT_STATES, type ShotState } from "../helpers/screenshot";
export { skillSectionText, SKILL_ENTRY } from "../skills/files";
export { TRACE_DEFAULTS, TURN_POLICIES, traceOptionFlags, traceSettings, tracedTSX, type TraceInput, type TracerOptions, type TurnPolicy } from "../helpers/trace";

// The chat of a design session and what the rest of the editor reads of it.

export {
  chatFor, chatTarget, chatAgent, chatAgentId, chatRunsHere, lastSessionOf, localFactory, switchLocalAgent, runOnMac, stopAndUndo, showLayers,
  restartChat, closeChat, agentActivity, activityLabel, designKey, rememberSession, AGENT_NAMES, SESSION_TEXTS, newChat, resumeLastChat,
  askChat, takePendingQuestion, pendingQuestions, codexInstalled, checkCodexInstalled, type PendingQuestion,
} from "./registry";
export { createChat, TURN_END_TEXTS, type ChatEngine, type ChatOptions } from "./chat";
export { ChatFailureError, errorClass, FAILURE_MESSAGES } from "./failures";
export { effortFor, isEditMessage } from "./effort";
export { UNDO_LABEL } from "./watch";
export { installAgentSessions } from "./install";
export type * from "./types";

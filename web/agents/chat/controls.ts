// What the chat panel asks of a design session's chat beyond the chat itself.

import type { Chat, LocalAgent } from "../sessions/types";

/** What the panel asks of the session's chat beyond the chat itself. */
export interface ChatControls {
  chat: Chat;
  agent: LocalAgent;
  codexInstalled: boolean;
  stopAndUndo(): void;
  showLayers(ids: string[]): void;
  /** Restarts the chat with no session to resume. */
  newChat(): void;
  /** Continues the design's stored session; null when there is none other than the current one. */
  resume: (() => void) | null;
  switchAgent(agent: LocalAgent): void;
}

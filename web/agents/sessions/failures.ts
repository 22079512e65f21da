// How a chat tells of its failures: one error kind with tags the crash reports group by.

import { isExpectedError } from "../../shell/errors";
import { errorClass } from "../connections/options";

export type ChatFailureKind = "tool" | "turn" | "agent" | "send" | "connect";

export interface ChatFailureTags {
  subsystem: "chat";
  chatFailure: ChatFailureKind;
  agent: string;
  agentWhere: "local" | "remote";
  tool?: string;
  toolStatus?: string;
  stopReason?: string;
  cause?: string;
}

export class ChatFailureError extends Error {
  constructor(
    message: string,
    readonly tags: ChatFailureTags,
    readonly level: "error" | "warning" = "error",
  ) {
    super(message);
    this.name = "ChatFailureError";
  }
}

export { errorClass };

/** A failure the user is told about and that needs no report. */
export function expectedFailure(error: unknown): boolean {
  return isExpectedError(error) || (typeof error === "object" && error !== null && (error as { expected?: unknown }).expected === true);
}

export const FAILURE_MESSAGES = {
  tool: (tool: string) => `Chat tool failed: ${tool}`,
  turn: (stopReason: string, cause?: string | null) => `Chat turn ended: ${stopReason}${cause ? ` (${cause})` : ""}`,
  agent: "Chat agent stopped with an error",
  send: (error: unknown) => `Chat message could not be sent (${errorClass(error)})`,
  connect: (error: unknown) => `Chat agent could not start (${errorClass(error)})`,
} as const;

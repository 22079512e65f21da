// What the panel says about a chat in words: the screen-reader status line, the current step
// and the elapsed time of the running turn.

import { stepText, type LayerNamer } from "../prompts";
import type { ChatState } from "../sessions/types";
import { CHAT_TEXTS } from "./texts";

/** The status line after a change of state; the previous text stays when nothing it tells changed. */
export function statusLine(previous: ChatState | null, current: ChatState, agent: string, text: string): string {
  if (previous && current.permissions.length > previous.permissions.length) return CHAT_TEXTS.asksPermission(agent);
  if (current.status === "running" && previous?.status !== "running") return CHAT_TEXTS.working(agent);
  if (previous?.status === "running" && current.status !== "running") return CHAT_TEXTS.replied(agent);
  return text;
}

/** The current step: a running tool call's step text, a reply being written or a plan, else "Thinking". */
export function activityLabel(state: ChatState, names?: LayerNamer): string {
  const { messages, tools } = state.transcript;
  const last = messages.at(-1);
  if (!last || last.role !== "agent") return CHAT_TEXTS.activity.thinking;
  const part = last.parts.at(-1);
  if (!part) return CHAT_TEXTS.activity.thinking;
  if (part.kind === "tool") {
    const call = tools[part.toolCallId];
    if (call && (call.status === "pending" || call.status === "in_progress")) return stepText(call, names);
    return CHAT_TEXTS.activity.thinking;
  }
  if (part.kind === "text") return CHAT_TEXTS.activity.writing;
  if (part.kind === "plan") return CHAT_TEXTS.activity.planning;
  return CHAT_TEXTS.activity.thinking;
}

/** "{s}s" below a minute, else "{m}m {ss}s". */
export function elapsedText(ms: number): string {
  const seconds = Math.max(0, Math.floor(ms / 1000));
  if (seconds < 60) return `${seconds}s`;
  return `${Math.floor(seconds / 60)}m ${String(seconds % 60).padStart(2, "0")}s`;
}

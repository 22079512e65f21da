// What both local connections are told about their chat, and the helpers they share.

import type { ChatScore, Effort } from "../sessions/types";
import type { ConnectionDeps } from "./process";
import { hostConnectionDeps } from "./process";

export interface LocalConnectionOptions {
  /** "chat-" and a UUID: the tool server's agent id, so the chat recognises its own edits. */
  chatId: string;
  /** The design file's folder, or the home folder for an unsaved design. */
  folder: string;
  /** The design preamble, the agent's standing instructions. */
  preamble: string;
  /** The effort the session starts with. */
  effort?: Effort;
  /** The agent's model preference at the time of a send; "default" or null sends none. */
  model?: () => string | null;
  /** The agent's session (Claude Code) or thread (Codex) to continue. */
  resume?: string | null;
  /** Writes one line to the trace sink; answers whether it reached it. */
  trace?: (line: Record<string, unknown>) => boolean;
  deps?: Partial<ConnectionDeps>;
}

export function resolveDeps(options: LocalConnectionOptions, scope: string): ConnectionDeps {
  return { ...hostConnectionDeps(scope), ...options.deps };
}

export function chosenModel(options: LocalConnectionOptions): string | null {
  const model = options.model?.() ?? null;
  return model && model !== "default" ? model : null;
}

/** An error's name without non-word characters (at most 40), and ":" with its numeric code when it has one. */
export function errorClass(error: unknown): string {
  const raw = typeof error === "object" && error !== null ? (error as { name?: unknown; code?: unknown }) : {};
  const name = (typeof raw.name === "string" ? raw.name : "").replace(/\W/g, "").slice(0, 40) || "Error";
  return typeof raw.code === "number" ? `${name}:${raw.code}` : name;
}

/** A rating as the trace sink records it: of a turn, else of the whole chat. */
export function scoreLine(score: ChatScore, chatId: string): Record<string, unknown> {
  const line: Record<string, unknown> = { type: "score", name: score.name, value: score.value, comment: score.comment };
  if (score.turnId) line.turn = score.turnId;
  else line.chat = chatId;
  return line;
}

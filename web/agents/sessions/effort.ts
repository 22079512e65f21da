// How hard the agent thinks: the speed setting, and whether a message is a short edit of picked layers.

import type { AgentSpeed } from "../../shell/settings/stores";
import type { Effort } from "./types";

const EFFORTS: Record<AgentSpeed, { design: Effort; edit: Effort }> = {
  fast: { design: "low", edit: "low" },
  balanced: { design: "medium", edit: "low" },
  thorough: { design: "high", edit: "medium" },
};

export const EDIT_LENGTH = 200;

/** A message is an edit when it is about layers (mentioned or selected) and at most 200 characters long. */
export function isEditMessage(text: string, aboutLayers: boolean): boolean {
  return aboutLayers && text.length <= EDIT_LENGTH;
}

export function effortFor(speed: AgentSpeed, edit: boolean): Effort {
  return EFFORTS[speed][edit ? "edit" : "design"];
}

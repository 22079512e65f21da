// What a failed call tells the agent: whether it may still have changed the design, and how to retry.

import texts from "../tool-texts.json";

export const MAY_HAVE_APPLIED: string = texts.MAY_HAVE_APPLIED;

export type CallOutcome = "rolled back" | "may have applied";

/** A failure after which nobody knows whether the design changed. */
export class OutcomeUnknownError extends Error {
  override readonly name = "OutcomeUnknownError";
  constructor(message: string, options?: ErrorOptions) {
    super(`${message.replace(/\.$/, "")}. ${MAY_HAVE_APPLIED}`, options);
  }
}

export function failureOutcome(error: unknown): CallOutcome {
  if (error instanceof OutcomeUnknownError) return "may have applied";
  if (error && typeof error === "object" && (error as { name?: unknown }).name === "OutcomeUnknownError") return "may have applied";
  const message = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return message.includes(MAY_HAVE_APPLIED) ? "may have applied" : "rolled back";
}

export function outcomeLine(outcome: CallOutcome, editId: string): string {
  if (outcome === "may have applied") return `This call may have applied: check with Get before retrying. If it did not, patch it with edits (editId: "${editId}").`;
  return `All changes from this call were rolled back.\nFix it with edits (editId: "${editId}") instead of resending the snippet.`;
}

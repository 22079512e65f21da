/** A failure the user caused and is told about; never reported. */
export class ExpectedError extends Error {
  constructor(message: string, options?: ErrorOptions) {
    super(message, options);
    this.name = "ExpectedError";
  }
}

export function isExpectedError(value: unknown): boolean {
  if (typeof value !== "object" || value === null) return false;
  const name = (value as { name?: unknown }).name;
  return name === "ExpectedError" || name === "SnippetError";
}

export interface NormalisedError {
  name: string;
  message: string;
  stack?: string;
}

function text(value: unknown): string {
  if (typeof value === "string") return value;
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

export function normaliseError(value: unknown): NormalisedError {
  if (value instanceof Error) {
    const out: NormalisedError = { name: value.name || "Error", message: value.message || text(value) };
    if (typeof value.stack === "string" && value.stack !== "") out.stack = value.stack;
    return out;
  }
  if (typeof value === "string") return { name: "Error", message: value };
  if (typeof value === "object" && value !== null && "message" in value) {
    return { name: "Error", message: text((value as { message: unknown }).message) };
  }
  return { name: "Error", message: text(value) };
}

/** The message of any failure value, as the bridge and the toasts show it. */
export function messageOf(value: unknown): string {
  return normaliseError(value).message;
}

/** The form of an error sent back to agents and workers. */
export function serialiseError(value: unknown): { error: string; errorName?: string } {
  if (value instanceof Error) return { error: value.message, errorName: value.name };
  return { error: text(value) };
}

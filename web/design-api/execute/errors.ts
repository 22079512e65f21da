// The errors of an execute call: what the agent reads, and what goes to failure reporting.

export class SnippetError extends Error {
  override readonly name = "SnippetError";
  prints: string[] = [];
  activity: string[] = [];
  warnings: string[] = [];
  /** The class of what failed inside the snippet, such as "TypeError". */
  errorClass?: string;
  constructor(message: string, options: { cause?: unknown; errorClass?: string } = {}) {
    super(message, options.cause === undefined ? undefined : { cause: options.cause });
    this.errorClass = options.errorClass;
  }
}

export function isSnippetError(error: unknown): error is SnippetError {
  return error instanceof SnippetError || (error instanceof Error && error.name === "SnippetError");
}

export class ExecuteFailureError extends Error {
  override readonly name = "ExecuteFailureError";
  constructor(readonly errorClass: string) {
    super(`Execute failed (${errorClass})`);
  }
}

/** A helper's misuse: the agent's mistake, told in a sentence; never reported. */
export class HelperError extends Error {
  override readonly name = "Error";
}

/** The class of a failure for reporting: the cause's name, else the error's own, as a word. */
export function errorClassOf(error: unknown): string {
  const named = (e: unknown) => (e && typeof e === "object" && typeof (e as { name?: unknown }).name === "string" ? (e as { name: string }).name : "");
  const cause = error && typeof error === "object" ? (error as { cause?: unknown }).cause : undefined;
  const snippetClass = error instanceof SnippetError ? error.errorClass : undefined;
  const raw = snippetClass ?? (cause !== undefined && named(cause) ? named(cause) : named(error));
  const word = raw.replace(/\W/g, "").slice(0, 40);
  return word || "Error";
}

/** The line before and the line itself with their numbers, then a caret under the column (1-based). */
export function codeFrame(code: string, line: number, column: number): string {
  const lines = code.split("\n");
  if (line < 1 || line > lines.length) return "";
  const width = String(line).length;
  const row = (n: number) => `${String(n).padStart(width)} | ${lines[n - 1]}`;
  const out: string[] = [];
  if (line > 1) out.push(row(line - 1));
  out.push(row(line));
  out.push(`${" ".repeat(width)} | ${" ".repeat(Math.max(0, column - 1))}^`);
  return out.join("\n");
}

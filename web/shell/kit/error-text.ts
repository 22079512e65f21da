/**
 * Why something failed, for the screen: the error's message, then each cause's message after
 * "Caused by: " (no stacks); a plain text as it is; nothing for nothing.
 */
export function errorReason(value: unknown, seen: Set<unknown> = new Set()): string {
  if (value === null || value === undefined || value === "") return "";
  if (!(value instanceof Error)) return errorText(value);
  seen.add(value);
  let text = value.message || value.name;
  const cause = (value as { cause?: unknown }).cause;
  if (cause !== undefined && cause !== null && !seen.has(cause)) {
    const more = errorReason(cause, seen);
    // A wrapper often repeats its cause's message; the screen says it once.
    if (more && !text.includes(more)) text += `\nCaused by: ${more}`;
  }
  return text;
}

/** The full text of a failure for copying: its stack, then each cause after "Caused by: ". */
export function errorText(value: unknown, seen: Set<unknown> = new Set()): string {
  if (value === null || value === undefined) return "";
  if (typeof value === "string") return value;
  if (!(value instanceof Error)) {
    try {
      return JSON.stringify(value) ?? String(value);
    } catch {
      return String(value);
    }
  }
  seen.add(value);
  const head = `${value.name}: ${value.message}`;
  const stack = typeof value.stack === "string" && value.stack !== "" ? value.stack : head;
  let text = stack.includes(value.message) ? stack : `${head}\n${stack}`;
  const cause = (value as { cause?: unknown }).cause;
  if (cause !== undefined && cause !== null && !seen.has(cause)) text += `\nCaused by: ${errorText(cause, seen)}`;
  return text;
}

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

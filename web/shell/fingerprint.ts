/** FNV-1a over the UTF-16 code units of the text, as 8 lower-case hex digits. */
export function fnv1a32(text: string): string {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(16).padStart(8, "0");
}

/** The message with its varying parts (addresses, hex words, numbers, quoted texts) replaced. */
export function normaliseMessage(message: string): string {
  return message
    .replace(/https?:\/\/\S+/g, "<url>")
    .replace(/\b[0-9a-fA-F]{8,}\b/g, "<hex>")
    .replace(/\d+(?:\.\d+)?/g, "<n>")
    .replace(/'[^'\n]{0,80}'|"[^"\n]{0,80}"|`[^`\n]{0,80}`/g, "<str>")
    .trim()
    .slice(0, 200);
}

/** The calling frames of a stack (its lines 2 to 5) without locations, joined with ">". */
export function stackSignature(stack: string | undefined): string {
  if (!stack) return "";
  return stack
    .split("\n")
    .slice(1, 5)
    .map((line) =>
      line
        .trim()
        .replace(/^at /, "")
        .replace(/\s*\([^()]*\)$/, "")
        .replace(/@.*$/, "")
        .replace(/:\d+:\d+$/, "")
        .trim(),
    )
    .filter((line) => line !== "")
    .join(">");
}

export function fingerprintOf(runtime: string, name: string, message: string, stack?: string): string {
  return fnv1a32(`${runtime}|${name}|${normaliseMessage(message)}|${stackSignature(stack)}`);
}

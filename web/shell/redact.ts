// Secrets, tokens and e-mail addresses never leave the page in a report. The rules run in this
// order; a later rule sees the text the earlier ones left.
const RULES: ReadonlyArray<readonly [RegExp, string]> = [
  [/(?<!mcp__)plovik_[A-Za-z0-9_-]{8,}/g, "plovik_[redacted]"],
  [/\b(cookies?|set-cookies?|authorization|proxy-authorization|x-api-key)(["']?\s*[:=]\s*["']?)[^"'\r\n]+/gi, "$1$2[redacted]"],
  [/\bBearer\s+[A-Za-z0-9._~+/=-]{8,}/gi, "Bearer [redacted]"],
  [/(pdk_|pas_|swp_)[A-Za-z0-9_-]{8,}/g, "$1[redacted]"],
  [/(gh[pousr]_|github_pat_)[A-Za-z0-9_]{8,}/g, "$1[redacted]"],
  [/sk-(?:ant-)?[A-Za-z0-9_-]{8,}/g, "sk-[redacted]"],
  [/\b(?:AKIA|ASIA)[A-Z0-9]{16}\b/g, "[redacted-aws-key]"],
  [/\bey[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,}/g, "[redacted-jwt]"],
  [/([?&#](?:token|key|apiKey|api_key|secret|password|signature|sig)=)[^&\s"'`]+/gi, "$1[redacted]"],
  [/[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}/g, "[email]"],
];

export function redact(text: string): string {
  let out = text;
  for (const [pattern, replacement] of RULES) out = out.replace(pattern, replacement);
  return out;
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  if (typeof value !== "object" || value === null) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

/** Redacts every text inside arrays and plain objects; keys stay, cycles become "[circular]". */
export function redactValue(value: unknown, seen: WeakSet<object> = new WeakSet()): unknown {
  if (typeof value === "string") return redact(value);
  if (Array.isArray(value) || isPlainObject(value)) {
    if (seen.has(value)) return "[circular]";
    seen.add(value);
    const out = Array.isArray(value)
      ? value.map((member) => redactValue(member, seen))
      : Object.fromEntries(Object.entries(value).map(([key, member]) => [key, redactValue(member, seen)]));
    seen.delete(value);
    return out;
  }
  return value;
}

// The usage of one Claude Code turn as the trace sink records it.

function count(value: unknown): number {
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

function tokensOf(entry: unknown): number {
  if (typeof entry === "number") return count(entry);
  if (typeof entry !== "object" || entry === null) return 0;
  let total = 0;
  for (const [key, value] of Object.entries(entry)) if (/tokens$/i.test(key)) total += count(value);
  return total;
}

/** The model that used the most tokens, less a bracketed suffix such as "[1m]". */
export function mainModel(modelUsage: unknown): string | null {
  if (typeof modelUsage !== "object" || modelUsage === null) return null;
  let best: string | null = null;
  let most = -1;
  for (const [model, entry] of Object.entries(modelUsage)) {
    const tokens = tokensOf(entry);
    if (tokens > most) {
      most = tokens;
      best = model;
    }
  }
  return best === null ? null : best.replace(/\s*\[[^\]]*\]\s*$/, "");
}

export interface TurnUsage {
  inputTokens: number;
  outputTokens: number;
  cachedReadTokens: number;
  cachedWriteTokens: number;
  costUsd: number | null;
  model: string | null;
}

/** Reads a prompt answer's usage (and its quota's model use); the cost comes from the last usage update. */
export function usageOf(answer: unknown, lastCost: number | null): TurnUsage {
  const record = (typeof answer === "object" && answer !== null ? answer : {}) as { usage?: Record<string, unknown> | null; _meta?: Record<string, unknown> | null };
  const usage = record.usage ?? {};
  const quota = (record._meta?.quota ?? null) as { model_usage?: unknown } | null;
  return {
    inputTokens: count(usage.inputTokens),
    outputTokens: count(usage.outputTokens),
    cachedReadTokens: count(usage.cachedReadTokens),
    cachedWriteTokens: count(usage.cachedWriteTokens),
    costUsd: lastCost,
    model: mainModel(quota?.model_usage),
  };
}

// Keeping results small enough for an agent to read.

export const RESULT_CHARS = 200_000;
const DATA_CHARS = 2000;
const DATA_KEPT = 120;

const looksLikeData = (s: string) => s.startsWith("data:") || !/\s/.test(s) || /^[MmLlHhVvCcSsQqTtAaZz0-9.,\s-]+$/.test(s);

function copy(value: unknown, seen: WeakSet<object>): unknown {
  if (typeof value === "string") {
    return value.length > DATA_CHARS && looksLikeData(value)
      ? `${value.slice(0, DATA_KEPT)}… [${value.length - DATA_KEPT} more characters elided from the result; the document keeps the full value, read a slice inside the snippet if you need it]`
      : value;
  }
  if (value === null || typeof value !== "object") return value;
  if (seen.has(value)) return "[circular]";
  seen.add(value);
  let out: unknown;
  if (value instanceof Map) out = Object.fromEntries([...value].map(([k, v]) => [String(k), copy(v, seen)]));
  else if (value instanceof Set) out = [...value].map((v) => copy(v, seen));
  else if (Array.isArray(value)) out = value.map((v) => copy(v, seen));
  else out = Object.fromEntries(Object.entries(value).map(([k, v]) => [k, copy(v, seen)]));
  seen.delete(value);
  return out;
}

export function shortenValue(value: unknown): unknown {
  if (typeof value === "string") {
    return value.length > RESULT_CHARS ? `${value.slice(0, RESULT_CHARS)}… [${value.length - RESULT_CHARS} more characters elided; return or print less]` : value;
  }
  const copied = copy(value, new WeakSet());
  const json = JSON.stringify(copied);
  if (json !== undefined && json.length > RESULT_CHARS) {
    return `Result elided: ${json.length.toLocaleString("en-US")} characters of JSON is too much to read. Return less, for example Get(id, {depth: 1}) or Tree(id, {depth: 2}), or Print a summary.`;
  }
  return copied;
}

/** One printed line: strings as they are, everything else as the JSON of its shortened copy. */
export function printLine(values: unknown[]): string {
  const line = values
    .map((v) => {
      if (typeof v === "string") return v;
      if (v === undefined || typeof v === "function" || typeof v === "symbol") return String(v);
      return JSON.stringify(shortenValue(v)) ?? String(v);
    })
    .join(" ");
  return line.length > RESULT_CHARS ? line.slice(0, RESULT_CHARS) : line;
}

export const withCommas = (n: number) => n.toLocaleString("en-US");
export const secondsText = (ms: number) => (ms < 10_000 ? `${(ms / 1000).toFixed(1)} s` : `${Math.round(ms / 1000)} s`);

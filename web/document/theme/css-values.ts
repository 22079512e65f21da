// Small text helpers for CSS values, shared by the theme reader and the class engine.

/** Index of the parenthesis that closes the one opened at `open`, or -1. */
export function closingParen(text: string, open: number): number {
  let depth = 0;
  let quote = "";
  for (let i = open; i < text.length; i++) {
    const ch = text[i];
    if (quote) {
      if (ch === "\\") i++;
      else if (ch === quote) quote = "";
      continue;
    }
    if (ch === '"' || ch === "'") quote = ch;
    else if (ch === "(") depth++;
    else if (ch === ")") {
      depth--;
      if (depth === 0) return i;
    }
  }
  return -1;
}

/** Splits at `sep` characters that stand outside quotes and parentheses. */
export function splitTopLevel(text: string, sep: string): string[] {
  const out: string[] = [];
  let depth = 0;
  let quote = "";
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (quote) {
      if (ch === "\\") i++;
      else if (ch === quote) quote = "";
      continue;
    }
    if (ch === '"' || ch === "'") quote = ch;
    else if (ch === "(" || ch === "[") depth++;
    else if (ch === ")" || ch === "]") depth = Math.max(0, depth - 1);
    else if (depth === 0 && (sep === " " ? /\s/.test(ch) : ch === sep)) {
      out.push(text.slice(start, i));
      start = i + 1;
    }
  }
  out.push(text.slice(start));
  return out;
}

/**
 * Replaces each `var(--name[, fallback])` once: by `lookup(name)` when known, else by the
 * trimmed fallback, else leaves it. Returns the new text.
 */
export function replaceVarsOnce(text: string, lookup: (name: string) => string | undefined): string {
  let out = "";
  let i = 0;
  while (i < text.length) {
    const at = text.indexOf("var(", i);
    if (at < 0) break;
    // "var(" inside a longer identifier (such as "somevar(") is not a reference.
    if (at > 0 && /[\w-]/.test(text[at - 1])) {
      out += text.slice(i, at + 4);
      i = at + 4;
      continue;
    }
    const close = closingParen(text, at + 3);
    if (close < 0) break;
    const inner = text.slice(at + 4, close);
    const [namePart, ...rest] = splitTopLevel(inner, ",");
    const name = namePart.trim();
    const known = name.startsWith("--") ? lookup(name) : undefined;
    out += text.slice(i, at);
    if (known !== undefined) out += known;
    else if (rest.length) out += rest.join(",").trim();
    else out += text.slice(at, close + 1);
    i = close + 1;
  }
  return out + text.slice(i);
}

/** Resolves `var()` references repeatedly, at most `passes` times or until nothing changes. */
export function resolveVars(text: string, lookup: (name: string) => string | undefined, passes = 8): string {
  let current = text;
  for (let n = 0; n < passes; n++) {
    const next = replaceVarsOnce(current, lookup);
    if (next === current) break;
    current = next;
  }
  return current;
}

/** Removes one pair of matching quotes, decoding backslash escapes inside. */
export function unquote(text: string): string {
  const t = text.trim();
  if (t.length >= 2 && (t[0] === '"' || t[0] === "'") && t[t.length - 1] === t[0]) {
    return t.slice(1, -1).replace(/\\([0-9a-fA-F]{1,6} ?|[\s\S])/g, (_m, esc: string) => {
      if (/^[0-9a-fA-F]{1,6} ?$/.test(esc)) return String.fromCodePoint(parseInt(esc.trim(), 16));
      return esc;
    });
  }
  return t;
}

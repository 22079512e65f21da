// Outside input (a path, a name, an address) quoted inside one of the app's sentences: one line and
// short, so that it can neither add sentences of its own nor push the reason out of sight.

const ELLIPSIS = "…";

/** What one character shows as: itself, or a visible mark for what would break the line or hide from the reader. */
function visible(code: number): string {
  if (code < 0x20) return String.fromCodePoint(0x2400 + code); // ␀ … ␟, so a newline reads as ␊
  if (code === 0x7f) return "\u2421"; // ␡
  if (code >= 0x80 && code <= 0x9f) return "\ufffd";
  if (code === 0x2028 || code === 0x2029) return "\u2424"; // ␤
  if (code >= 0xd800 && code <= 0xdfff) return "\ufffd"; // a lone surrogate
  return String.fromCodePoint(code);
}

/**
 * `text` as one line of at most about `maxChars` characters: control characters and line breaks
 * become visible marks, a NUL or the character past `maxChars` ends it with "…".
 */
export function quoteInput(text: string, maxChars = 200): string {
  let out = "";
  let chars = 0;
  for (const ch of text) {
    const code = ch.codePointAt(0) ?? 0;
    if (code === 0 || chars === maxChars) return out + ELLIPSIS;
    out += visible(code);
    chars += 1;
  }
  return out;
}

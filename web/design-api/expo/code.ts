// How the Expo files spell what a design holds: names made from labels and component names,
// quoted text, attributes and JSX text.

const WORD_BREAK = /(?<=[\p{Ll}\p{N}])(?=\p{Lu})|[^\p{L}\p{N}]+/u;

/** The words of a name: a break before a capital after a lower-case letter or digit, and at every other character. */
export function wordsOf(name: string): string[] {
  return name.split(WORD_BREAK).filter((w) => w !== "");
}

const capital = (word: string) => word.charAt(0).toUpperCase() + word.slice(1);

/** The words in camel case, "n" in front of a leading digit; "" when there are none. */
export function camelCase(text: string): string {
  const words = wordsOf(text);
  if (words.length === 0) return "";
  const joined = words.map((w, i) => (i === 0 ? w.toLowerCase() : capital(w.toLowerCase()))).join("");
  return /^\p{N}/u.test(joined) ? `n${joined}` : joined;
}

/** The screen's name, also its file and function name: "Settings", "NewHabit", "N2FaSettings". */
export function screenName(component: string): string {
  return capital(camelCase(component) || "screen");
}

/** The route: the words in lower case joined by "-". */
export function routeName(component: string): string {
  return wordsOf(component).map((w) => w.toLowerCase()).join("-") || "screen";
}

/** Text as a single-quoted literal, with backslashes, quotes and line breaks escaped. */
export function quoted(text: string): string {
  const escaped = text
    .replace(/\\/g, "\\\\")
    .replace(/'/g, "\\'")
    .replace(/\r/g, "\\r")
    .replace(/\n/g, "\\n")
    .replace(/\u2028/g, "\\u2028")
    .replace(/\u2029/g, "\\u2029");
  return `'${escaped}'`;
}

export type Value = string | number | boolean;

/** A value as code: text quoted, numbers and booleans as they are. */
export function literal(value: Value): string {
  return typeof value === "string" ? quoted(value) : String(value);
}

/** One attribute: name="text" when the text allows it, else name={'text'}; numbers and booleans in braces. */
export function attribute(name: string, value: Value): string {
  if (typeof value === "string" && !/["\\\r\n]/.test(value)) return `${name}="${value}"`;
  return `${name}={${literal(value)}}`;
}

/** Text between tags: as it is, or as a quoted expression when it holds { } < > or &. */
export function jsxText(text: string): string {
  return /[{}<>&]/.test(text) ? `{${quoted(text)}}` : text;
}

/** Words that cannot name a variable, and the names the screen's file imports or declares itself. */
export const RESERVED_NAMES: ReadonlySet<string> = new Set([
  "arguments", "await", "break", "case", "catch", "class", "const", "continue", "debugger", "default", "delete", "do", "else",
  "enum", "eval", "export", "extends", "false", "finally", "for", "function", "if", "implements", "import", "in", "instanceof",
  "interface", "let", "new", "null", "package", "private", "protected", "public", "return", "static", "super", "switch", "this",
  "throw", "true", "try", "typeof", "undefined", "var", "void", "while", "with", "yield",
  "useState", "useNativeState", "React",
]);

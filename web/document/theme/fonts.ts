// Font-family lists: parsing stacks and completing system families with fallbacks.
import postcss from "postcss";
import { splitTopLevel, unquote } from "./css-values";

const GENERIC = new Set(
  [
    "serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui", "ui-serif", "ui-sans-serif",
    "ui-monospace", "ui-rounded", "math", "emoji", "fangsong", "kai", "khmer-mul", "nastaliq",
    "-apple-system", "BlinkMacSystemFont", "inherit", "initial", "unset", "revert", "revert-layer",
  ].map((n) => n.toLowerCase()),
);

const APPLE_SYSTEM = [
  "SF Pro", "SF Pro Display", "SF Pro Text", "SF Pro Rounded", "SF Compact", "SF Compact Display",
  "SF Compact Text", "SF Compact Rounded", "SF Mono", "New York",
];

const MAC_FAMILIES = [
  ...APPLE_SYSTEM,
  "Helvetica", "Helvetica Neue", "Arial", "Arial Black", "Times", "Times New Roman", "Georgia", "Courier",
  "Courier New", "Menlo", "Monaco", "Verdana", "Tahoma", "Trebuchet MS", "Impact", "Segoe UI",
  "Segoe UI Variable", "Segoe UI Emoji", "Calibri", "Cambria", "Consolas", "Avenir", "Avenir Next", "Futura",
  "Gill Sans", "Optima", "Palatino", "Baskerville", "Didot", "Charter", "Hoefler Text", "Iowan Old Style",
  "American Typewriter", "Apple Color Emoji", "Apple SD Gothic Neo", "PingFang SC", "PingFang TC",
  "Hiragino Sans", "Lucida Grande", "Geneva",
];
const MAC_BY_LOWER = new Map(MAC_FAMILIES.map((n) => [n.toLowerCase(), n]));

/** The entries of a `font-family` value, unquoted, without empty ones. */
export function fontStack(value: string): string[] {
  return splitTopLevel(value, ",")
    .map((e) => unquote(e.trim()))
    .filter((e) => e.length > 0);
}

export function firstFamily(value: string): string {
  return fontStack(value)[0] ?? "";
}

export function isGenericFamily(name: string): boolean {
  const lower = name.trim().toLowerCase();
  return GENERIC.has(lower) || lower.startsWith("-webkit-");
}

export function isFamilyVariable(entry: string): boolean {
  return entry.trim().startsWith("var(");
}

export function isAppleSystemFamily(name: string): boolean {
  const lower = name.trim().toLowerCase();
  return APPLE_SYSTEM.some((n) => n.toLowerCase() === lower);
}

/** The canonical spelling of a family the Mac ships, or undefined. */
export function systemFamily(name: string): string | undefined {
  return MAC_BY_LOWER.get(name.trim().toLowerCase());
}

export function isSystemFamily(name: string): boolean {
  return systemFamily(name) !== undefined || isGenericFamily(name);
}

const SYSTEM_KEYWORDS = ["-apple-system", "blinkmacsystemfont", "ui-sans-serif", "ui-serif", "ui-monospace", "ui-rounded"];

function fallbacksOf(family: string): string[] {
  const lower = family.trim().toLowerCase();
  if (lower === "sf mono" || lower === "ui-monospace") return ["ui-monospace", "monospace"];
  if (lower === "new york" || lower === "ui-serif") return ["ui-serif", "serif"];
  if (lower.endsWith("rounded")) return ["ui-rounded", "system-ui", "sans-serif"];
  if (isAppleSystemFamily(family) || SYSTEM_KEYWORDS.includes(lower)) {
    return ["-apple-system", "BlinkMacSystemFont", "system-ui", "sans-serif"];
  }
  return ["system-ui", "sans-serif"];
}

/** A font stack for a system family: the family followed by its fallbacks. */
export function systemFontStack(family: string): string {
  const name = /^[A-Za-z0-9_-]+$/.test(family) ? family : `'${family.replace(/\\/g, "\\\\").replace(/'/g, "\\'")}'`;
  const lower = family.toLowerCase();
  return [name, ...fallbacksOf(family).filter((f) => f.toLowerCase() !== lower)].join(", ");
}

const PLAIN_GENERIC = ["serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui"];

/** Appends system fallbacks to a `font-family` value that names an Apple system family without any. */
export function withSystemFallbacks(value: string): string {
  const entries = fontStack(value);
  if (entries.some((e) => isFamilyVariable(e) || PLAIN_GENERIC.includes(e.toLowerCase()))) return value;
  const first = entries.find((e) => isAppleSystemFamily(e) || SYSTEM_KEYWORDS.includes(e.toLowerCase()));
  if (!first) return value;
  const present = new Set(entries.map((e) => e.toLowerCase()));
  const missing = fallbacksOf(first).filter((f) => !present.has(f.toLowerCase()));
  return missing.length ? `${value.trim()}, ${missing.join(", ")}` : value;
}

/** The first family of every `@font-face` rule, without repeats. */
export function fontFaceFamilies(css: string): string[] {
  const out: string[] = [];
  try {
    postcss.parse(css).walkAtRules(/^font-face$/i, (rule) => {
      rule.walkDecls(/^font-family$/i, (d) => {
        const f = firstFamily(d.value);
        if (f && !out.includes(f)) out.push(f);
      });
    });
  } catch {
    return [];
  }
  return out;
}

// GetTokens and SetTokens: the theme's tokens, for the base and for each mode.

import type { Theme, Token } from "../../document/model";
import { isTokenName, readCSSTokens } from "../../document/theme";
import { HelperError } from "../execute/errors";
import { apply, look, record, warn, type RunState } from "../execute/state";
import { optionsOf } from "./shared";

export function getTokens(state: RunState): { tokens: Record<string, string>; modes: Record<string, Record<string, Record<string, string>>>; fonts: string[] } {
  const theme = state.doc.theme;
  look(state, "the tokens");
  const modes: Record<string, Record<string, Record<string, string>>> = {};
  for (const set of theme.modes) modes[set.attribute] = Object.fromEntries(set.modes.map((m) => [m.value, Object.fromEntries(m.overrides.map((t) => [t.name, t.value]))]));
  return { tokens: Object.fromEntries(theme.tokens.map((t) => [t.name, t.value])), modes, fonts: state.doc.head.fonts.map((f) => f.family) };
}

function setIn(tokens: Token[], values: Array<[string, string | null]>): Token[] {
  let out = tokens;
  for (const [name, value] of values) {
    if (value === null) out = out.filter((t) => t.name !== name);
    else if (out.some((t) => t.name === name)) out = out.map((t) => (t.name === name ? { ...t, value } : t));
    else out = [...out, { name, value }];
  }
  return out;
}

export function setTokens(state: RunState, values: unknown, options: unknown = undefined): void {
  const opts = optionsOf("SetTokens", options);
  if (!values || typeof values !== "object" || Array.isArray(values)) throw new HelperError('SetTokens takes an object of token names and values, such as SetTokens({"--color-accent": "#2563eb"})');
  const entries = Object.entries(values as Record<string, unknown>).map(([name, value]): [string, string | null] => {
    if (!isTokenName(name)) throw new HelperError(`SetTokens: "${name}" is not a token name; token names look like "--color-accent"`);
    if (value === null) return [name, null];
    if (typeof value !== "string" && typeof value !== "number") throw new HelperError(`SetTokens: the value of ${name} is text such as "#2563eb", or null to remove it`);
    const text = String(value).trim();
    // A value may not close the declaration or the block it is written in.
    if (!text || /[;{}]/.test(text) || /[\r\n]/.test(text)) throw new HelperError(`SetTokens: the value of ${name} is one CSS value without ";", "{" or "}", such as "#2563eb"`);
    return [name, text];
  });
  if (entries.length === 0) return;
  const theme = state.doc.theme;
  let next: Theme;
  const mode = opts.mode;
  if (mode === undefined) next = { ...theme, tokens: setIn(theme.tokens, entries) };
  else {
    if (typeof mode !== "string" || !mode) throw new HelperError('SetTokens: mode is the name of a mode, such as {mode: "dark"}');
    const known = theme.modes.find((s) => s.modes.some((m) => m.value === mode));
    if (known) {
      next = { ...theme, modes: theme.modes.map((s) => (s !== known ? s : { ...s, modes: s.modes.map((m) => (m.value === mode ? { ...m, overrides: setIn(m.overrides, entries) } : m)) })) };
    } else {
      const set = theme.modes.find((s) => s.attribute === "theme");
      const added = { value: mode, overrides: setIn([], entries) };
      next = set
        ? { ...theme, modes: theme.modes.map((s) => (s === set ? { ...s, modes: [...s.modes, added] } : s)) }
        : { ...theme, modes: [...theme.modes, { attribute: "theme", defaultValue: "", modes: [added] }] };
    }
  }
  apply(state, [{ op: "theme", set: next }]);
  record(state, `Set ${entries.length} token${entries.length === 1 ? "" : "s"}${mode !== undefined ? ` for ${String(mode)}` : ""}`, "");
}

const MAX_CSS = 2 * 1024 * 1024;

/** The custom properties of a style sheet as tokens: :root, html and @theme to the base, dark rules to a mode. */
export function importTokens(state: RunState, css: unknown, options: unknown = undefined): { tokens: number; dark: number } {
  const opts = optionsOf("ImportTokens", options);
  if (typeof css !== "string") throw new HelperError('ImportTokens takes CSS text, such as ImportTokens(":root { --color-accent: #2563eb; }")');
  if (css.length > MAX_CSS) throw new HelperError("ImportTokens: the CSS is over 2 MB. Import the part with the custom properties.");
  const mode = opts.darkMode ?? "dark";
  if (typeof mode !== "string" || !mode) throw new HelperError('ImportTokens: darkMode is the name of the mode dark tokens go to, such as {darkMode: "dark"}');
  let read: ReturnType<typeof readCSSTokens>;
  try {
    read = readCSSTokens(css);
  } catch (error) {
    throw new HelperError(`ImportTokens: ${error instanceof Error ? error.message : String(error)}`);
  }
  // A value written over several lines (a shadow list, a font stack) is one value: its line breaks are blanks.
  const usable = (list: Array<{ name: string; value: string }>) =>
    list.map((t) => ({ name: t.name, value: t.value.replace(/\s*[\r\n]+\s*/g, " ") })).filter((t) => {
      if (isTokenName(t.name) && !/[;{}]/.test(t.value)) return true;
      warn(state, `ImportTokens: ${t.name} was left out: a token name is letters, digits and "-" after "--", with one CSS value.`);
      return false;
    });
  const base = usable(read.base);
  const dark = usable(read.dark);
  if (base.length) setTokens(state, Object.fromEntries(base.map((t) => [t.name, t.value])));
  if (dark.length) setTokens(state, Object.fromEntries(dark.map((t) => [t.name, t.value])), { mode });
  return { tokens: base.length, dark: dark.length };
}

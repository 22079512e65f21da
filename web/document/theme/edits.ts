// Edits of a design's theme: its tokens, its modes and their overrides. Each edit hands
// back a new theme, or refuses with a sentence for the user.

import type { Operation, Theme } from "../model";

export type TokenKind = "colour" | "radius" | "type" | "spacing" | "other";

export interface TokenNamespace {
  namespace: string;
  title: string;
  kind: TokenKind;
  sample: string;
}

export const TOKEN_NAMESPACES: readonly TokenNamespace[] = [
  { namespace: "color", title: "Colours", kind: "colour", sample: "#007aff" },
  { namespace: "radius", title: "Radii", kind: "radius", sample: "8px" },
  { namespace: "font", title: "Fonts", kind: "type", sample: "Inter, sans-serif" },
  { namespace: "spacing", title: "Spacing", kind: "spacing", sample: "4px" },
  { namespace: "text", title: "Text sizes", kind: "type", sample: "16px" },
  { namespace: "shadow", title: "Shadows", kind: "other", sample: "0 1px 2px rgb(0 0 0 / 0.1)" },
];

/** The namespace a variable belongs to ("--color" or "--color-…"), if any. */
export function tokenGroupOf(name: string): TokenNamespace | undefined {
  return TOKEN_NAMESPACES.find((ns) => name === `--${ns.namespace}` || name.startsWith(`--${ns.namespace}-`));
}

export function tokenKind(name: string): TokenKind {
  return tokenGroupOf(name)?.kind ?? "other";
}

const TOKEN_NAME = /^--[a-z][a-z0-9-]*$/;
const MODE_ATTRIBUTE = /^[a-z][\w-]*$/;

export function checkTokenName(name: string): void {
  if (!TOKEN_NAME.test(name)) throw new Error("Use a lowercase variable name such as --color-accent.");
}

const copy = (theme: Theme): Theme => structuredClone(theme);

export function setToken(theme: Theme, name: string, value: string): Theme {
  checkTokenName(name);
  const next = copy(theme);
  const token = next.tokens.find((t) => t.name === name);
  if (token) token.value = value;
  else next.tokens.push({ name, value });
  return next;
}

/** "--{namespace}-new", then the same followed by -2, -3, … until free. */
export function newTokenName(theme: Theme, namespace: string): string {
  const taken = new Set(theme.tokens.map((t) => t.name));
  const base = `--${namespace}-new`;
  if (!taken.has(base)) return base;
  let n = 2;
  while (taken.has(`${base}-${n}`)) n++;
  return `${base}-${n}`;
}

export function renameToken(theme: Theme, from: string, to: string): Theme {
  checkTokenName(to);
  if (from === to) return theme;
  if (theme.tokens.some((t) => t.name === to)) throw new Error(`The theme already has ${to}.`);
  const next = copy(theme);
  for (const t of next.tokens) if (t.name === from) t.name = to;
  for (const set of next.modes) for (const m of set.modes) for (const o of m.overrides) if (o.name === from) o.name = to;
  return next;
}

export function deleteToken(theme: Theme, name: string): Theme {
  const next = copy(theme);
  next.tokens = next.tokens.filter((t) => t.name !== name);
  for (const set of next.modes) for (const m of set.modes) m.overrides = m.overrides.filter((o) => o.name !== name);
  return next;
}

export function addMode(theme: Theme, attribute: string, value: string): Theme {
  if (!MODE_ATTRIBUTE.test(attribute)) throw new Error("Use a lowercase attribute such as theme.");
  if (value.trim() === "" || /["\]]/.test(value)) throw new Error("Use a mode name such as dark.");
  const next = copy(theme);
  const set = next.modes.find((s) => s.attribute === attribute);
  if (!set) {
    next.modes.push({ attribute, defaultValue: "", modes: [{ value, overrides: [] }] });
    return next;
  }
  if (set.modes.some((m) => m.value === value)) throw new Error(`The ${attribute} set already has ${value}.`);
  set.modes.push({ value, overrides: [] });
  return next;
}

export function removeMode(theme: Theme, attribute: string, value: string): Theme {
  const next = copy(theme);
  for (const set of next.modes) if (set.attribute === attribute) set.modes = set.modes.filter((m) => m.value !== value);
  next.modes = next.modes.filter((s) => s.attribute !== attribute || s.modes.length > 0);
  return next;
}

/** Sets (or with null removes) a token's value in one mode, keeping its place among the overrides. */
export function setModeOverride(theme: Theme, attribute: string, value: string, name: string, tokenValue: string | null): Theme {
  checkTokenName(name);
  const next = copy(theme);
  const mode = next.modes.find((s) => s.attribute === attribute)?.modes.find((m) => m.value === value);
  if (!mode) return next;
  const at = mode.overrides.findIndex((o) => o.name === name);
  const old = at >= 0 ? mode.overrides.splice(at, 1)[0] : undefined;
  if (tokenValue !== null) mode.overrides.splice(at >= 0 ? at : mode.overrides.length, 0, { ...old, name, value: tokenValue });
  return next;
}

export function themeOperation(theme: Theme): Operation[] {
  return [{ op: "theme", set: theme }];
}

/**
 * A token name from what the user typed: lower-cased, without a leading "--" or namespace,
 * runs of other characters turned into hyphens; the token is "--{namespace}-{name}".
 */
export function tokenNameFrom(namespace: string, typed: string): string {
  let name = typed.trim().toLowerCase();
  if (name.startsWith("--")) name = name.slice(2);
  if (name.startsWith(`${namespace}-`)) name = name.slice(namespace.length + 1);
  name = name.replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
  if (!/^[a-z]/.test(name)) throw new Error("Start the token name with a letter.");
  return `--${namespace}-${name}`;
}

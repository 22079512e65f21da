// Token names and the tokens a foreign style sheet defines.
import postcss, { type Container, type Root } from "postcss";
import { resolveVars } from "./css-values";

const LONG_NAMESPACES = ["font-weight", "inset-shadow", "drop-shadow", "text-shadow"];

const TAILWIND_NAMESPACES = new Set([
  "animate", "aspect", "blur", "breakpoint", "color", "container", "drop-shadow", "ease", "font",
  "font-weight", "inset-shadow", "leading", "perspective", "radius", "shadow", "spacing", "text",
  "text-shadow", "tracking",
]);

export function isTokenName(name: string): boolean {
  return /^--[A-Za-z][A-Za-z0-9-]*$/.test(name);
}

/** The namespace of a token name: "color" for "--color-brand". */
export function tokenNamespace(name: string): string {
  const rest = name.startsWith("--") ? name.slice(2) : name;
  for (const ns of LONG_NAMESPACES) if (rest === ns || rest.startsWith(ns + "-")) return ns;
  const dash = rest.indexOf("-");
  return dash < 0 ? rest : rest.slice(0, dash);
}

/** The namespace when it is one of Tailwind CSS's theme namespaces. */
export function tailwindNamespace(name: string): string | undefined {
  const ns = tokenNamespace(name);
  return TAILWIND_NAMESPACES.has(ns) ? ns : undefined;
}

export function shortTokenName(name: string): string {
  const rest = name.startsWith("--") ? name.slice(2) : name;
  const ns = tokenNamespace(name);
  return rest === ns ? "" : rest.slice(ns.length + 1);
}

export function fullTokenName(namespace: string, name: string): string {
  return name.startsWith("--") ? name : `--${namespace}-${name}`;
}

export function isFontToken(name: string): boolean {
  return name.startsWith("--font-") && !name.startsWith("--font-weight") && !name.slice(2).includes("--");
}

export type CSSToken = { name: string; value: string };

const ROOTS = [":root", "html", ":host"];
const DARK = [".dark", "[data-theme=dark]", "[data-mode=dark]", "[data-color-scheme=dark]"];

function selectorKind(selectors: string[], darkMedia: boolean): "base" | "dark" | undefined {
  const cleaned = selectors.map((s) => s.replace(/["'\s]/g, ""));
  if (cleaned.some((s) => ROOTS.includes(s))) return darkMedia ? "dark" : "base";
  const isDark = (s: string) => DARK.some((d) => s === d || ROOTS.some((r) => s === r + d));
  if (cleaned.some(isDark)) return "dark";
  return undefined;
}

/** Reads the custom properties of a style sheet into base and dark token lists. */
export function readCSSTokens(css: string): { base: CSSToken[]; dark: CSSToken[] } {
  let root: Root;
  try {
    root = postcss.parse(css);
  } catch (err) {
    const e = err as { line?: number; reason?: string; message?: string };
    throw new Error(`The CSS could not be read at line ${e.line ?? 0}: ${e.reason ?? e.message ?? "unknown error"}`);
  }
  const order: string[] = [];
  const base = new Map<string, string>();
  const dark = new Map<string, string>();
  const take = (container: Container, kind: "base" | "dark") => {
    for (const n of container.nodes ?? []) {
      if (n.type !== "decl" || !n.prop.startsWith("--") || n.prop.includes("*")) continue;
      const value = n.value.trim();
      if (!value || value === "initial") continue;
      if (!order.includes(n.prop)) order.push(n.prop);
      (kind === "base" ? base : dark).set(n.prop, value);
    }
  };
  const walk = (container: Container, darkMedia: boolean) => {
    for (const n of container.nodes ?? []) {
      if (n.type === "rule") {
        const kind = selectorKind(n.selectors, darkMedia);
        if (kind) take(n, kind);
      } else if (n.type === "atrule") {
        const name = n.name.toLowerCase();
        if (name === "theme") take(n, "base");
        else if (name === "layer") walk(n, darkMedia);
        else if (name === "media") walk(n, darkMedia || /prefers-color-scheme\s*:\s*dark/i.test(n.params));
      }
    }
  };
  walk(root, false);
  const resolvedBase = new Map<string, string>();
  for (const [name, value] of base) resolvedBase.set(name, resolveVars(value, (k) => base.get(k)));
  const darkLookup = (k: string) => dark.get(k) ?? base.get(k);
  const baseList: CSSToken[] = [];
  const darkList: CSSToken[] = [];
  for (const name of order) {
    const b = resolvedBase.get(name);
    if (b !== undefined) baseList.push({ name, value: b });
    const raw = dark.get(name) ?? base.get(name);
    if (raw === undefined) continue;
    const d = resolveVars(raw, darkLookup);
    if (d !== b) darkList.push({ name, value: d });
  }
  return { base: baseList, dark: darkList };
}

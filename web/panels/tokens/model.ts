// What the Tokens panel shows, worked out from the theme and the design: the token groups under
// the search and the kind filter, the values as a row shows them, and which layers use each token.

import { formatHex, parse } from "culori";
import type { ClassEngine, SlotValue, StyleProps } from "../../document/class-engine";
import type { ClassName, DesignDocument, NodeId, Theme, Token } from "../../document/model";
import { splitTopLevel, TOKEN_NAMESPACES, type TokenKind, type TokenNamespace } from "../../document/theme";

export const KIND_FILTERS: readonly { kind: TokenKind; label: string }[] = [
  { kind: "colour", label: "Colours" },
  { kind: "type", label: "Type" },
  { kind: "spacing", label: "Spacing" },
  { kind: "radius", label: "Radius" },
  { kind: "other", label: "Other" },
];

export interface TokenGroup {
  title: string;
  kind: TokenKind;
  /** None for "Other". */
  namespace?: string;
  sample?: string;
  tokens: Token[];
}

const OTHER: Omit<TokenGroup, "tokens"> = { title: "Other", kind: "other" };

const belongsTo = (ns: TokenNamespace, name: string) => name === `--${ns.namespace}` || name.startsWith(`--${ns.namespace}-`);

/** Whether a token matches the query: its name or value contains it, case-insensitive, the query's leading "--" ignored. */
export function matchesQuery(token: Token, query: string): boolean {
  const q = query.trim().replace(/^--/, "").toLowerCase();
  if (q === "") return true;
  return token.name.toLowerCase().includes(q) || token.value.toLowerCase().includes(q);
}

/**
 * The groups the panel lists: the namespace groups then "Other", those of the kind filter only;
 * while searching a group without a match is left out, and "Other" is left out when empty.
 */
export function tokenGroups(tokens: readonly Token[], query: string, kind: TokenKind | null): TokenGroup[] {
  const searching = query.trim().replace(/^--/, "") !== "";
  const groups: TokenGroup[] = TOKEN_NAMESPACES.map((ns) => ({
    title: ns.title, kind: ns.kind, namespace: ns.namespace, sample: ns.sample, tokens: tokens.filter((t) => belongsTo(ns, t.name)),
  }));
  groups.push({ ...OTHER, tokens: tokens.filter((t) => !TOKEN_NAMESPACES.some((ns) => belongsTo(ns, t.name))) });
  return groups
    .filter((g) => kind === null || g.kind === kind)
    .map((g) => ({ ...g, tokens: g.tokens.filter((t) => matchesQuery(t, query)) }))
    .filter((g) => (searching || g.namespace === undefined ? g.tokens.length > 0 : true));
}

/** The name a row shows: without its group's prefix. */
export function rowName(name: string, namespace: string | undefined): string {
  if (namespace === undefined) return name;
  if (name === `--${namespace}`) return namespace;
  return name.startsWith(`--${namespace}-`) ? name.slice(namespace.length + 3) : name;
}

const COLOUR_FUNCTION = /^(#|rgba?\(|hsla?\(|oklch\(|oklab\()/i;

/** The value as a row shows it: colours as upper-case hex without "#", fonts by their first family, the rest as written. */
export function displayValue(value: string, namespace: string | undefined): string {
  const text = value.trim();
  if (namespace === "color" && COLOUR_FUNCTION.test(text)) {
    const parsed = parse(text);
    if (parsed) return formatHex(parsed).slice(1).toUpperCase();
  }
  if (namespace === "font") {
    const first = splitTopLevel(text, ",")[0]?.trim() ?? text;
    return first.replace(/^(["'])(.*)\1$/, "$2");
  }
  return value;
}

/** A typed value as it is written: 3, 6 or 8 hex digits (with or without "#") become "#" and lower-case digits. */
export function typedValue(text: string): string {
  const t = text.trim();
  const hex = /^#?([0-9a-f]{3}|[0-9a-f]{6}|[0-9a-f]{8})$/i.exec(t);
  return hex ? `#${hex[1].toLowerCase()}` : t;
}

// ---------------------------------------------------------------------------
// Usage

export type UsageMap = ReadonlyMap<string, readonly NodeId[]>;

const VARIABLE = /--[A-Za-z_][\w-]*/g;

function namesIn(value: unknown, out: Set<string>): void {
  if (typeof value === "string") {
    for (const m of value.matchAll(VARIABLE)) out.add(m[0]);
  } else if (Array.isArray(value)) {
    for (const v of value) namesIn(v, out);
  } else if (value && typeof value === "object") {
    const v = value as Partial<Record<"token" | "raw", unknown>>;
    if (typeof v.token === "string") out.add(v.token);
    if (typeof v.raw === "string") namesIn(v.raw, out);
    if (typeof v.token !== "string" && typeof v.raw !== "string") for (const inner of Object.values(value)) namesIn(inner as SlotValue, out);
  }
}

function namesOfProps(props: StyleProps, out: Set<string>): void {
  for (const value of Object.values(props)) namesIn(value, out);
}

/** The token names one class list uses, kept per class list: an edit reads only the lists it changed. */
export function usageReader(engine: ClassEngine): (className: ClassName) => readonly string[] {
  const cache = new WeakMap<ClassName, readonly string[]>();
  return (className) => {
    let names = cache.get(className);
    if (!names) {
      const found = new Set<string>();
      if (className.classes.length > 0) {
        const read = engine.read(className.classes);
        namesOfProps(read.props, found);
        for (const props of Object.values(read.byVariant)) namesOfProps(props, found);
        for (const raw of className.classes) namesIn(raw, found);
      }
      names = [...found];
      cache.set(className, names);
    }
    return names;
  };
}

/** Token name → the elements that use it. */
export function usageMap(doc: DesignDocument, read: (className: ClassName) => readonly string[]): UsageMap {
  const map = new Map<string, NodeId[]>();
  for (const node of doc.nodes.values()) {
    if (node.kind !== "element" || node.className.classes.length === 0) continue;
    for (const name of read(node.className)) {
      const ids = map.get(name);
      if (ids) ids.push(node.id);
      else map.set(name, [node.id]);
    }
  }
  return map;
}

/** The page that holds a layer: the one showing its component. */
export function pageHolding(doc: DesignDocument, id: NodeId): string | undefined {
  const node = doc.nodes.get(id);
  if (!node) return undefined;
  return doc.pages.find((p) => p.items.some((it) => it.component === node.component))?.id;
}

/** The layers to select for a token: the page of the first, and those of the layers on it. */
export function layersToSelect(doc: DesignDocument, ids: readonly NodeId[]): { pageId: string; ids: NodeId[] } | undefined {
  const pageId = ids.length ? pageHolding(doc, ids[0]) : undefined;
  if (pageId === undefined) return undefined;
  return { pageId, ids: ids.filter((id) => pageHolding(doc, id) === pageId) };
}

/** The tokens a mode does not override yet. */
export function overridableTokens(theme: Theme, attribute: string, value: string): Token[] {
  const mode = theme.modes.find((s) => s.attribute === attribute)?.modes.find((m) => m.value === value);
  const taken = new Set(mode?.overrides.map((o) => o.name) ?? []);
  return theme.tokens.filter((t) => !taken.has(t.name));
}

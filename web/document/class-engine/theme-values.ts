// A theme's values as the class engine reads them, shared by the engines built from one theme.

import { resolveVars } from "../theme/css-values";
import type { ThemeFacts } from "./emit";
import { evaluate, type Lookup } from "./quantity";
import { makeReaders } from "./read-css";
import type { DesignSystem } from "./tailwind";
import { THEME_DEFAULT } from "./slot-tables";
import { NamespaceEntry } from "./types";

export class ThemeValues {
  readonly values = new Map<string, { value: string; isDefault: boolean }>();
  readonly lookup: Lookup;
  readonly readers: ReturnType<typeof makeReaders>;
  readonly spacing: number;
  readonly facts: ThemeFacts;
  private readonly namespaces = new Map<string, NamespaceEntry[]>();
  private readonly resolved = new Map<string, NamespaceEntry[]>();

  constructor(design: DesignSystem) {
    const values = this.values;
    for (const [key, entry] of design.theme.entries()) {
      values.set(key, { value: entry.value, isDefault: (entry.options & THEME_DEFAULT) !== 0 });
    }
    const lookup: Lookup = (name) => values.get(name)?.value;
    this.lookup = lookup;
    this.readers = makeReaders(lookup);
    const spacingQ = evaluate("var(--spacing)", lookup);
    this.spacing = spacingQ && spacingQ.unit === "px" && spacingQ.value > 0 ? spacingQ.value : 4;
    this.facts = {
      spacing: this.spacing,
      defines: (name) => values.has(name),
      keyFor: (ns, matches) => this.resolvedNamespace(ns).find((e) => matches(e.value))?.key,
      quantity: (text) => evaluate(text, lookup),
    };
  }

  namespace(ns: string): NamespaceEntry[] {
    const hit = this.namespaces.get(ns);
    if (hit) return hit;
    const own: NamespaceEntry[] = [];
    const defaults: NamespaceEntry[] = [];
    for (const [key, entry] of this.values) {
      if (!key.startsWith(ns + "-")) continue;
      const short = key.slice(ns.length + 1);
      if (!short || short.includes("--")) continue;
      (entry.isDefault ? defaults : own).push({ key: short, value: entry.value, isDefault: entry.isDefault });
    }
    const list = [...own, ...defaults];
    this.namespaces.set(ns, list);
    return list;
  }

  resolvedNamespace(ns: string): NamespaceEntry[] {
    let list = this.resolved.get(ns);
    if (!list) this.resolved.set(ns, (list = this.namespace(ns).map((e) => ({ ...e, value: resolveVars(e.value, this.lookup).trim() }))));
    return list;
  }
}

/** Theme values by theme text, the most recently used last; a few are kept. */
const themes = new Map<string, ThemeValues>();
const THEMES_KEPT = 8;

export function themeValues(themeCss: string, design: DesignSystem): ThemeValues {
  let theme = themes.get(themeCss);
  if (theme) themes.delete(themeCss);
  else {
    theme = new ThemeValues(design);
    if (themes.size >= THEMES_KEPT) themes.delete(themes.keys().next().value!);
  }
  themes.set(themeCss, theme);
  return theme;
}

// The families a design uses and which of them cannot be shown: from the theme's font tokens and
// every element's font family at every variant.

import type { ClassEngine } from "../../../document/class-engine";
import type { DesignDocument, Token } from "../../../document/model";
import { firstFamily, isAvailable, type AvailabilityContext } from "./families";

const VAR = /^var\(\s*(--[\w-]+)\s*(?:,[^)]*)?\)$/;
const isFontToken = (name: string) => name.startsWith("--font-") && !name.startsWith("--font-weight");

/** The first family of a token's value, following `var()` through the theme up to four steps. */
export function tokenFamily(value: string, tokens: readonly Token[]): string | undefined {
  let current = value.trim();
  for (let step = 0; step < 4; step++) {
    const ref = VAR.exec(current);
    if (!ref) break;
    const next = tokens.find((t) => t.name === ref[1]);
    if (!next) return undefined;
    current = next.value.trim();
  }
  if (VAR.test(current)) return undefined;
  const family = firstFamily(current);
  return family === "" ? undefined : family;
}

/** Every used family once (case-insensitively), in the order first met. */
export function usedFamilies(doc: DesignDocument, engine: ClassEngine): string[] {
  const seen = new Map<string, string>();
  const add = (family: string | undefined) => {
    if (family && !seen.has(family.toLowerCase())) seen.set(family.toLowerCase(), family);
  };
  const tokens = doc.theme.tokens;
  for (const token of tokens) if (isFontToken(token.name)) add(tokenFamily(token.value, tokens));
  for (const set of doc.theme.modes)
    for (const mode of set.modes)
      for (const token of mode.overrides) if (isFontToken(token.name)) add(tokenFamily(token.value, [...mode.overrides, ...tokens]));
  for (const node of doc.nodes.values()) {
    if (node.kind !== "element" || node.className.classes.length === 0) continue;
    const read = engine.read(node.className.classes);
    for (const props of [read.props, ...Object.values(read.byVariant)]) {
      if (typeof props.fontFamily === "string") add(firstFamily(props.fontFamily));
    }
  }
  return [...seen.values()];
}

/** The design's own families: head fonts not marked as system ones and `@font-face` families of the extra CSS. */
export function designFamilies(doc: DesignDocument): string[] {
  const families = doc.head.fonts.filter((font) => font.source !== "system").map((font) => font.family);
  for (const match of doc.theme.extraCss.matchAll(/@font-face\s*{[^}]*?font-family\s*:\s*([^;}]+)/g)) families.push(firstFamily(match[1]));
  return families;
}

export function missingFamilies(used: readonly string[], context: AvailabilityContext): string[] {
  return used.filter((family) => !isAvailable(family, context));
}

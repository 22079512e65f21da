// The families a design uses and which of them cannot be shown: from the theme's font tokens and
// every element's font family at every variant.

import type { ClassEngine, StyleProps } from "../../../document/class-engine";
import type { DesignDocument, Operation, Token } from "../../../document/model";
import { classPatch } from "../../../session/styles";
import { firstFamily, isAvailable, type AvailabilityContext } from "./families";
import { cssFamily, familyStack } from "./font-names";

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
  const known = usedByDoc.get(doc);
  if (known?.engine === engine) return [...known.families];
  const families = usedFamiliesUncached(doc, engine);
  usedByDoc.set(doc, { engine, families });
  return [...families];
}

// A scrub changes one layer per step: the families of the others are looked up by their unchanged class lists.
const usedByDoc = new WeakMap<DesignDocument, { engine: ClassEngine; families: readonly string[] }>();
const familiesByClasses = new WeakMap<ClassEngine, WeakMap<readonly string[], readonly string[]>>();

function classFamilies(engine: ClassEngine, classes: readonly string[]): readonly string[] {
  let byClasses = familiesByClasses.get(engine);
  if (!byClasses) familiesByClasses.set(engine, (byClasses = new WeakMap()));
  let families = byClasses.get(classes);
  if (!families) {
    const read = engine.read(classes);
    const found: string[] = [];
    for (const props of [read.props, ...Object.values(read.byVariant)]) {
      if (typeof props.fontFamily === "string") found.push(firstFamily(props.fontFamily));
    }
    byClasses.set(classes, (families = found));
  }
  return families;
}

function usedFamiliesUncached(doc: DesignDocument, engine: ClassEngine): string[] {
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
    for (const family of classFamilies(engine, node.className.classes)) add(family);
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

const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

/** The font value with its first family replaced, the fallbacks kept. */
function replaceFirst(value: string, to: string): string {
  const rest = value.split(",").slice(1).join(",");
  return rest ? `${cssFamily(to)},${rest}` : cssFamily(to);
}

/**
 * "Replace font": every class list that sets the family at any variant gets the new family with system
 * fallbacks, and every font token whose first family it is gets the new one in front of its fallbacks.
 */
export function replaceFontOps(doc: DesignDocument, engine: ClassEngine, from: string, to: string): Operation[] {
  const ops: Operation[] = [];
  for (const node of doc.nodes.values()) {
    if (node.kind !== "element" || node.className.classes.length === 0) continue;
    const read = engine.read(node.className.classes);
    let classes = node.className.classes;
    const variants: [string, StyleProps][] = [["base", read.props], ...Object.entries(read.byVariant)];
    for (const [variant, props] of variants) {
      if (typeof props.fontFamily !== "string" || !same(firstFamily(props.fontFamily), from)) continue;
      classes = engine.write(classes, { fontFamily: familyStack(to) }, variant === "base" ? undefined : { variant });
    }
    ops.push(...classPatch(node, classes));
  }
  const swap = (tokens: Token[]): Token[] => {
    let changed = false;
    const next = tokens.map((t) => {
      if (!isFontToken(t.name) || VAR.test(t.value.trim()) || !same(firstFamily(t.value), from)) return t;
      changed = true;
      return { ...t, value: replaceFirst(t.value, to) };
    });
    return changed ? next : tokens;
  };
  const tokens = swap(doc.theme.tokens);
  const modes = doc.theme.modes.map((set) => {
    const modesOfSet = set.modes.map((mode) => {
      const overrides = swap(mode.overrides);
      return overrides === mode.overrides ? mode : { ...mode, overrides };
    });
    return modesOfSet.every((m, i) => m === set.modes[i]) ? set : { ...set, modes: modesOfSet };
  });
  if (tokens !== doc.theme.tokens || modes.some((m, i) => m !== doc.theme.modes[i])) ops.push({ op: "theme", set: { ...doc.theme, tokens, modes } });
  return ops;
}

// UseKit: defines a kit's components in the design and the tokens they use that the theme lacks,
// with those tokens' values for the dark mode; components and tokens the design already has stay
// as they are.

import { HelperError } from "../../execute/errors";
import { note, type RunState } from "../../execute/state";
import { define } from "../define";
import { optionsOf } from "../shared";
import { setTokens } from "../tokens";
import { heroui } from "./heroui";
import { shadcn } from "./shadcn";
import type { Kit } from "./types";

export const KITS: Record<string, Kit> = { shadcn, heroui };
export const KIT_COMPONENTS = ["Button", "Badge", "Card", "Input", "Switch", "Checkbox", "Tabs", "Tab", "Avatar", "Separator", "Tooltip"];

/** The utilities that read each token namespace. */
const READERS: Record<string, string> = {
  color: "bg|text|border(?:-[trblxy])?|ring|ring-offset|outline|fill|stroke|divide|shadow|decoration|accent|caret|from|via|to",
  radius: "rounded(?:-[trblse]{1,2})?",
  shadow: "shadow",
  text: "text",
  spacing: "(?:min-|max-)?[wh]|size|[pm][xytrbl]?|gap(?:-[xy])?",
};

/** Whether a source's classes use a token. */
export function usesToken(source: string, token: string): boolean {
  if (source.includes(`var(${token})`)) return true;
  const m = /^--([a-z]+)-(.+)$/.exec(token);
  const readers = m ? READERS[m[1]] : undefined;
  if (!m || !readers) return false;
  const name = m[2].replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  return new RegExp(`(?:^|[\\s"':])(?:${readers})-${name}(?:/\\d+)?(?=[\\s"'])`).test(source);
}

/** The mode a kit's dark values go to: the theme's mode of that name, in whichever set holds it. */
export const DARK_MODE = "dark";

/**
 * The dark values of the tokens the kit adds. A token the design defines itself keeps its own dark
 * look, and a dark value the design already gives one of the added names stays.
 */
function darkValues(state: RunState, kit: Kit, added: readonly string[]): Array<[string, string]> {
  const mode = state.doc.theme.modes.flatMap((s) => s.modes).find((m) => m.value === DARK_MODE);
  const overridden = new Set(mode?.overrides.map((t) => t.name));
  return added.filter((name) => Object.hasOwn(kit.dark, name) && !overridden.has(name)).map((name) => [name, kit.dark[name]]);
}

const EXAMPLE = 'UseKit("shadcn", {only: ["Button", "Card"]})';

export function useKit(state: RunState, kitName: unknown, options: unknown = undefined): string[] {
  const opts = optionsOf("UseKit", options);
  if (typeof kitName !== "string" || !Object.hasOwn(KITS, kitName)) throw new HelperError(`UseKit takes "shadcn" or "heroui", such as ${EXAMPLE}`);
  let chosen = KIT_COMPONENTS;
  if (opts.only !== undefined) {
    const only = Array.isArray(opts.only) ? opts.only : [opts.only];
    const bad = only.find((n) => typeof n !== "string" || !KIT_COMPONENTS.includes(n));
    if (bad !== undefined) throw new HelperError(`UseKit: only lists kit components: ${KIT_COMPONENTS.join(", ")}; ${JSON.stringify(bad)} is not one`);
    if (only.length === 0) throw new HelperError(`UseKit: only lists at least one kit component, such as ${EXAMPLE}`);
    chosen = KIT_COMPONENTS.filter((n) => only.includes(n));
  }
  const kit = KITS[kitName];
  const kept = chosen.filter((n) => state.doc.components.has(n));
  const fresh = chosen.filter((n) => !state.doc.components.has(n));
  if (kept.length) note(state, `UseKit: ${kept.join(", ")} ${kept.length === 1 ? "is" : "are"} already in the design, so ${kept.length === 1 ? "it stays" : "they stay"} as ${kept.length === 1 ? "it is" : "they are"}; the ${kit.name} ${kept.length === 1 ? "version was" : "versions were"} not defined.`);
  if (fresh.length === 0) return [];
  const source = fresh.map((n) => kit.components[n]).join("\n\n");
  const have = new Set(state.doc.theme.tokens.map((t) => t.name));
  const missing = Object.entries(kit.tokens).filter(([name]) => !have.has(name) && usesToken(source, name));
  if (missing.length) setTokens(state, Object.fromEntries(missing));
  const dark = darkValues(state, kit, missing.map(([name]) => name));
  if (dark.length) setTokens(state, Object.fromEntries(dark), { mode: DARK_MODE });
  return define(state, source);
}

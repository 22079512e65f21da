// The static check of literal Define sources: the TSX subset's errors for each, with the
// components the design has and those the snippet makes elsewhere counted as existing.

import { readSource } from "../../document/tsx";

/** A helper whose results cannot be known before it runs: after it, any component may exist. */
const MAKES_ANY = /^(Import\w+|InsertTemplate|UseKit|AddState)$/;

export interface MadeComponents {
  names: Set<string>;
  /** Whether every component counts as made. */
  any: boolean;
}

/** The component name AddScreen makes of a screen name. */
const screenComponent = (text: string) =>
  text.split(/[^A-Za-z0-9]+/).filter(Boolean).map((w) => w[0].toUpperCase() + w.slice(1)).join("");

/** Records what one helper call makes: `literal` gives an argument's literal text, or null when it is not literal. */
export function noteMade(made: MadeComponents, helper: string, args: number, literal: (index: number) => string | null): void {
  if (MAKES_ANY.test(helper)) {
    made.any = true;
    return;
  }
  const at = helper === "Define" ? 0 : helper === "AddScreen" ? 0 : helper === "MakeComponent" ? 1 : -1;
  if (at < 0 || args <= at) return;
  const text = literal(at);
  if (text === null) {
    made.any = true;
    return;
  }
  if (helper === "Define") for (const m of text.matchAll(/export\s+function\s+([A-Z][\w$]*)/g)) made.names.add(m[1]);
  else if (helper === "AddScreen") made.names.add(screenComponent(text));
  else made.names.add(text);
}

/** The messages of a literal Define source's errors, each "Define: {message}". */
export function defineErrors(source: string, exists: (name: string) => boolean, autofix: boolean): string[] {
  // `<Icon>` is written out before the source is read.
  const read = readSource(source, { autofix, outside: (name) => name === "Icon" || exists(name) });
  return read.diagnostics.filter((d) => d.severity === "error").map((d) => `Define: ${d.message}`);
}

// What the Proposals panel shows: the rounds of options grouped by screen, and the screen that may
// start a new one.

import type { DesignDocument, Item } from "../../document/model";
import { printNode } from "../../document/print";
import { readRounds, roundRoot, type Round } from "../../document/rounds";
import { helperCallText } from "../../design-api/call-text";

export interface ScreenRounds {
  screen: string;
  rounds: Round[];
}

const roundNumber = (r: Round) => Number(/Round(\d+)$/.exec(r.round)?.[1] ?? 0);

/** The rounds by screen, screens in the order of their first round and each screen's rounds oldest first. */
export function roundsByScreen(doc: DesignDocument): ScreenRounds[] {
  const out = new Map<string, Round[]>();
  for (const round of readRounds(doc)) out.set(round.screen, [...(out.get(round.screen) ?? []), round]);
  return [...out].map(([screen, rounds]) => ({ screen, rounds: rounds.sort((a, b) => roundNumber(a) - roundNumber(b)) }));
}

/** The selected screen that may start a round: the last selected frame that is not itself a round. */
export function selectedScreen(doc: DesignDocument, selection: readonly string[]): Item | null {
  const items = new Map(doc.pages.flatMap((p) => p.items.map((i) => [i.id, i] as const)));
  for (let i = selection.length - 1; i >= 0; i--) {
    const item = items.get(selection[i]);
    if (item && !roundRoot(doc, item.component) && doc.components.get(item.component)?.rootId) return item;
  }
  return null;
}

/** The snippet that accepts an option of a round. */
export const acceptSnippet = (round: Round, option: number) => helperCallText("AcceptOption", [round.round, option]);

/** The snippet that starts a round with two copies of the screen's current TSX. */
export function newRoundSnippet(doc: DesignDocument, screen: Item, prompt: string): string {
  const rootId = doc.components.get(screen.component)!.rootId!;
  const tsx = printNode(doc, rootId);
  return helperCallText("ProposeOptions", [screen.id, { prompt, options: [tsx, tsx] }]);
}

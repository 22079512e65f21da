// Which layer of the chain under the pointer a click, a double-click or a Command-click
// picks, relative to what is selected: a click stays at the level the user works at,
// a repeated click goes one level deeper. Pure: it reads only the document.

import type { DesignDocument } from "../../document/model";
import { isTextLayer, selectableParent, wrapsOne } from "./queries";

export type PickMode = "deep" | "click" | "double";

export function pickModeOf(event: { metaKey: boolean; ctrlKey: boolean }, double = false): PickMode {
  if (event.metaKey || event.ctrlKey) return "deep";
  return double ? "double" : "click";
}

/** The layers above one by selectable parent, nearest first. */
function selectableAncestors(doc: DesignDocument, id: string): string[] {
  const out: string[] = [];
  for (let p = selectableParent(doc, id); p !== undefined && !out.includes(p); p = selectableParent(doc, p)) out.push(p);
  return out;
}

export function pickLevel(doc: DesignDocument, chain: readonly string[], selection: readonly string[]): number {
  let r = -1;
  for (const s of selection) {
    r = Math.max(r, chain.indexOf(s));
    const above = selectableAncestors(doc, s);
    if (above.length > 0 && above[above.length - 1] === chain[0]) r = Math.max(r, Math.min(above.length, chain.length - 1));
    const nearest = above.find((a) => chain.includes(a));
    if (nearest !== undefined) {
      const at = chain.indexOf(nearest);
      if (at + 1 < chain.length) r = Math.max(r, at + 1);
    }
  }
  return r >= 0 ? r : Math.min(1, chain.length - 1);
}

const isInstance = (doc: DesignDocument, id: string) => doc.nodes.get(id)?.kind === "instance";

/** Below `level`: the first text layer through single-child wrappers, else the layer one level down. */
export function nextDeeper(doc: DesignDocument, chain: readonly string[], level: number): string | undefined {
  if (chain.length === 0) return undefined;
  const start = Math.min(level + 1, chain.length - 1);
  for (let i = start; i < chain.length; i++) {
    if (isTextLayer(doc, chain[i])) return chain[i];
    if (!wrapsOne(doc, chain[i])) break;
  }
  return chain[start];
}

export function pick(doc: DesignDocument, chain: readonly string[], selection: readonly string[], mode: PickMode): string | undefined {
  if (chain.length === 0) return undefined;
  if (mode === "deep") return chain[chain.length - 1];
  const level = pickLevel(doc, chain, selection);
  if (mode === "click") return chain[level];
  for (let i = level; i < chain.length; i++) {
    if (i > level && isInstance(doc, chain[i])) break;
    if (isTextLayer(doc, chain[i])) return chain[i];
  }
  return nextDeeper(doc, chain, level);
}

/**
 * The double-click pick relative to `selection` (the one before the click sequence), and whether its text is to be
 * edited: also when a click with the selection as it is now (`current`, after the sequence's first click) picks it.
 */
export function pickForDoubleClick(
  doc: DesignDocument, chain: readonly string[], selection: readonly string[], deep: boolean, current: readonly string[] = selection,
): { id: string; edit: boolean } | undefined {
  const id = pick(doc, chain, selection, deep ? "deep" : "double");
  if (id === undefined) return undefined;
  const sameAsClick = pick(doc, chain, selection, "click") === id || pick(doc, chain, current, "click") === id;
  return { id, edit: (deep || sameAsClick) && isTextLayer(doc, id) };
}

/** Clicking the one selected layer again goes a level deeper; any other pick stays. */
export function deeperOnRepeat(doc: DesignDocument, chain: readonly string[], selection: readonly string[], picked: string): string {
  if (selection.length !== 1 || selection[0] !== picked) return picked;
  const at = chain.indexOf(picked);
  if (at < 0) return picked;
  return nextDeeper(doc, chain, at) ?? picked;
}

/** The nearest instance above the picked layer in the chain, which drew the copy that was clicked. */
export function instanceAbove(doc: DesignDocument, chain: readonly string[], picked: string): string | null {
  for (let i = chain.indexOf(picked) - 1; i >= 0; i--) if (isInstance(doc, chain[i])) return chain[i];
  return null;
}

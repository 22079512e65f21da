// The polite status line screen readers hear: what an edit did and what is selected
// now. Each new trigger empties the line and waits a moment, so that a burst of changes
// is read once, as one sentence pair, when it settles.

import { createStore } from "zustand/vanilla";

export const ANNOUNCE_DELAY_MS = 150;

/** What the status region reads now. */
export const announcement = createStore<{ text: string }>(() => ({ text: "" }));

/** The past tense of the edits that are announced; any other label says nothing. */
export const PAST_TENSE: Readonly<Record<string, string>> = {
  Align: "Aligned",
  Delete: "Deleted",
  "Delete path": "Deleted",
  Distribute: "Distributed",
  Duplicate: "Duplicated",
  Group: "Grouped",
  Paste: "Pasted",
  Rename: "Renamed",
  Reorder: "Moved",
  "Show or hide": "Shown or hidden",
  Ungroup: "Ungrouped",
};

export const undoMessage = (label: string) => `Undo ${label}`;
export const redoMessage = (label: string) => `Redo ${label}`;

export interface StackTops<T> {
  undo: T | undefined;
  redo: T | undefined;
}

export type HistoryChange<T> =
  | { kind: "none" }
  | { kind: "undo" | "redo" | "edit"; transaction: T };

/**
 * What a history change was, from the tops of its undo and redo stacks before and after:
 * the old undo top now on the redo stack was undone, the old redo top now on the undo
 * stack was redone, and any other new undo top is a new edit.
 */
export function historyChange<T>(before: StackTops<T>, after: StackTops<T>): HistoryChange<T> {
  if (after.undo === before.undo) return { kind: "none" };
  if (before.undo !== undefined && after.redo === before.undo) return { kind: "undo", transaction: before.undo };
  if (after.undo !== undefined && after.undo === before.redo) return { kind: "redo", transaction: after.undo };
  return after.undo === undefined ? { kind: "none" } : { kind: "edit", transaction: after.undo };
}

/** The sentence for a history change: undo and redo by label, the user's own edits in the past tense. */
export function historyMessage(change: HistoryChange<{ label: string; origin: string }>): string | null {
  if (change.kind === "none") return null;
  if (change.kind === "undo") return undoMessage(change.transaction.label);
  if (change.kind === "redo") return redoMessage(change.transaction.label);
  return change.transaction.origin === "user" ? PAST_TENSE[change.transaction.label] ?? null : null;
}

let timer: ReturnType<typeof setTimeout> | null = null;
let pending: { history: string | null; selection: string | null } = { history: null, selection: null };

function restart(): void {
  announcement.setState({ text: "" });
  if (timer !== null) clearTimeout(timer);
  timer = setTimeout(() => {
    timer = null;
    const text = [pending.history, pending.selection].filter((s): s is string => !!s).join(". ");
    pending = { history: null, selection: null };
    announcement.setState({ text });
  }, ANNOUNCE_DELAY_MS);
}

/** An edit's sentence, read together with a selection change that comes within the delay. */
export function announceHistory(text: string | null): void {
  if (text) pending.history = text;
  restart();
}

/** The selection's sentence, read after the edit that changed it. */
export function announceSelection(text: string): void {
  pending.selection = text;
  restart();
}

/** Any other polite message, read on its own once things settle. */
export function announce(text: string): void {
  pending = { history: text, selection: null };
  restart();
}

/** Drops whatever is waiting and empties the line (an editor closing). */
export function resetAnnouncer(): void {
  if (timer !== null) clearTimeout(timer);
  timer = null;
  pending = { history: null, selection: null };
  announcement.setState({ text: "" });
}

// The designs recovered after a crash, as the Home screen offers them: found once at
// start, opened into a tab bound to where each was saved, or discarded for good.

import { createStore } from "zustand/vanilla";
import type { SnapshotOrigin } from "../../document/recovery";
import { toasts } from "../kit/toasts";
import { createLogger } from "../log";

const log = createLogger("Recovery");

export const RECOVERED_TEXTS = {
  one: (name: string) => `Plovik closed before “${name}” was saved. Open the recovered version?`,
  several: "Plovik closed before these designs were saved. Open the recovered versions?",
  open: "Open",
  discard: "Discard",
  discardTitle: (name: string) => `Discard “${name}”?`,
  discardText: "This is the only copy of the changes that were not saved. You cannot get them back.",
  cancel: "Cancel",
  gone: "The recovered version is no longer there.",
  openFailed: (name: string) => `Could not open “${name}”`,
  discardFailed: "Could not discard the recovered design:",
  findFailed: "Could not look for recovered designs:",
  readSavedFailed: "Could not read the saved design:",
} as const;

export interface RecoveredDesign {
  id: string;
  name: string;
  origin: SnapshotOrigin;
}

/** A recovered design with its page, as the tab store opens it. */
export interface RecoveredPage extends RecoveredDesign {
  updatedAt: string;
  html: string;
}

/** What the Home screen needs of crash recovery and of the window's tabs. */
export interface RecoveryAccess {
  /** The snapshots to offer at start, newest first. */
  find(): Promise<RecoveredDesign[]>;
  /** The snapshot's page; null when it is gone. */
  read(id: string): Promise<RecoveredPage | null>;
  /** The saved design the snapshot came from; null when it has none. */
  readSaved(origin: SnapshotOrigin): Promise<string | null>;
  /** Opens the page in a new tab over its saved design; the tab's id, or null when it did not open. */
  open(page: RecoveredPage, savedHtml: string | null): Promise<string | null>;
  discard(id: string): Promise<void>;
  /** Whether a tab shows the design saved at this origin. */
  isOpen(origin: SnapshotOrigin): boolean;
  /** Calls the listener whenever what `isOpen` answers may have changed; gives the unsubscribe. */
  watchOpen(listener: () => void): () => void;
}

export interface RecoveredState {
  designs: RecoveredDesign[];
  /** The ids being opened now. */
  opening: string[];
}

export const recoveredDesigns = createStore<RecoveredState>(() => ({ designs: [], opening: [] }));

let access: RecoveryAccess | null = null;

/** Puts crash recovery behind the Home screen; gives the function that takes it away again. */
export function provideRecoveryAccess(next: RecoveryAccess): () => void {
  access = next;
  return () => {
    if (access === next) access = null;
  };
}

export function recoveryAccess(): RecoveryAccess | null {
  return access;
}

function drop(id: string): void {
  recoveredDesigns.setState((s) => ({ designs: s.designs.filter((d) => d.id !== id) }));
}

function setOpening(id: string, on: boolean): void {
  recoveredDesigns.setState((s) => ({ opening: on ? [...s.opening, id] : s.opening.filter((x) => x !== id) }));
}

/** Looks for the snapshots windows left behind when they did not close cleanly. */
export async function findRecoveredDesigns(): Promise<void> {
  if (!access) return;
  try {
    const found = await access.find();
    recoveredDesigns.setState({ designs: found.map(({ id, name, origin }) => ({ id, name, origin })) });
  } catch (error) {
    log.warn(RECOVERED_TEXTS.findFailed, error);
  }
}

/** Opens the recovered design in a tab bound to where it was saved; it leaves the list once it shows. */
export async function openRecovered(design: RecoveredDesign): Promise<void> {
  if (!access || recoveredDesigns.getState().opening.includes(design.id)) return;
  const using = access;
  setOpening(design.id, true);
  try {
    const page = await using.read(design.id);
    if (!page) {
      drop(design.id);
      toasts.error(RECOVERED_TEXTS.gone);
      return;
    }
    let saved: string | null = null;
    try {
      saved = await using.readSaved(page.origin);
    } catch (error) {
      // Without the saved design the recovered one still opens, bound to where it was saved.
      log.warn(RECOVERED_TEXTS.readSavedFailed, error);
    }
    const tabId = await using.open(page, saved);
    if (tabId === null) {
      toasts.error(RECOVERED_TEXTS.openFailed(design.name));
      return;
    }
    drop(design.id);
  } catch (error) {
    toasts.error(RECOVERED_TEXTS.openFailed(design.name), error);
  } finally {
    setOpening(design.id, false);
  }
}

/** Leaves the recovered design behind: it goes from the list at once and its snapshot is deleted. */
export async function discardRecovered(design: RecoveredDesign): Promise<void> {
  drop(design.id);
  try {
    if (!access) throw new Error("Crash recovery is not part of this window.");
    await access.discard(design.id);
  } catch (error) {
    log.warn(RECOVERED_TEXTS.discardFailed, error);
  }
}

// At start: which snapshots of windows that did not close cleanly to offer, and
// putting an accepted one back into a design tab.

import type { DesignDocument } from "../model";
import type { DocumentStore } from "../store";
import type { History } from "../history";
import { diffOps } from "../diff";
import { detectDesign, readDesign } from "../page";
import { adoptIds, compareDocuments } from "../merge";
import type { SnapshotMeta, SnapshotOrigin, SnapshotStore } from "./snapshots";
import type { WindowInstance } from "./instance";

export const MAX_OFFERS = 3;

export interface RecoveryOffer {
  id: string;
  name: string;
  updatedAt: string;
  origin: SnapshotOrigin;
}

export interface OfferOptions {
  store: SnapshotStore;
  instance: WindowInstance;
  /** The saved page the snapshot came from, read again from its file or its cloud copy; null when there is none. */
  readSaved: (origin: SnapshotOrigin) => Promise<string | null>;
  warn?: (message: string, error: unknown) => void;
}

const decoder = new TextDecoder();

/** Whether two design pages hold the same design, whatever ids their layers were read with. */
export function sameDesign(a: string, b: string): boolean {
  if (a === b) return true;
  const da = readDesign(a).doc;
  const db = readDesign(b).doc;
  const c = compareDocuments(da, db);
  return (
    c.added.length + c.removed.length + c.moved.length + c.reordered.length + c.changed.length === 0 &&
    c.components.added.length + c.components.removed.length + c.components.renamed.length + c.components.changed.length === 0 &&
    c.pages.added.length + c.pages.removed.length + c.pages.changed.length === 0 &&
    c.items.added.length + c.items.removed.length + c.items.changed.length === 0 &&
    c.head.length + c.theme.length === 0
  );
}

/** The snapshots to offer, newest first; stale ones that need no offer are removed on the way. */
export async function recoveryOffers(o: OfferOptions): Promise<RecoveryOffer[]> {
  const warn = o.warn ?? ((m, e) => console.warn(m, e));
  const snapshots: SnapshotMeta[] = await o.store.list();
  const live = await o.instance.liveInstances();
  const closed = new Set(o.instance.closedIds());
  const offers: RecoveryOffer[] = [];
  const removed = new Set<string>();
  for (const meta of snapshots) {
    if (meta.instanceId && live.has(meta.instanceId)) continue;
    if (offers.length >= MAX_OFFERS) break;
    const drop = async () => {
      removed.add(meta.id);
      await o.store.remove(meta.id);
    };
    if (!meta.instanceId || closed.has(meta.instanceId)) {
      await drop();
      continue;
    }
    const snap = await o.store.read(meta.id);
    const text = snap ? decoder.decode(snap.bytes) : "";
    if (!snap || detectDesign(text).kind !== "design") {
      await drop();
      continue;
    }
    if (meta.origin.path !== null || meta.origin.storage !== null) {
      let saved: string | null = null;
      try {
        saved = await o.readSaved(meta.origin);
      } catch (e) {
        warn("[Recovery] Could not read the saved design:", e);
      }
      if (saved !== null && sameDesign(text, saved)) {
        await drop();
        continue;
      }
    }
    offers.push({ id: meta.id, name: meta.documentName, updatedAt: meta.updatedAt, origin: meta.origin });
  }
  o.instance.pruneClosed(new Set(snapshots.filter((s) => !removed.has(s.id)).map((s) => s.instanceId)));
  return offers;
}

export interface RecoveryTarget {
  store: DocumentStore;
  history: History;
}

/**
 * Puts a recovered design into a tab: over the saved design as one undoable step, so
 * that undo returns to the saved state, or on its own when there is no saved design.
 * Returns the tab's new name.
 */
export function restoreSnapshot(target: RecoveryTarget, snapshot: DesignDocument, saved: DesignDocument | null, name: string): string {
  if (saved) {
    target.store.replace(saved, "disk");
    target.history.clear();
    target.history.markSaved();
    const ops = diffOps(saved, adoptIds(snapshot, saved));
    // Sealed on both sides, so the next edit is a step of its own.
    target.history.seal();
    if (ops.length > 0) target.history.apply({ label: "Recover unsaved changes", origin: "disk", ops });
    target.history.seal();
  } else {
    target.store.replace(snapshot, "disk");
    target.history.clear();
  }
  return `${name} (recovered)`;
}

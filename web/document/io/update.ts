// The update flow: a saved copy changed elsewhere (on disk, on Plovik or on a Mac),
// and the open design takes it over, or merges it with its unsaved changes.

import type { DesignDocument } from "../model";
import type { DocumentStore } from "../store";
import type { History } from "../history";
import { diffOps } from "../diff";
import { equalDocuments } from "../equal";
import type { MergeReport } from "../merge";
import { adoptIds, matchDocuments, mergeFromDisk } from "../merge";
import { readDesignText } from "./read";

export interface SavedBase {
  /** The last saved page. */
  html: string;
  doc: DesignDocument;
  saved: boolean;
}

/** What an update reads: the design's store and history, which it changes, and the last saved page. */
export interface FollowedSession {
  store: DocumentStore;
  history: History;
  readonly base: SavedBase;
}

/** A taken-in copy answers the saved base it leaves, for the caller to keep. */
export type UpdateResult =
  | { kind: "unchanged" }
  | { kind: "invalid"; reason: string }
  | { kind: "replaced"; changed: number; base: SavedBase }
  | { kind: "merged"; changed: number; conflicts: number; report: MergeReport; base: SavedBase };

/** "disk" for files, "Plovik" for the cloud and Macs. */
export type UpdateSource = "disk" | "Plovik";

function applyAsOne(session: FollowedSession, doc: DesignDocument): void {
  const ops = diffOps(session.store.document(), doc);
  if (ops.length === 0) return;
  session.history.seal();
  session.history.apply({ label: "Update from disk", origin: "disk", ops });
  session.history.seal();
}

export function applyUpdate(session: FollowedSession, text: string): UpdateResult {
  if (text === session.base.html) return { kind: "unchanged" };
  const read = readDesignText(text);
  if (!read.ok) return { kind: "invalid", reason: read.message };
  const current = session.store.document();
  if (session.history.isSaved()) {
    const next = adoptIds(read.doc, current);
    const m = matchDocuments(current, next);
    const changed = new Set([...m.added, ...m.removed, ...m.moved, ...m.changed]).size;
    applyAsOne(session, next);
    session.history.markSaved();
    return { kind: "replaced", changed, base: { html: text, doc: session.store.document(), saved: true } };
  }
  const merged = mergeFromDisk(session.base.doc, current, read.doc);
  applyAsOne(session, merged.doc);
  const doc = session.store.document();
  if (equalDocuments(doc, adoptIds(read.doc, doc))) session.history.markSaved();
  return { kind: "merged", changed: merged.report.fromDisk, conflicts: merged.report.replaced.length + merged.report.conflicts.length, report: merged.report, base: { html: text, doc, saved: true } };
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

type WithoutBase<T> = T extends unknown ? Omit<T, "base"> : never;

/** The notice an update shows; none when nothing changed. */
export function updateNotice(result: WithoutBase<UpdateResult>, where: UpdateSource): string | null {
  switch (result.kind) {
    case "unchanged":
      return null;
    case "invalid":
      return `The file changed on ${where} but could not be read, so your version stays. ${result.reason}`;
    case "replaced":
      return result.changed === 0 ? null : `Updated from ${where}: ${plural(result.changed, "layer changed", "layers changed")}`;
    case "merged":
      return `Updated from ${where}: ${plural(result.changed, "layer changed", "layers changed")}, ${plural(result.conflicts, "conflict", "conflicts")}. Undo restores yours`;
  }
}

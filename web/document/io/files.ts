// File operations on designs kept by a storage provider: rename, archive, delete.

import type { SyncEngine } from "../storage";
import { FileExistsError, renameTexts, type RenameNoReplace } from "./read";

export const STORED_TEXTS = {
  cannotArchive: "This storage cannot archive designs",
  renameFailed: "Could not rename the design",
} as const;

/** Renames the mirror record, tells listeners, and renames the provider's copy unless an upload is waiting (it carries the name). */
export async function renameStoredDesign(engine: SyncEngine, providerId: string, documentId: string, name: string): Promise<void> {
  const record = await engine.mirror.updateMeta(documentId, { name });
  engine.events.emit({ providerId, documentId, kind: "changed" });
  if (record && record.syncStatus === "pending") return;
  const adapter = engine.providers.adapter(providerId);
  await adapter.renameDocument?.(documentId, name);
}

export async function archiveStoredDesign(engine: SyncEngine, providerId: string, documentId: string, archived: boolean): Promise<void> {
  const adapter = engine.providers.adapter(providerId);
  if (!adapter.archiveDocument) throw new Error(STORED_TEXTS.cannotArchive);
  await adapter.archiveDocument(documentId, archived);
  engine.events.emit({ providerId, documentId, kind: "changed" });
}

/** Tombstones the design in the mirror and queues its deletion at the provider. */
export async function deleteStoredDesign(engine: SyncEngine, providerId: string, documentId: string, forgetRecent?: (documentId: string) => void): Promise<void> {
  forgetRecent?.(documentId);
  await engine.mirror.tombstone(documentId);
  await engine.enqueueDeleteCanvas(documentId);
  engine.events.emit({ providerId, documentId, kind: "changed" });
}

export interface MoveDeps {
  /** A folder dialog with this title; null when dismissed. */
  pickFolder(title: string): Promise<string | null>;
  rename: RenameNoReplace;
}

/**
 * Move To for a design file: another folder, never over an existing file. Answers the
 * new path (or null when nothing moved) and the notice to show.
 */
export async function moveDesignFile(path: string | null, deps: MoveDeps): Promise<{ path: string | null; notice: string | null }> {
  if (!path) return { path: null, notice: renameTexts.moveOnlyFiles };
  const file = path.slice(path.lastIndexOf("/") + 1);
  const from = path.slice(0, path.lastIndexOf("/")) || "/";
  const folder = await deps.pickFolder(renameTexts.moveTitle(file));
  if (!folder) return { path: null, notice: null };
  const to = folder.replace(/\/+$/, "") || "/";
  if (to === from) return { path: null, notice: null };
  const target = `${to === "/" ? "" : to}/${file}`;
  try {
    await deps.rename(path, target);
    return { path: target, notice: renameTexts.moved(to) };
  } catch (e) {
    return { path: null, notice: e instanceof FileExistsError ? renameTexts.exists(file) : renameTexts.moveFailed };
  }
}

// File operations on designs kept by a storage provider: rename, archive, delete.

import type { SyncEngine } from "../storage";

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

// Opening a design: the bytes of a design kept by a storage provider, and the
// document a page loads as.

import type { DesignDocument } from "../model";
import type { SyncEngine } from "../storage";
import { adoptIds } from "../merge";
import type { SavedBase } from "./update";
import { readDesignText } from "./read";

export interface StoredOpen {
  bytes: Uint8Array;
  name: string;
  /** Where the bytes came from. */
  from: "mirror" | "provider";
}

/**
 * The bytes of a stored design: the mirror's when it has them and the provider's copy
 * is not newer than the last sync, else the provider's, kept in the mirror as synced
 * unless the mirror changed meanwhile (then its newer bytes win).
 */
export async function openStoredDesign(engine: SyncEngine, providerId: string, documentId: string, warn: (m: string, e: unknown) => void = (m, e) => console.warn(m, e)): Promise<StoredOpen> {
  const adapter = engine.providers.adapter(providerId);
  const record = await engine.mirror.getMeta(documentId);
  const local = record?.hasFig ? await engine.mirror.readFig(documentId) : null;
  let remote: { name: string; updatedAt: string } | null = null;
  if (local && record) {
    let newer = false;
    try {
      const listed = (await adapter.listDocuments()).find((d) => d.id === documentId);
      remote = listed ?? null;
      newer = record.syncStatus === "synced" && !!listed && !!record.lastSyncedAt && listed.updatedAt > record.lastSyncedAt;
    } catch (e) {
      warn("Could not check the remote design version; using its local copy:", e);
    }
    if (!newer) return { bytes: local, name: record.name, from: "mirror" };
  }
  const bytes = await adapter.getDocument(documentId);
  const name = remote?.name ?? record?.name ?? "Design.html";
  const now = new Date().toISOString();
  const written = await engine.mirror.writeCanvasIfUnchanged(
    { id: documentId, providerId, name, figBytes: bytes, syncStatus: "synced", revision: record?.revision ?? 1 },
    record?.revision ?? null,
  );
  if (written) {
    await engine.mirror.updateMeta(documentId, { lastSyncedAt: now });
    return { bytes, name, from: "provider" };
  }
  const newer = await engine.mirror.readFig(documentId);
  return { bytes: newer ?? bytes, name, from: newer ? "mirror" : "provider" };
}

export type LoadOutcome = { ok: true; doc: DesignDocument; base: SavedBase } | { ok: false; message: string };

/**
 * Reads a design page to load into a tab: the ids of the tab's current document are
 * kept for the layers it shares. Answers the document and the saved base it starts from.
 */
export function readForLoad(html: string, current: DesignDocument, title?: string): LoadOutcome {
  const read = readDesignText(html, title);
  if (!read.ok) return read;
  const doc = adoptIds(read.doc, current);
  return { ok: true, doc, base: { html, doc, saved: true } };
}

// What the cards of Home do to a stored design: open, delete with a moment to undo,
// archive, and rename.

import { archiveStoredDesign, renameStoredDesign } from "../../document/io";
import { MAC_PROVIDER } from "../../document/storage";
import { toasts } from "../kit/toasts";
import { createLogger } from "../log";
import { notAvailable, service, type DesignStorage } from "../services";
import { tabByFileId } from "../tabs";
import type { HomeDocument } from "./listing";

export const CARD_TEXTS = {
  deleted: (name: string) => `Deleted “${name}”.`,
  archived: (name: string) => `Archived “${name}”.`,
  unarchived: (name: string) => `Unarchived “${name}”.`,
  undo: "Undo",
  changeFailed: "Could not change the design",
  renameFailed: "Could not rename the design",
  openFailed: "Could not open the design",
} as const;

/** How long a deleted design can come back before it is purged. */
export const DELETE_UNDO_MS = 6000;

const log = createLogger("Home");

export function storage(): DesignStorage | null {
  return service("designStorage")?.() ?? null;
}

export function openDocument(doc: HomeDocument): void {
  const run = doc.providerId === MAC_PROVIDER ? service("openThisMacDesign") : null;
  if (doc.providerId === MAC_PROVIDER) {
    const [deviceId, folderId, ...rest] = doc.id.split("/");
    if (!run) return notAvailable("Opening designs");
    void Promise.resolve(run({ deviceId, folderId, path: rest.join("/") })).catch((e) => toasts.error(CARD_TEXTS.openFailed, e));
    return;
  }
  const open = service("openCloudDesign");
  if (!open) return notAvailable("Opening designs");
  void Promise.resolve(open(doc.id)).catch((e) => toasts.error(CARD_TEXTS.openFailed, e));
}

const pendingPurges = new Map<string, ReturnType<typeof setTimeout>>();

/**
 * Deletes a design: closes its tab, marks it deleted at once, and purges it after the undo
 * time unless Undo brought it back.
 */
export async function deleteDesign(doc: HomeDocument, undoMs: number = DELETE_UNDO_MS): Promise<void> {
  const s = storage();
  if (!s) return notAvailable("Deleting designs");
  const { engine } = s;
  try {
    const tab = tabByFileId(doc.id);
    if (tab) {
      const closed = await service("closeTab")?.(tab.id);
      if (closed === false) return;
    }
    const before = await engine.mirror.getMeta(doc.id);
    if (!before) await engine.mirror.upsertIndexMeta({ id: doc.id, providerId: doc.providerId, name: doc.name, updatedAt: doc.updatedAt });
    const marked = await engine.mirror.tombstone(doc.id);
    engine.events.emit({ providerId: doc.providerId, documentId: doc.id, kind: "changed" });
    const purge = setTimeout(() => {
      pendingPurges.delete(doc.id);
      void engine.enqueueDeleteCanvas(doc.id).then(
        () => engine.events.emit({ providerId: doc.providerId, documentId: doc.id, kind: "changed" }),
        (e) => log.warn("Could not delete the design:", e),
      );
    }, undoMs);
    pendingPurges.set(doc.id, purge);
    toasts.info(CARD_TEXTS.deleted(doc.name), () => {
      clearTimeout(purge);
      pendingPurges.delete(doc.id);
      const restore = before ? { tombstoned: false, syncStatus: before.syncStatus, updatedAt: before.updatedAt } : { tombstoned: false, syncStatus: "synced" as const, updatedAt: marked?.updatedAt ?? doc.updatedAt };
      void engine.mirror.updateMeta(doc.id, restore).then(
        () => engine.events.emit({ providerId: doc.providerId, documentId: doc.id, kind: "changed" }),
        (e) => toasts.error(CARD_TEXTS.changeFailed, e),
      );
    }, CARD_TEXTS.undo);
  } catch (error) {
    toasts.error(CARD_TEXTS.changeFailed, error);
  }
}

/** Whether the design's provider keeps archived designs. */
export function canArchive(providerId: string): boolean {
  const s = storage();
  try {
    return !!s?.engine.providers.adapter(providerId).archiveDocument;
  } catch {
    return false;
  }
}

export async function setArchived(doc: HomeDocument, archived: boolean): Promise<void> {
  const s = storage();
  if (!s) return notAvailable("Archiving designs");
  try {
    await archiveStoredDesign(s.engine, doc.providerId, doc.id, archived);
    if (archived) toasts.info(CARD_TEXTS.archived(doc.name), () => void setArchived(doc, false), CARD_TEXTS.undo);
    else toasts.info(CARD_TEXTS.unarchived(doc.name));
  } catch (error) {
    toasts.error(CARD_TEXTS.changeFailed, error);
  }
}

/** The stored name for a new name typed on a card: the old file ending kept, or ".html". */
export function storedName(oldName: string, typed: string): string {
  const ending = /\.html?$/i.exec(oldName)?.[0] ?? ".html";
  const bare = typed.trim().replace(/\.html?$/i, "").trim();
  return `${bare}${ending}`;
}

/** Renames a card's design: through its tab when open, else the stored name when it changes. */
export async function renameDocument(doc: HomeDocument, typed: string): Promise<void> {
  if (!typed.trim()) return;
  try {
    const tab = tabByFileId(doc.id);
    if (tab) {
      const rename = service("renameTabDesign");
      if (!rename) return notAvailable("Renaming designs");
      await rename(tab.id, typed.trim());
      return;
    }
    const s = storage();
    if (!s) return notAvailable("Renaming designs");
    const name = storedName(doc.name, typed);
    if (name === doc.name) return;
    await renameStoredDesign(s.engine, doc.providerId, doc.id, name);
  } catch (error) {
    toasts.error(CARD_TEXTS.renameFailed, error);
  }
}

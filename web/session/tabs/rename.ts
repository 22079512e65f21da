// Renaming the design of a tab: a file is moved to the new name in its folder (never over
// another file); otherwise the title changes through one history entry and a stored
// design's record follows.

import { renameDesignFile, renameStoredDesign, renameTexts, withoutDesignExtension } from "../../document/io";
import { designName, designServices, type DesignSession } from "../design";
import { findDesignTab } from "./store";

/** Why the design cannot be renamed, or null when it can. */
export function renameRefusal(session: DesignSession): string | null {
  return session.base.file && !session.base.path ? renameTexts.handle : null;
}

/** Renames the design; false when the name is empty or unchanged. Failures are thrown with their sentence. */
export async function renameDesign(session: DesignSession, typed: string): Promise<boolean> {
  const refusal = renameRefusal(session);
  if (refusal) throw new Error(refusal);
  const name = withoutDesignExtension(typed.trim()).trim();
  if (!name || name === designName(session)) return false;
  const s = designServices();
  const path = session.base.path;
  if (path) {
    const moved = await renameDesignFile(path, name, s.rename);
    if (moved.kind === "error") throw new Error(moved.message);
    if (moved.kind === "none") return false;
    session.updateBase({ path: moved.path });
    session.status.setState({ name: withoutDesignExtension(moved.path.slice(moved.path.lastIndexOf("/") + 1)) });
    s.notePath(moved.path);
    return true;
  }
  const head = session.store.document().head;
  session.history.seal();
  session.history.apply({ label: "Rename design", origin: "user", ops: [{ op: "head", set: { ...head, title: name } }] });
  session.history.seal();
  session.status.setState({ name });
  const storage = session.base.storage;
  if (storage) {
    await renameStoredDesign(s.engine(), storage.providerId, storage.documentId, `${name}.html`);
    s.noteStored(storage.providerId, storage.documentId, `${name}.html`);
  }
  return true;
}

export function renameTabDesign(tabId: string, name: string): Promise<boolean> {
  const tab = findDesignTab(tabId);
  return tab ? renameDesign(tab.session, name) : Promise.resolve(false);
}

export function tabRenameRefusal(tabId: string): string | null {
  const tab = findDesignTab(tabId);
  return tab ? renameRefusal(tab.session) : null;
}

// The File commands of the visible design tab. Commands of features that are not in
// this build (templates, exports, sharing) are registered by those features.

import { identityKey, moveDesignFile, openStoredDesign, readDesignText, renameTexts } from "../../document/io";
import { revertToSaved } from "../../document/recovery";
import { registerMenuActions } from "../../shell/menus/actions";
import { designServices } from "./services";
import { designName, setFileLocation, type DesignSession } from "./session";
import { printPage, saveDesign } from "./save";

export async function moveDesign(session: DesignSession): Promise<void> {
  const s = designServices();
  const moved = await moveDesignFile(session.base.path ?? null, { pickFolder: s.pickFolder, rename: s.rename });
  if (moved.path) {
    const from = session.base.path ?? null;
    setFileLocation(session, { kind: "path", path: moved.path });
    if (from) s.moveRecentPath(from, moved.path);
    else s.notePath(moved.path);
  }
  if (!moved.notice) return;
  if (moved.notice === renameTexts.moveFailed) s.notices.error(moved.notice);
  else s.notices.info(moved.notice);
}

export function revertDesign(session: DesignSession): Promise<boolean> {
  const s = designServices();
  return revertToSaved(
    s.versions(),
    { store: session.store, history: session.history, documentKey: () => identityKey(session.base) ?? `session:${session.id}`, documentName: () => designName(session), print: () => printPage(session) },
    {
      wasSaved: () => session.base.saved && (!!session.base.path || !!session.base.storage),
      async readSaved() {
        if (session.base.path) return s.readText(session.base.path);
        const storage = session.base.storage;
        if (!storage) return null;
        return new TextDecoder().decode((await openStoredDesign(s.engine(), storage.providerId, storage.documentId)).bytes);
      },
      parse(html) {
        const read = readDesignText(html);
        if (!read.ok) throw new Error(read.message);
        return read.doc;
      },
      confirm: s.confirm,
      notify: (kind, message) => (kind === "error" ? s.notices.error(message) : s.notices.info(message)),
      setSavedPage: (html) => session.updateBase({ html, saved: true }),
    },
  );
}

/** Registers Save, Save As, Move To and Revert to Saved for this session; gives the unregister. */
export function registerFileCommands(session: DesignSession): () => void {
  return registerMenuActions({
    save: () => saveDesign(session),
    "save-as": () => saveDesign(session, { as: true }),
    "move-to": () => moveDesign(session),
    "revert-saved": () => revertDesign(session),
  });
}

// Saving a design tab (Save, Save As, settling before a close or a quit) and the
// window's "Saved" moment.

import { createStore as createObservable } from "zustand/vanilla";
import { saveSession, type SaveDeps, type SaveResult } from "../../document/io";
import { writeDesign } from "../../document/page";
import { keepVersion } from "../../document/recovery";
import { designServices } from "./services";
import { designName, locationKey, saveView, type DesignSession } from "./session";

/** The time of the last successful explicit save in this window. */
export const savedAt = createObservable<{ at: number | null }>(() => ({ at: null }));

export const SAVE_FAILED = "Could not save the design";
export const DOWNLOADED = "Downloaded the design";

export async function printPage(session: DesignSession): Promise<string> {
  await session.assets.settle();
  return (await writeDesign(session.store.document())).html;
}

function saveDeps(session: DesignSession): SaveDeps {
  const s = designServices();
  return {
    print: async (doc) => {
      await session.assets.settle();
      return (await writeDesign(doc)).html;
    },
    engine: s.engine(),
    writeFile: (path, html) => s.writeText(path, html),
    pickSavePath: s.pickSavePath,
    download: s.download,
    noteRecent: (view) => {
      if (view.storage) s.noteStored(view.storage.providerId, view.storage.documentId, designName(session));
    },
    keepSaveVersion: (html) => {
      const key = locationKey(session);
      if (!key) return Promise.resolve();
      return keepVersion(s.versions(), { store: session.store, history: session.history, documentKey: () => key, documentName: () => designName(session), print: () => Promise.resolve(html) }, "save", html);
    },
  };
}

/** The save routine alone: no notices, no recent note, no name change. Throws on failure. */
export function saveQuietly(session: DesignSession, options: { as?: boolean } = {}): Promise<SaveResult> {
  return saveSession(session.saves, saveView(session), options, saveDeps(session));
}

/** Save and Save As: true when the design was saved or downloaded, false when cancelled or failed. */
export async function saveDesign(session: DesignSession, options: { as?: boolean } = {}): Promise<boolean> {
  const s = designServices();
  try {
    const result = await saveQuietly(session, options);
    if (result === "cancelled") return false;
    if (session.base.path) s.notePath(session.base.path);
    session.status.setState({ name: designName(session) });
    if (result === "downloaded") s.notices.info(DOWNLOADED);
    else savedAt.setState({ at: Date.now() });
    return true;
  } catch (error) {
    s.notices.error(SAVE_FAILED, error);
    return false;
  }
}

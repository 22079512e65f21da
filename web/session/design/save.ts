// Saving a design tab (Save, Save As, settling before a close or a quit) and the
// window's "Saved" moment.

import { createStore as createObservable } from "zustand/vanilla";
import { designName as nameOf, identityKey, saveDesignPage, type SaveDeps, type SaveResult } from "../../document/io";
import { writeDesign } from "../../document/page";
import { keepVersion } from "../../document/recovery";
import { designServices } from "./services";
import { designName, keepSaved, savePlace, type DesignSession } from "./session";

/** The time of the last successful explicit save in this window. */
export const savedAt = createObservable<{ at: number | null }>(() => ({ at: null }));

export const SAVE_FAILED = "Could not save the design";
export const DOWNLOADED = "Downloaded the design";

export async function printPage(session: DesignSession): Promise<string> {
  await session.assets.settle();
  return (await writeDesign(session.store.document())).html;
}

/** The design under another title, its assets inside the page so that the copy needs no file beside it. */
export async function printCopy(session: DesignSession, title: string): Promise<string> {
  await session.assets.settle();
  const doc = session.store.document();
  return (await writeDesign({ ...doc, head: { ...doc.head, title } }, { mode: "inline-assets", missingAssets: "keep" })).html;
}

function saveDeps(session: DesignSession): SaveDeps {
  const s = designServices();
  return {
    print: async (doc) => {
      await session.assets.settle();
      return (await writeDesign(doc)).html;
    },
    engine: s.engine(),
    writeFile: async (path, html) => {
      // While its own file is written, the tab's base is the new page, so the follower does not take the write for a change made elsewhere.
      const before = session.base.html;
      const own = path === session.base.path;
      if (own) session.updateBase({ html });
      try {
        await s.writeText(path, html);
      } catch (e) {
        if (own) session.updateBase({ html: before });
        throw e;
      }
    },
    pickSavePath: s.pickSavePath,
    download: s.download,
    noteRecent: (storage) => s.noteStored(storage.providerId, storage.documentId, designName(session)),
    keepSaveVersion: (html, place) => {
      const key = identityKey({ path: place.location?.kind === "path" ? place.location.path : null, storage: place.storage });
      if (!key) return Promise.resolve();
      const name = nameOf(place.location, session.store.document().head.title);
      return keepVersion(s.versions(), { store: session.store, history: session.history, documentKey: () => key, documentName: () => name, print: () => Promise.resolve(html) }, "save", html);
    },
  };
}

/** The save routine alone: no notices, no recent note, no name change. Throws on failure. */
export function saveQuietly(session: DesignSession, options: { as?: boolean } = {}): Promise<SaveResult> {
  return session.saves.run(async () => {
    session.status.setState({ saving: true });
    try {
      const { result, written } = await saveDesignPage(savePlace(session), options, saveDeps(session));
      if (written) keepSaved(session, written);
      return result;
    } finally {
      session.status.setState({ saving: false });
    }
  });
}

/** Save and Save As: true when the design was saved or downloaded, false when cancelled or failed. */
export async function saveDesign(session: DesignSession, options: { as?: boolean } = {}): Promise<boolean> {
  const s = designServices();
  try {
    const result = await saveQuietly(session, options);
    if (result === "cancelled") return false;
    if (session.base.path) {
      s.notePath(session.base.path);
      void s.describeDesignFile(session.base.path, session.store.document());
    }
    session.status.setState({ name: designName(session) });
    if (result === "downloaded") s.notices.info(DOWNLOADED);
    else savedAt.setState({ at: Date.now() });
    return true;
  } catch (error) {
    s.notices.error(SAVE_FAILED, error);
    return false;
  }
}

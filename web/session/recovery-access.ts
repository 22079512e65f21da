// Crash recovery and the window's tabs as the Home screen reaches them; the tabs
// install it behind the Home screen.

import { openStoredDesign } from "../document/io";
import { recoveryOffers, WindowInstance, type SnapshotOrigin } from "../document/recovery";
import { designServices } from "./design/services";
import { designTabs, isDesignOpen, openRecoveredDesign, tabStore } from "./tabs";
import type { RecoveryAccess } from "../shell/home/recovered";

const decoder = new TextDecoder();

/** The design a snapshot came from, read again from its file or its stored copy; null when it was never saved. */
export async function readSavedDesign(origin: SnapshotOrigin): Promise<string | null> {
  const s = designServices();
  if (origin.path) return s.readText(origin.path);
  if (origin.storage) return decoder.decode((await openStoredDesign(s.engine(), origin.storage.providerId, origin.storage.documentId)).bytes);
  return null;
}

/** Calls the listener when tabs come or go and when a tab's design gets or changes the place it is saved. */
function watchOpenDesigns(listener: () => void): () => void {
  let offBases: Array<() => void> = [];
  const follow = () => {
    for (const off of offBases) off();
    offBases = designTabs().map((t) => t.session.subscribeBase(listener));
  };
  follow();
  const offTabs = tabStore.subscribe((next, previous) => {
    if (next.tabs === previous.tabs) return;
    follow();
    listener();
  });
  return () => {
    offTabs();
    for (const off of offBases) off();
    offBases = [];
  };
}

export function windowRecoveryAccess(): RecoveryAccess {
  return {
    find: () => recoveryOffers({ store: designServices().snapshots(), instance: new WindowInstance({ id: designServices().instanceId() }), readSaved: readSavedDesign }),
    async read(id) {
      const snap = await designServices().snapshots().read(id);
      if (!snap) return null;
      const { meta } = snap;
      return { id: meta.id, name: meta.documentName, updatedAt: meta.updatedAt, origin: meta.origin, html: decoder.decode(snap.bytes) };
    },
    readSaved: readSavedDesign,
    open: (page, savedHtml) => openRecoveredDesign(page, savedHtml),
    discard: (id) => designServices().snapshots().remove(id),
    isOpen: (origin) => isDesignOpen(origin),
    watchOpen: watchOpenDesigns,
  };
}

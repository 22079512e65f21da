// Under browser automation in the host, lets a driving test edit, save and undo the
// designs of the tabs, read the crash-recovery snapshots and the offers a start makes,
// and see the notices shown. An automation session can already run any script in the
// page, so this grants nothing new.

import { documentNodes } from "../document/walk";
import { CLOSED_KEY, recoveryOffers, WindowInstance } from "../document/recovery";
import { hostPresent } from "../shell/env";
import { readSavedDesign as readSaved } from "./recovery-access";
import { toastStore } from "../shell/kit/toasts";
import { recoveredDesigns } from "../shell/home/recovered";
import { wasRestarted } from "../shell/restarted";
import { designServices } from "./design/services";
import { followedFolders } from "./design/lifecycle";
import { printPage, saveDesign } from "./design/save";
import { findDesignTab, openRecoveredDesign } from "./tabs";

const decoder = new TextDecoder();

function session(tabId: string) {
  const found = findDesignTab(tabId)?.session;
  if (!found) throw new Error(`No design tab ${tabId}.`);
  return found;
}

export function installRecoveryProbe(): void {
  if (!hostPresent || typeof navigator === "undefined" || !navigator.webdriver) return;
  // Every notice shown since the page started, in order: a toast may close before a test looks.
  const notices: { type: string; title: string }[] = [];
  const seen = new WeakSet<object>();
  toastStore.subscribe(({ toasts }) => {
    for (const t of toasts) {
      if (seen.has(t)) continue;
      seen.add(t);
      notices.push({ type: t.type, title: t.title });
    }
  });
  // A restart of the web process ends the automation session that drove the page before it, so
  // a restarted page tells a driving test on the console what it showed: the notices and offers.
  if (wasRestarted()) {
    const stop = recoveredDesigns.subscribe(({ designs }) => {
      stop();
      // Told once the Home screen has drawn the offer, or has had a moment to.
      const report = (tries: number) => {
        const offer = document.querySelector('section[aria-label="Recovered designs"] p');
        if (!offer && tries > 0) return void setTimeout(() => report(tries - 1), 100);
        const shown = { notices: notices.map((n) => n.title), offered: designs.map((d) => d.name), offer: offer?.textContent ?? null };
        console.info(`[RecoveryProbe] restarted ${JSON.stringify(shown)}`);
      };
      report(50);
    });
  }
  const instance = () => new WindowInstance({ id: designServices().instanceId() });
  Object.defineProperty(window, "__plovikRecoveryProbe", {
    value: Object.freeze({
      /** Changes the text layer that reads `from` to `to`, as one edit of the user. */
      setText(tabId: string, from: string, to: string): boolean {
        const s = session(tabId);
        const node = [...s.store.document().nodes.values()].find((n) => n.kind === "text" && n.value === from);
        if (!node) return false;
        s.history.seal();
        s.history.apply({ label: "Edit text", origin: "user", ops: [{ op: "patch", id: node.id, set: { value: to } }] });
        s.history.seal();
        return true;
      },
      /** The text layers in document order. */
      texts: (tabId: string) => documentNodes(session(tabId).store.document()).flatMap((n) => (n.kind === "text" ? [n.value] : [])),
      state(tabId: string) {
        const s = session(tabId);
        return { version: s.store.version(), saved: s.history.isSaved(), ...s.status.getState(), undoLabel: s.history.peekUndo()?.label ?? null };
      },
      /** How many folders of design files are followed, so a test writes only once someone listens. */
      following: () => followedFolders(),
      undo: (tabId: string) => session(tabId).history.undo() !== undefined,
      save: (tabId: string) => saveDesign(session(tabId)),
      /** The page a save of the tab writes now. */
      printed: (tabId: string) => printPage(session(tabId)),
      async snapshots() {
        const store = designServices().snapshots();
        const list = await store.list();
        return { backend: await store.backendKind(), instanceId: designServices().instanceId(), snapshots: list.map((m) => ({ id: m.id, instanceId: m.instanceId, name: m.documentName, version: m.sceneVersion, origin: m.origin })) };
      },
      /** The recovered designs a start offers. */
      offers: async () => (await recoveryOffers({ store: designServices().snapshots(), instance: instance(), readSaved })).map((o) => ({ id: o.id, name: o.name, origin: o.origin })),
      /** Opens an offered snapshot over its saved design, as accepting the offer does. */
      async recover(snapshotId: string): Promise<string | null> {
        const snap = await designServices().snapshots().read(snapshotId);
        if (!snap) return null;
        let saved: string | null = null;
        try {
          saved = await readSaved(snap.meta.origin);
        } catch {
          saved = null;
        }
        return openRecoveredDesign({ id: snap.meta.id, name: snap.meta.documentName, updatedAt: snap.meta.updatedAt, origin: snap.meta.origin, html: decoder.decode(snap.bytes) }, saved);
      },
      notices: () => notices.slice(),
      closedWindows: () => localStorage.getItem(CLOSED_KEY),
    }),
  });
}

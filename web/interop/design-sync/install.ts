// The design-sync command of a design tab: in the desktop host, while the tab can be edited, it
// opens the sync dialog over the tab's design.

import { createStore } from "zustand/vanilla";
import type { DesignDocument, Operation } from "../../document/model";
import { registerMenuActions } from "../../shell/menus/actions";
import { isDesktop } from "../../shell/env";
import { toasts } from "../../shell/kit/toasts";
import type { TabContext } from "../../session/design/context";
import { applyEdit } from "../../session/editing/apply";
import { documentIds } from "../../session/editing/duplicate";
import { placeImportedDesign } from "../../session/clipboard/place-design";
import { createCompanion } from "./companion";
import type { SyncContext } from "./sync";

/** The sync dialog's state: the tab it works on while it is open. */
export const syncDialog = createStore<{ ctx: SyncContext | null }>(() => ({ ctx: null }));

export function syncContextOf(tab: TabContext, companion = createCompanion()): SyncContext {
  const ids = () => documentIds(tab.session.store.document());
  return {
    companion,
    document: () => tab.session.store.document(),
    apply: (label: string, ops: Operation[]) => applyEdit(tab, label, ops),
    previewing: () => tab.ui.getState().readOnly !== null,
    freshId: () => ids().next(),
    render: async (component, app) => (await import("./render")).renderForApp(tab.session.store.document(), component, app),
    readPen: async (text: string, name: string): Promise<DesignDocument> => {
      const [{ importDesign }, { inlineSink }] = await Promise.all([import("../../import"), import("../../import/open-files")]);
      return (await importDesign(new TextEncoder().encode(text), "pen", inlineSink, { title: name })).doc;
    },
    place: (doc, label) => placeImportedDesign(tab, doc, label),
    failed: (message) => toasts.error(message),
  };
}

/** Registers `design-sync` for the tab; outside the desktop host nothing is registered. */
export function installDesignSync(tab: TabContext): () => void {
  if (!isDesktop) return () => {};
  const stop = registerMenuActions({
    "design-sync": () => {
      if (tab.ui.getState().readOnly !== null) return;
      syncDialog.setState({ ctx: syncContextOf(tab) });
    },
  });
  return () => {
    stop();
    syncDialog.setState({ ctx: null });
  };
}

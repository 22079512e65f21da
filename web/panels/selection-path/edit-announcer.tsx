// The hidden status line of a design tab: it hears the tab's selection and history and
// hands the sentences to the shell's polite announcer.

import { useEffect } from "react";
import { useStore } from "zustand";
import type { AppliedTransaction } from "../../document/model";
import { hostRectToWorld } from "../../session/canvas/viewport";
import type { TabContext } from "../../session/design/context";
import { announcement, announceHistory, announceSelection, historyChange, historyMessage, resetAnnouncer, type StackTops } from "../../shell/announcer";
import { announcedLayers, selectionText } from "./crumbs";

/** The layers panel and other trees announce their own selection changes. */
const focusInTree = () => document.activeElement?.closest('[role="tree"]') != null;

export function watchEdits(ctx: TabContext): () => void {
  const { ui, session, surface } = ctx;
  const tops = (): StackTops<AppliedTransaction> => ({ undo: session.history.peekUndo(), redo: session.history.peekRedo() });
  let before = tops();
  const sizeOf = (id: string) => {
    const box = surface.hostBoxOf(id);
    return box ? hostRectToWorld(ui.getState().viewport, box) : null;
  };
  const stopHistory = session.history.subscribe(() => {
    const after = tops();
    const change = historyChange(before, after);
    before = after;
    if (change.kind !== "none") announceHistory(historyMessage(change));
  });
  const stopSelection = ui.subscribe((now, prev) => {
    if (now.selection === prev.selection || focusInTree()) return;
    announceSelection(selectionText(announcedLayers(session.store.document(), now.selection, sizeOf)));
  });
  return () => {
    stopHistory();
    stopSelection();
    resetAnnouncer();
  };
}

export function EditAnnouncer({ ctx }: { ctx: TabContext }) {
  const text = useStore(announcement, (s) => s.text);
  useEffect(() => watchEdits(ctx), [ctx]);
  return (
    <div role="status" aria-live="polite" className="sr-only">
      {text}
    </div>
  );
}

// "Sync with Paper and Pencil": each linked screen of the open design with its state against its
// frame, and the actions that state offers. One action runs at a time; after one succeeds the
// screens are checked again.

import { useCallback, useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { Button } from "../../shell/kit/button";
import { Dialog } from "../../shell/kit/dialog";
import { SYNC_APP_NAMES } from "./link";
import { syncDialog } from "./install";
import { checkLinks, keepBoth, sendScreen, stateText, takeScreen, type SyncContext, type SyncEntry } from "./sync";

export const SYNC_DIALOG_TEXTS = {
  title: "Sync with Paper and Pencil",
  description: "Screens imported from Paper or Pencil stay linked to their frames. Plovik compares each side with the last sync.",
  checking: "Checking the linked screens…",
  none: "No screen is linked. Import frames from File > Import, on the Paper & Pencil tab.",
  again: "Check again",
  done: "Done",
  send: (app: string) => `Send to ${app}`,
  take: (app: string) => `Take from ${app}`,
  keepPlovik: "Keep Plovik",
  takeApp: (app: string) => `Take ${app}`,
  keepBoth: "Keep both",
} as const;

function Actions({ entry, busy, run }: { entry: SyncEntry; busy: boolean; run: (action: typeof sendScreen) => void }) {
  const app = SYNC_APP_NAMES[entry.link.app];
  const state = entry.state.state;
  if (state === "plovik") return <Button size="sm" disabled={busy} onClick={() => run(sendScreen)}>{SYNC_DIALOG_TEXTS.send(app)}</Button>;
  if (state === "theirs") return <Button size="sm" disabled={busy} onClick={() => run(takeScreen)}>{SYNC_DIALOG_TEXTS.take(app)}</Button>;
  if (state !== "both") return null;
  return (
    <div className="flex gap-2">
      <Button size="sm" disabled={busy} onClick={() => run(sendScreen)}>{SYNC_DIALOG_TEXTS.keepPlovik}</Button>
      <Button size="sm" variant="outline" disabled={busy} onClick={() => run(takeScreen)}>{SYNC_DIALOG_TEXTS.takeApp(app)}</Button>
      <Button size="sm" variant="outline" disabled={busy} onClick={() => run(keepBoth)}>{SYNC_DIALOG_TEXTS.keepBoth}</Button>
    </div>
  );
}

export function SyncDialogView({ ctx, onClose }: { ctx: SyncContext; onClose: () => void }) {
  const [entries, setEntries] = useState<SyncEntry[] | null>(null);
  const [busy, setBusy] = useState(false);
  const live = useRef(true);
  const check = useCallback(async () => {
    setEntries(null);
    const found = await checkLinks(ctx);
    if (live.current) setEntries(found);
  }, [ctx]);
  useEffect(() => {
    live.current = true;
    void check();
    return () => {
      live.current = false;
    };
  }, [check]);
  const run = (entry: SyncEntry) => (action: typeof sendScreen) => {
    if (busy) return;
    setBusy(true);
    void action(ctx, entry).then(async (ok) => {
      if (!live.current) return;
      setBusy(false);
      if (ok) await check();
    });
  };
  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())} title={SYNC_DIALOG_TEXTS.title} description={SYNC_DIALOG_TEXTS.description} width="sm:w-[34rem] sm:max-w-[calc(100vw-2rem)]">
      {entries === null || entries.length === 0 ? (
        <p className="text-sm text-neutral-400">{entries === null ? SYNC_DIALOG_TEXTS.checking : SYNC_DIALOG_TEXTS.none}</p>
      ) : (
        <ul className="flex flex-col divide-y divide-neutral-800" aria-label="Linked screens">
          {entries.map((entry) => (
            <li key={entry.component} className="flex items-center justify-between gap-3 py-2">
              <div className="min-w-0">
                <div className="truncate text-sm font-medium">{entry.component}</div>
                <div className={entry.state.state === "error" ? "text-xs text-red-400" : "text-xs text-neutral-400"}>
                  {`${SYNC_APP_NAMES[entry.link.app]} · ${stateText(entry)}`}
                </div>
              </div>
              <Actions entry={entry} busy={busy} run={run(entry)} />
            </li>
          ))}
        </ul>
      )}
      <div className="flex justify-end gap-2">
        <Button variant="outline" disabled={busy || entries === null} onClick={() => void check()}>{SYNC_DIALOG_TEXTS.again}</Button>
        <Button onClick={onClose}>{SYNC_DIALOG_TEXTS.done}</Button>
      </div>
    </Dialog>
  );
}

/** Mounted with the editor; shows the dialog while the tab's command has opened it. */
export function DesignSyncDialog() {
  const ctx = useStore(syncDialog, (s) => s.ctx);
  if (!ctx) return null;
  return <SyncDialogView ctx={ctx} onClose={() => syncDialog.setState({ ctx: null })} />;
}

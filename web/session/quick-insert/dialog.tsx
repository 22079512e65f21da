// The "Quick insert" dialog: the shared search list at the placement's window position, kept 8 px
// inside the window. Running an entry closes it first; Escape or a press outside closes it.

import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";
import { SearchList, type PaletteEntry } from "../../shell/palette";
import { createLogger } from "../../shell/log";
import type { TabContext } from "../design/context";
import { loadIconSet, noteLoaded, type IconSet } from "./icons";
import { closeQuickInsert, QUICK_INSERT_TEXTS as T, quickInsertPlacement, quickInsertSections, type QuickInsertPlacement } from "./quick-insert";

const log = createLogger("QuickInsert");

export const DIALOG_WIDTH = 288;
export const DIALOG_MAX_HEIGHT = 360;
export const WINDOW_MARGIN = 8;

/** Where the dialog's corner goes: at the point, moved left and up as needed to keep the margin inside the window. */
export function dialogPosition(at: { x: number; y: number }, size: { width: number; height: number }, window: { width: number; height: number }) {
  return {
    left: Math.max(WINDOW_MARGIN, Math.min(at.x, window.width - WINDOW_MARGIN - size.width)),
    top: Math.max(WINDOW_MARGIN, Math.min(at.y, window.height - WINDOW_MARGIN - size.height)),
  };
}

function useIconSet(): IconSet | null {
  const [set, setSet] = useState<IconSet | null>(null);
  useEffect(() => {
    let live = true;
    loadIconSet().then(
      (loaded) => live && setSet(noteLoaded(loaded)),
      (error: unknown) => log.warn("Could not load the icons:", error),
    );
    return () => {
      live = false;
    };
  }, []);
  return set;
}

function OpenQuickInsert({ placement }: { placement: QuickInsertPlacement }) {
  const set = useIconSet();
  const sections = useMemo(() => quickInsertSections(placement, set), [placement, set]);
  const [query, setQuery] = useState("");
  const box = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState(() => dialogPosition(placement.client, { width: DIALOG_WIDTH, height: 0 }, { width: innerWidth, height: innerHeight }));

  // The height follows what the list shows, so the place is measured after each layout.
  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    const win = element.ownerDocument.defaultView ?? window;
    const next = dialogPosition(placement.client, { width: element.offsetWidth, height: element.offsetHeight }, { width: win.innerWidth, height: win.innerHeight });
    if (next.left !== position.left || next.top !== position.top) setPosition(next);
  });

  useEffect(() => {
    const onPress = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) closeQuickInsert();
    };
    window.addEventListener("pointerdown", onPress, true);
    return () => window.removeEventListener("pointerdown", onPress, true);
  }, []);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    closeQuickInsert();
  };
  const run = (entry: PaletteEntry) => {
    closeQuickInsert();
    void Promise.resolve(entry.run());
  };

  return (
    <div
      ref={box}
      role="dialog"
      aria-label={T.title}
      onKeyDown={onKeyDown}
      style={{ left: position.left, top: position.top, width: DIALOG_WIDTH, maxHeight: DIALOG_MAX_HEIGHT }}
      className="fixed z-50 flex flex-col overflow-hidden rounded-lg border border-neutral-800 bg-neutral-900 text-neutral-100 shadow-2xl"
    >
      <SearchList sections={sections} query={query} onQueryChange={setQuery} placeholder={T.placeholder} onRun={run} />
    </div>
  );
}

/** Rendered by each design tab's editor; shown while the placement belongs to that tab. */
export function QuickInsertDialog({ ctx }: { ctx: TabContext }) {
  const placement = useStore(quickInsertPlacement, (s) => (s.at?.ctx === ctx ? s.at : null));
  return placement ? <OpenQuickInsert key={`${placement.client.x},${placement.client.y}`} placement={placement} /> : null;
}

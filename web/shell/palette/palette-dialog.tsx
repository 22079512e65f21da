// The command palette: one search over what can be run now, mounted once per window and built
// afresh each time it opens. Choosing an entry closes the palette, then runs the entry.

import { useState } from "react";
import { useStore } from "zustand";
import { Dialog as BaseDialog } from "@base-ui-components/react/dialog";
import { createLogger } from "../log";
import { menuActions } from "../menus/actions";
import { service } from "../services";
import { activateTab, activeTab, tabStore } from "../tabs";
import { DESIGN_PLACEHOLDER, DESIGN_SECTIONS, HOME_PLACEHOLDER, OTHER_SECTIONS, openTabsSection, orderSections } from "./content";
import { menuCommandEntries } from "./menu-entries";
import { providedSections } from "./providers";
import type { PaletteEntry, PaletteSection } from "./rank";
import { SearchList } from "./search-list";
import { paletteOpen } from "./stores";

const log = createLogger("Palette");

export const PALETTE_LABEL = "Command palette";

/** The palette's sections and placeholder for the window as it is now. */
export function buildPalette(): { sections: PaletteSection[]; placeholder: string } {
  const state = tabStore.getState();
  const inDesign = activeTab(state).kind === "design";
  const tabName = service("tabName");
  const sections: PaletteSection[] = [
    { title: "Commands", entries: menuCommandEntries(menuActions.getState()), limit: 12, idle: true },
    ...providedSections((error) => log.error("Could not list a part of the palette:", error)),
    openTabsSection(state.tabs, state.activeId, (tab) => tabName?.(tab) ?? "Untitled", activateTab),
  ];
  return {
    sections: orderSections(sections, inDesign ? DESIGN_SECTIONS : OTHER_SECTIONS),
    placeholder: inDesign ? DESIGN_PLACEHOLDER : HOME_PLACEHOLDER,
  };
}

function closePalette(): void {
  paletteOpen.setState({ open: false });
}

/** Closes the palette, then runs the entry; a failure is logged, not thrown into the list. */
export function chooseEntry(entry: PaletteEntry): void {
  closePalette();
  try {
    void Promise.resolve(entry.run()).catch((error) => log.error(`Could not run “${entry.label}”:`, error));
  } catch (error) {
    log.error(`Could not run “${entry.label}”:`, error);
  }
}

function OpenPalette() {
  const [{ sections, placeholder }] = useState(buildPalette);
  const [query, setQuery] = useState("");
  return (
    <BaseDialog.Root open onOpenChange={(next) => (next ? undefined : closePalette())}>
      <BaseDialog.Portal>
        <BaseDialog.Backdrop className="fixed inset-0 z-40 bg-black/40" />
        <BaseDialog.Popup
          aria-label={PALETTE_LABEL}
          className="fixed top-[12vh] left-1/2 z-50 flex max-h-[70vh] w-[38rem] max-w-[calc(100vw-2rem)] -translate-x-1/2 flex-col overflow-hidden rounded-xl border border-neutral-800 bg-neutral-900 text-neutral-100 shadow-2xl outline-none"
        >
          <SearchList sections={sections} query={query} onQueryChange={setQuery} placeholder={placeholder} onRun={chooseEntry} />
        </BaseDialog.Popup>
      </BaseDialog.Portal>
    </BaseDialog.Root>
  );
}

/** Mounted once per window; holds nothing while closed. */
export default function CommandPalette() {
  const open = useStore(paletteOpen, (s) => s.open);
  return open ? <OpenPalette /> : null;
}

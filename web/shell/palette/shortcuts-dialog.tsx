// The keyboard shortcuts dialog: every shortcut by menu, with the tool and canvas keys, filtered
// by the words typed into its search field. Built once each time it opens.

import { useMemo, useState } from "react";
import { useStore } from "zustand";
import { isDesktop } from "../env";
import { Dialog } from "../kit/dialog";
import { formatShortcut, platform } from "../menus/commands";
import { filterShortcutSections, shortcutSections } from "./shortcuts";
import { shortcutsOpen } from "./stores";

export const SHORTCUTS_TITLE = "Keyboard shortcuts";
export const SEARCH_SHORTCUTS = "Search shortcuts";
export const NO_SHORTCUT_MATCHES = "No shortcut matches your search";

/** The key caps of a shortcut as this platform writes it: "Ctrl+Shift+Z" is three caps, "⇧⌘Z" one. */
export function keyCaps(keys: string): string[] {
  const shown = formatShortcut(keys, platform) ?? keys;
  return shown.split(/\+(?=.)/);
}

function close(): void {
  shortcutsOpen.setState({ open: false });
}

function OpenShortcuts() {
  const [sections] = useState(() => shortcutSections(isDesktop));
  const [query, setQuery] = useState("");
  const shown = useMemo(() => filterShortcutSections(sections, query), [sections, query]);
  return (
    <Dialog open onOpenChange={(next) => (next ? undefined : close())} title={SHORTCUTS_TITLE} width="sm:w-[720px] sm:max-w-[94vw]">
      <input
        type="search"
        aria-label={SEARCH_SHORTCUTS}
        placeholder={SEARCH_SHORTCUTS}
        value={query}
        autoFocus
        spellCheck={false}
        autoComplete="off"
        onChange={(e) => setQuery(e.target.value)}
        className="h-8 rounded-md border border-neutral-700 bg-neutral-900 px-2 text-sm text-neutral-100 outline-none placeholder:text-neutral-500 focus:border-sky-500"
      />
      <div className="max-h-[60vh] overflow-y-auto pr-1">
        {shown.length === 0 ? (
          <p role="status" className="py-6 text-center text-sm text-neutral-500">
            {NO_SHORTCUT_MATCHES}
          </p>
        ) : (
          <div className="gap-6 md:columns-2">
            {shown.map((section) => (
              <section key={section.title} aria-label={section.title} className="mb-4 break-inside-avoid">
                <h3 className="mb-1 text-xs font-medium text-neutral-500">{section.title}</h3>
                <dl className="grid grid-cols-[1fr_auto] gap-x-3 gap-y-1 text-sm">
                  {section.rows.map((row) => (
                    <div key={`${row.label} ${row.keys}`} className="contents">
                      <dt className="truncate text-neutral-200">{row.label}</dt>
                      <dd className="flex justify-end gap-1">
                        {keyCaps(row.keys).map((cap, i) => (
                          <kbd key={i} className="rounded border border-neutral-700 bg-neutral-800 px-1.5 font-sans text-xs text-neutral-300">
                            {cap}
                          </kbd>
                        ))}
                      </dd>
                    </div>
                  ))}
                </dl>
              </section>
            ))}
          </div>
        )}
      </div>
    </Dialog>
  );
}

/** Mounted once per window; holds nothing while closed. */
export default function KeyboardShortcuts() {
  const open = useStore(shortcutsOpen, (s) => s.open);
  return open ? <OpenShortcuts /> : null;
}

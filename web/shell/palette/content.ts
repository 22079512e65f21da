// What the command palette lists: its sections in their fixed order, the shell's own ones (open
// tabs) and those the features provide, with the placeholder for where the palette was opened.

import type { Tab } from "../tabs";
import type { PaletteEntry, PaletteSection } from "./rank";

export const DESIGN_PLACEHOLDER = "Search commands, designs, layers, pages and components";
export const HOME_PLACEHOLDER = "Search commands, designs, places and templates";

/** The sections of a design tab's palette, in order. */
export const DESIGN_SECTIONS = ["Commands", "Tools", "Layers", "Pages", "Components", "Shaders", "Templates", "Open tabs", "Recent designs", "Places"] as const;
/** The sections of the palette elsewhere, in order. */
export const OTHER_SECTIONS = ["Commands", "Open tabs", "Recent designs", "Places", "Templates"] as const;

/** "Open tabs": every tab but Home and the active one; choosing one activates it. */
export function openTabsSection(tabs: readonly Tab[], activeId: string, title: (tab: Tab) => string, activate: (id: string) => void): PaletteSection {
  const entries: PaletteEntry[] = tabs
    .filter((tab) => tab.kind !== "home" && tab.id !== activeId)
    .map((tab) => ({ id: `tab:${tab.id}`, label: title(tab), run: () => activate(tab.id) }));
  return { title: "Open tabs", entries, limit: 8, idle: true };
}

/**
 * The sections to list, in the order of `order`: sections of other titles are not shown here
 * (a design tab's sections outside it), and of two sections with one title the first is kept.
 */
export function orderSections(sections: readonly PaletteSection[], order: readonly string[]): PaletteSection[] {
  const byTitle = new Map<string, PaletteSection>();
  for (const section of sections) if (!byTitle.has(section.title)) byTitle.set(section.title, section);
  return order.flatMap((title) => {
    const section = byTitle.get(title);
    return section ? [section] : [];
  });
}

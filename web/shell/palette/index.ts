// The command palette, its search list and the keyboard shortcuts dialog.
export { DESIGN_PLACEHOLDER, HOME_PLACEHOLDER } from "./content";
export { installPalette } from "./install";
export { menuCommandEntries } from "./menu-entries";
export { registerPaletteSections, type PaletteProvider } from "./providers";
export { rankEntries, rankSections, scoreEntry, scoreText, type PaletteEntry, type PaletteSection } from "./rank";
export { NOTHING_MATCHES, SearchList, type SearchListProps } from "./search-list";
export { filterShortcutSections, shortcutSections, TOOL_ORDER, type ShortcutRow, type ShortcutSection } from "./shortcuts";
export { openShortcuts, paletteOpen, shortcutsOpen, togglePalette } from "./stores";

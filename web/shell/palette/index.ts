// The command palette, its search list and the keyboard shortcuts dialog.
export { DESIGN_PLACEHOLDER, HOME_PLACEHOLDER } from "./content";
export { installPalette } from "./install";
export { registerPaletteSections, type PaletteProvider } from "./providers";
export { rankEntries, rankSections, scoreEntry, scoreText, type PaletteEntry, type PaletteSection } from "./rank";
export { NOTHING_MATCHES, SearchList, type SearchListProps } from "./search-list";
export { paletteOpen, shortcutsOpen } from "./stores";

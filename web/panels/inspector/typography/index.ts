// Typography of the inspector: the section, the installed families and the missing-fonts notice.
export { TypographySection } from "./typography-section";
export { installedFamilies, type InstalledFamily, type FontAxis } from "./families";
export { MissingFontsNotice } from "./missing-fonts";

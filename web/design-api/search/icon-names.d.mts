/** The icon set in the package's own form, as far as the names file reads it. */
export interface IconSetNames {
  icons: Record<string, unknown>;
  aliases?: Record<string, { parent: string }>;
}
export function iconNamesText(json: IconSetNames): string;
export const ICON_NAMES_FILE: string;
export function packageIconSet(): IconSetNames;

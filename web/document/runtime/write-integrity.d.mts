export const TAILWIND_BROWSER_VERSION: string;
export function tailwindBrowserFile(): string;
export function integrityModule(): string;
export function checkIntegrityModule(): string;

// The palette's sections that features give: the shell imports no feature, so a design tab
// (its tools, layers and pages) or the recent-designs list hands its sections in here.

import type { PaletteSection } from "./rank";

/** Called each time the palette opens; gives the sections this feature has now. */
export type PaletteProvider = () => readonly PaletteSection[];

const providers: PaletteProvider[] = [];

/** Adds a provider; the returned function removes it (a second call does nothing). */
export function registerPaletteSections(provider: PaletteProvider): () => void {
  providers.push(provider);
  let live = true;
  return () => {
    if (!live) return;
    live = false;
    const at = providers.lastIndexOf(provider);
    if (at >= 0) providers.splice(at, 1);
  };
}

/** Every provider's sections now; a provider that throws gives none and is reported. */
export function providedSections(onError: (error: unknown) => void): PaletteSection[] {
  const out: PaletteSection[] = [];
  for (const provider of [...providers]) {
    try {
      out.push(...provider());
    } catch (error) {
      onError(error);
    }
  }
  return out;
}

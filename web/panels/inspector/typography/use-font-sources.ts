// The font lists a view's controls read: the installed families (once they are known) and the
// design's own and used families with whether each can be shown.

import { useEffect, useMemo, useState } from "react";
import type { ClassEngine } from "../../../document/class-engine";
import type { DesignDocument } from "../../../document/model";
import { installedFamilies, isAvailable, type AvailabilityContext, type InstalledFamily } from "./families";
import type { FontSources } from "./font-picker";
import { designFamilies, usedFamilies } from "./missing";

/** The installed families; null until the host has answered. */
export function useInstalledFamilies(): InstalledFamily[] | null {
  const [installed, setInstalled] = useState<InstalledFamily[] | null>(null);
  useEffect(() => {
    let live = true;
    void installedFamilies().then((list) => live && setInstalled(list));
    return () => {
      live = false;
    };
  }, []);
  return installed;
}

export interface FontSourcesState {
  installed: InstalledFamily[];
  availability: AvailabilityContext;
  picker: FontSources;
}

export function fontSourcesOf(doc: DesignDocument, engine: ClassEngine, installed: InstalledFamily[]): FontSourcesState {
  const own = designFamilies(doc);
  const availability = { designFamilies: own, installed };
  const seen = new Set<string>();
  const design = [...own, ...usedFamilies(doc, engine)].flatMap((family) => {
    if (seen.has(family.toLowerCase())) return [];
    seen.add(family.toLowerCase());
    return [{ family, available: isAvailable(family, availability) }];
  });
  return { installed, availability, picker: { tokens: doc.theme.tokens, design, installed } };
}

export function useFontSources(view: { doc(): DesignDocument; engine: ClassEngine }): FontSourcesState {
  const installed = useInstalledFamilies() ?? [];
  const doc = view.doc();
  return useMemo(() => fontSourcesOf(doc, view.engine, installed), [doc, view.engine, installed]);
}

// What the asset helpers read before a snippet runs: the icons its quoted names name, the
// templates it inserts, and the search's catalogues when it searches.

import type { RunState } from "../execute/state";
import { prepareIcons } from "./icons";
import { prepareTemplates } from "./templates";
import { loadSearchCatalogues } from "../search";

export async function prepareAssets(state: RunState, source: string): Promise<void> {
  // Without the catalogues Search still answers from the design and the presets.
  const catalogues = source.includes("Search") ? loadSearchCatalogues().catch(() => undefined) : undefined;
  await Promise.all([prepareIcons(state, source), prepareTemplates(source), catalogues]);
}

// What the asset helpers read before a snippet runs: the icons its quoted names name, and the
// templates it inserts.

import type { RunState } from "../execute/state";
import { prepareIcons } from "./icons";
import { prepareTemplates } from "./templates";

export async function prepareAssets(state: RunState, source: string): Promise<void> {
  await Promise.all([prepareIcons(state, source), prepareTemplates(source)]);
}

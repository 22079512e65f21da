// Adding a kit from the Components panel: the design API's UseKit, run on the tab's current page
// as one labelled history entry, exactly as an agent's call would define it.

import type { TabContext } from "../../session/design/context";
import { requireEditable } from "../../session/editing/apply";
import { service } from "../../shell/services";
import { COMPONENTS_TEXTS as T, KITS } from "./texts";

export type KitId = (typeof KITS)[number]["id"];

/** The first line of a failure, without the place in the snippet: the person adding a kit wrote none. */
export const kitFailure = (error: unknown): string =>
  (error instanceof Error ? error.message : String(error)).split("\n")[0].replace(/ at line \d+ of the snippet:?$/, "");

/** Adds the kit's components that the design lacks; `changed` is false when it had them all. */
export async function addKit(ctx: TabContext, kitId: string): Promise<{ components: number; changed: boolean }> {
  const kit = KITS.find((k) => k.id === kitId);
  if (!kit) throw new Error(`There is no kit "${kitId}"; the kits are ${KITS.map((k) => k.id).join(" and ")}`);
  requireEditable(ctx);
  const run = service("runDesignSnippet");
  if (!run) throw new Error(T.designApiMissing);
  // The kit's id goes in as a JSON string, never as code.
  const answer = await run(ctx, T.kitEdit(kit.label), `return UseKit(${JSON.stringify(kit.id)})`);
  const components = Array.isArray(answer.value) ? answer.value.length : 0;
  return { components, changed: answer.changed };
}

// Going to a component's main frame.

import { pageShowing } from "../../document/components";
import { toasts } from "../../shell/kit/toasts";
import { selectLayers } from "../canvas/ui-store";
import type { TabContext } from "../design/context";
import { zoomToSelection } from "./fit";

export { insertInstanceAtCentre, insertInstanceAtPoint } from "../drawing/instance";

export const noPageShows = (name: string) => `No page shows ${name}`;

/** Shows the page of a component's main frame, selects its root and then zooms to it. */
export function goToMainComponent(ctx: TabContext, name: string): boolean {
  const doc = ctx.session.store.document();
  const page = pageShowing(doc, name);
  const rootId = doc.components.get(name)?.rootId;
  if (!page || !rootId) {
    toasts.info(noPageShows(name));
    return false;
  }
  ctx.ui.setState({ pageId: page.id });
  selectLayers(ctx.ui, [rootId]);
  // Two frames: one for the page to be drawn, one for its layout to settle.
  requestAnimationFrame(() => requestAnimationFrame(() => zoomToSelection(ctx)));
  return true;
}

/** Goes to the component of the last selected instance. */
export function goToMainComponentOfSelection(ctx: TabContext): boolean {
  const doc = ctx.session.store.document();
  const last = [...ctx.ui.getState().selection].reverse().map((id) => doc.nodes.get(id)).find((n) => n?.kind === "instance");
  if (last?.kind !== "instance") return false;
  return goToMainComponent(ctx, last.of);
}

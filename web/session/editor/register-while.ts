// Menu actions a design tab offers only while a condition on its state holds, checked
// again after every change of the tab's UI store and of its history.

import { registerWhileWatching, type MenuHandlers } from "../../shell/menus/actions";
import type { TabContext } from "../design/context";

/** Registers `map` while `predicate` holds; gives the function that stops watching and removes it. */
export function registerWhile(ctx: Pick<TabContext, "ui" | "session">, predicate: () => boolean, map: MenuHandlers): () => void {
  return registerWhileWatching([(changed) => ctx.ui.subscribe(changed), (changed) => ctx.session.history.subscribe(changed)], predicate, map);
}

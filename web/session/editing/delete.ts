// The delete rule every action that removes layers shares: frames leave their pages, a component nothing else
// shows goes with them, and other layers are removed from their parents.

import type { DesignDocument, Operation } from "../../document/model";
import { findItem, topLevelOf } from "./queries";

/** Canvas items leave their pages, components nothing else shows go with them, other layers are removed. */
export function deleteOps(doc: DesignDocument, ids: readonly string[]): Operation[] {
  const top = topLevelOf(doc, ids);
  const items = top.map((id) => findItem(doc, id)).filter((f) => f !== undefined);
  const ops: Operation[] = [];
  const gone = new Set(items.map((f) => f.item.id));
  for (const f of [...items].sort((a, b) => (a.page === b.page ? b.index - a.index : doc.pages.indexOf(b.page) - doc.pages.indexOf(a.page)))) {
    ops.push({ op: "item", pageId: f.page.id, index: f.index, set: null });
  }
  const removedComponents = new Set<string>();
  for (const { item } of items) {
    const component = item.component;
    if (removedComponents.has(component)) continue;
    const shownElsewhere = doc.pages.some((p) => p.items.some((it) => it.component === component && !gone.has(it.id)));
    const used = [...doc.nodes.values()].some((n) => n.kind === "instance" && n.of === component && n.component !== component);
    if (!shownElsewhere && !used) removedComponents.add(component);
  }
  for (const name of removedComponents) ops.push({ op: "component", name, set: null });
  for (const id of top) {
    const node = doc.nodes.get(id);
    if (!node || node.parentId === null || removedComponents.has(node.component)) continue;
    ops.push({ op: "remove", id });
  }
  return ops;
}

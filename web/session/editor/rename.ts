// Renaming layers: a frame's name is its component's name, in the normalised form a
// component name needs; any other element keeps its name in `data-name`. Every rename of
// one call is one history entry.

import type { Attr, DesignDocument, Operation } from "../../document/model";
import { frameComponentName } from "../canvas/view/geometry";
import type { TabContext } from "../design/context";
import { applyEdit } from "../editing/apply";
import { elementOf, findItem } from "../editing/queries";

export const NAME_ATTR = "data-name";

export interface LayerRename {
  id: string;
  name: string;
}

export const nameTakenNotice = (name: string) => `Another component has the name ${name}. The frame keeps its name.`;
export const renamedToNotice = (name: string) => `Renamed to ${name}: a frame's name is a component name.`;

/**
 * What renaming a frame to the typed name would say beside the field: that the name is
 * taken, that it was normalised, or nothing (also for layers that are not frames).
 */
export function renameNotice(doc: DesignDocument, id: string, typed: string): string | null {
  const found = findItem(doc, id);
  if (!found) return null;
  const name = frameComponentName(typed);
  if (name === found.item.component) return null;
  if (doc.components.has(name)) return nameTakenNotice(name);
  return name !== typed.trim() ? renamedToNotice(name) : null;
}

/**
 * The element's `data-name` set to the trimmed name, or removed when it is empty. A name it
 * already had is replaced where it stands, so that saved files keep their attribute order;
 * a new one goes at the end.
 */
export function namedAttrs(attrs: readonly Attr[], typed: string): Attr[] {
  const name = typed.trim();
  const at = attrs.findIndex((a) => a.name === NAME_ATTR);
  if (name === "") return attrs.filter((a) => a.name !== NAME_ATTR);
  const attr: Attr = { name: NAME_ATTR, value: { kind: "literal", value: name } };
  if (at < 0) return [...attrs, attr];
  return attrs.flatMap((a, i) => (i === at ? [attr] : a.name === NAME_ATTR ? [] : [a]));
}

/** The operations of the renames; names given to frames earlier in the list count as taken. */
export function renameOps(doc: DesignDocument, renames: readonly LayerRename[]): Operation[] {
  const ops: Operation[] = [];
  const taken = new Set<string>();
  const renamed = new Map<string, string>();
  for (const { id, name: typed } of renames) {
    const found = findItem(doc, id);
    if (found) {
      const from = renamed.get(found.item.component) ?? found.item.component;
      const to = frameComponentName(typed);
      if (to === from || doc.components.has(to) || taken.has(to)) continue;
      ops.push({ op: "rename", from, to });
      taken.add(to);
      renamed.set(found.item.component, to);
      continue;
    }
    const element = elementOf(doc, id);
    if (!element) continue;
    const attrs = namedAttrs(element.attrs, typed);
    if (!sameAttrs(attrs, element.attrs)) ops.push({ op: "patch", id, set: { attrs } });
  }
  return ops;
}

function sameAttrs(a: readonly Attr[], b: readonly Attr[]): boolean {
  return a.length === b.length && a.every((x, i) => x.name === b[i].name && JSON.stringify(x.value) === JSON.stringify(b[i].value));
}

/** Renames the layers as one history entry with the label; false when nothing changed. */
export function renameLayers(ctx: Pick<TabContext, "session" | "ui">, renames: readonly LayerRename[], label: string): boolean {
  return applyEdit(ctx, label, renameOps(ctx.session.store.document(), renames));
}

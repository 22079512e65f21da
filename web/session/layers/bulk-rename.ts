// Bulk rename: one pattern over many layers, with "$&" for the current name and "$n…" for
// a counter from 1, zero-padded to as many digits as there are "n" letters.

import type { DesignDocument } from "../../document/model";
import { layerLabel } from "../editing/queries";
import { allRowIds } from "./tree";

export interface BulkRenameSpec {
  pattern: string;
  find: string;
  replace: string;
}

/** The new name of layer number `index` (from 0). */
export function bulkName(current: string, index: number, { pattern, find, replace }: BulkRenameSpec): string {
  const name = find === "" ? current : current.split(find).join(replace);
  if (pattern === "") return name;
  // One pass, so that a "$n" inside the current name is not read as a counter.
  return pattern.replace(/\$&|\$(n+)/g, (match, ns: string | undefined) =>
    ns === undefined ? name : String(index + 1).padStart(ns.length, "0"),
  );
}

export interface BulkRenameRow {
  id: string;
  from: string;
  to: string;
}

/** The layers in tree order, each with its current and new name. */
export function bulkRenameRows(doc: DesignDocument, ids: readonly string[], spec: BulkRenameSpec): BulkRenameRow[] {
  const wanted = new Set(ids);
  const ordered = new Set<string>();
  for (const id of allRowIds(doc)) if (wanted.has(id)) ordered.add(id);
  // Layers the tree does not show come after, in the order given.
  for (const id of ids) if (doc.nodes.has(id)) ordered.add(id);
  return [...ordered].map((id, index) => {
    const from = layerLabel(doc, id);
    return { id, from, to: bulkName(from, index, spec) };
  });
}

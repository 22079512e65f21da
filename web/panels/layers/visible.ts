// What the Layers panel lists: the expanded rows, or with a search or a filter the whole
// tree cut down to the matching rows and their ancestors; and where a dragged row lands.

import type { DesignDocument } from "../../document/model";
import { allRowIds, dropOps, rows, type DropPosition, type LayerIcon, type LayerRow } from "../../session/layers";

export type LayerFilter = "all" | "text" | "frames" | "components" | "images";

export const FILTERS: readonly { value: LayerFilter; label: string; icons: readonly LayerIcon[] | null }[] = [
  { value: "all", label: "All layers", icons: null },
  { value: "text", label: "Text", icons: ["text"] },
  { value: "frames", label: "Frames", icons: ["frame", "row", "column"] },
  { value: "components", label: "Components", icons: ["component", "instance"] },
  { value: "images", label: "Images", icons: ["image"] },
];

export const filterLabel = (filter: LayerFilter) => FILTERS.find((f) => f.value === filter)!.label;

export const ROW_HEIGHT = 28;
export const rowIndent = (depth: number) => 4 + 12 * depth;

const fullRows = new WeakMap<DesignDocument, LayerRow[]>();

/** Every row of the tree with everything expanded; one list per document. */
export function expandedRows(doc: DesignDocument): LayerRow[] {
  let list = fullRows.get(doc);
  if (!list) fullRows.set(doc, (list = rows(doc, new Set(allRowIds(doc)))));
  return list;
}

export function visibleRows(doc: DesignDocument, expanded: ReadonlySet<string>, search: string, filter: LayerFilter): LayerRow[] {
  const text = search.trim().toLowerCase();
  if (text === "" && filter === "all") return rows(doc, expanded);
  const icons = FILTERS.find((f) => f.value === filter)?.icons ?? null;
  const all = expandedRows(doc);
  const keep = new Uint8Array(all.length);
  // The row last seen at each depth: the ancestors of the current row.
  const path: number[] = [];
  all.forEach((row, i) => {
    path.length = row.depth;
    path.push(i);
    const match = row.kind !== "page" && (icons === null || icons.includes(row.icon)) && row.label.toLowerCase().includes(text);
    if (match) for (const at of path) keep[at] = 1;
  });
  return all.filter((_, i) => keep[i] === 1);
}

/** The position the pointer means over a row: halves, with the middle band of a container meaning inside. */
export function pointerPosition(row: Pick<LayerRow, "container">, fraction: number): DropPosition {
  if (row.container && fraction >= 0.25 && fraction <= 0.75) return "inside";
  return fraction < 0.5 ? "before" : "after";
}

/** The drop the tree model can apply at that spot: the meant position, else inside, else the half's position. */
export function resolveDrop(
  doc: DesignDocument, dragged: string, row: Pick<LayerRow, "id" | "container">, fraction: number,
): { position: DropPosition; ops: ReturnType<typeof dropOps> } | null {
  const meant = pointerPosition(row, fraction);
  const half: DropPosition = fraction < 0.5 ? "before" : "after";
  const tries: DropPosition[] = meant === "inside" ? ["inside", half] : [meant, "inside"];
  for (const position of tries) {
    const ops = dropOps(doc, dragged, row.id, position);
    if (ops.length > 0) return { position, ops };
  }
  return null;
}

const sameLayout = (a: LayerRow["layout"], b: LayerRow["layout"]) => a === b || (!!a && !!b && a.direction === b.direction && a.gap === b.gap);

function sameRow(a: LayerRow, b: LayerRow): boolean {
  return a.id === b.id && a.kind === b.kind && a.depth === b.depth && a.label === b.label && a.type === b.type && a.icon === b.icon
    && a.hidden === b.hidden && a.locked === b.locked && a.container === b.container && a.expandable === b.expandable
    && a.expanded === b.expanded && a.position === b.position && a.siblings === b.siblings && sameLayout(a.layout, b.layout);
}

/** The new list with each row that did not change replaced by the earlier object, so that its drawing is kept. */
export function keepUnchanged(before: readonly LayerRow[], now: LayerRow[]): LayerRow[] {
  if (before.length === 0) return now;
  const old = new Map<string, LayerRow>();
  for (const row of before) if (!old.has(row.id)) old.set(row.id, row);
  return now.map((row) => {
    const was = old.get(row.id);
    return was && sameRow(was, row) ? was : row;
  });
}

export interface TypedBuffer {
  text: string;
  time: number;
}

/** The type-ahead buffer after a typed character: appended within the time, else started again; null ignores it. */
export function feedTypeAhead(buffer: TypedBuffer, key: string, now: number, within: number): TypedBuffer | null {
  const continues = buffer.text !== "" && now - buffer.time <= within;
  if (key === " " && !continues) return null;
  return { text: continues ? buffer.text + key : key, time: now };
}

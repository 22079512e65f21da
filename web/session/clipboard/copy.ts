// Layers leave a design as TSX text: each top-level selected layer printed by the node
// printer, a frame standing for its root element; several in one fragment.

import type { DesignDocument } from "../../document/model";
import { printNode } from "../../document/print";
import { findItem, rootElementOfItem, topLevelOf } from "../editing/queries";

/** The node that prints for a selected layer: itself, or a frame's root element. */
export function printedNodeOf(doc: DesignDocument, id: string): string | null {
  const found = findItem(doc, id);
  if (found) return rootElementOfItem(doc, found.item)?.id ?? null;
  return doc.nodes.has(id) ? id : null;
}

/** Printed layers as one text: a single layer alone, several in a fragment indented by two blanks. */
export function joinLayers(printed: readonly string[]): string | null {
  if (printed.length === 0) return null;
  if (printed.length === 1) return printed[0];
  const indented = printed.map((text) => text.split("\n").map((line) => `  ${line}`).join("\n"));
  return `<>\n${indented.join("\n")}\n</>`;
}

/** The TSX of the selection, or nothing when no selected layer prints. */
export function copyTextOfSelection(doc: DesignDocument, selection: readonly string[], print: (doc: DesignDocument, id: string) => string = printNode): string | null {
  const printed = topLevelOf(doc, selection)
    .map((id) => printedNodeOf(doc, id))
    .filter((id): id is string => id !== null)
    .map((id) => print(doc, id))
    .filter((text) => text.trim() !== "");
  return joinLayers(printed);
}

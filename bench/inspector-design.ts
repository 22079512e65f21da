// The design bench/inspector edits in: the 1,000 sibling layers of the editing bench, one of them a flex
// card with padding, a fill and a shadow that the inspector's fields change.

import type { DesignDocument, ElementNode } from "../web/document/model";
import { skeletonPage } from "../web/session/design/skeleton";
import { siblingsDocument } from "./editing-design";

/** The edited layer's place among the siblings (its id changes when the design file is read). */
export const TARGET_INDEX = 500;
const TARGET = `s${TARGET_INDEX}`;

export function inspectorDocument(): DesignDocument {
  const doc = siblingsDocument();
  const nodes = new Map(doc.nodes);
  const target = nodes.get(TARGET) as ElementNode;
  nodes.set(TARGET, { ...target, className: { classes: ["flex", "flex-col", "gap-2", "w-24", "h-24", "p-2", "bg-rose-300", "shadow-md"], parts: [] } });
  return { ...doc, head: { ...doc.head, title: "Inspector" }, nodes };
}

export function inspectorDesignFile(): string {
  return skeletonPage(inspectorDocument());
}

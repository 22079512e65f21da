// What the inspector shows at its top for a selection: one of six roots, in order of precedence, with the
// kind and title of its header.

import type { DesignDocument, ElementNode } from "../../document/model";
import { isVectorPart } from "../../session/editing/queries";
import { layerName, selectedElements, selectionTarget, textGroup, type SelectionTarget } from "../../session/styles";
import { INSPECTOR_TEXTS as T } from "./texts";

type Target<K extends SelectionTarget["kind"]> = Extract<SelectionTarget, { kind: K }>;

export type InspectorRoot =
  | { kind: "text-group"; elements: ElementNode[] }
  | { kind: "none" }
  | { kind: "item"; target: Target<"item"> }
  | { kind: "instance"; target: Target<"instance"> }
  | { kind: "text"; target: Target<"text">; elements: ElementNode[] }
  | { kind: "element"; target: Target<"element">; elements: ElementNode[]; vector: boolean };

/** The selected elements with the inspected one first (a text layer counts as the element holding it). */
function withFirst(first: ElementNode, others: readonly ElementNode[]): ElementNode[] {
  return [first, ...others.filter((e) => e.id !== first.id)];
}

/**
 * The root for the selection `ids` whose primary (the session's selected id) is `primary`: a text group
 * while the engine is ready, else what the primary id names; two frames show only the primary one.
 */
export function inspectorRoot(doc: DesignDocument, ids: readonly string[], primary: string | null, engineReady: boolean): InspectorRoot {
  if (engineReady && ids.length > 1) {
    const group = textGroup(doc, ids);
    if (group && group.length > 0) return { kind: "text-group", elements: group };
  }
  const target = primary === null ? null : selectionTarget(doc, primary);
  if (!target) return { kind: "none" };
  switch (target.kind) {
    case "item":
      return { kind: "item", target };
    case "instance":
      return { kind: "instance", target };
    case "text": {
      const others = selectedElements(doc, ids);
      return { kind: "text", target, elements: target.style ? withFirst(target.style, others) : others };
    }
    case "element":
      return { kind: "element", target, elements: withFirst(target.node, selectedElements(doc, ids)), vector: isVectorPart(doc, target.node.id) };
    default:
      return { kind: "none" };
  }
}

export interface RootHeader {
  kind: string;
  title: string;
  /** Shown in an empty title field. */
  placeholder?: string;
  /** Frames and a single selected element get an editable name. */
  renamable: boolean;
}

export function rootHeader(root: InspectorRoot, count: number): RootHeader | null {
  switch (root.kind) {
    case "none":
      return null;
    case "text-group":
      return { kind: T.text, title: T.textLayers(root.elements.length), renamable: false };
    case "item":
      return { kind: T.frame, title: root.target.component?.name ?? root.target.item.component, renamable: true };
    case "instance":
      return { kind: T.instance, title: root.target.component?.name ?? root.target.node.of, renamable: false };
    case "text":
      return { kind: T.text, title: root.target.node.value.slice(0, 40) || T.emptyText, renamable: false };
    case "element": {
      const { node } = root.target;
      const kind = count > 1 ? T.layers(count) : root.vector ? T.vector(node.tag) : T.element(node.tag);
      return { kind, title: layerName(node), placeholder: node.tag, renamable: count <= 1 };
    }
  }
}

/** What the inspected content is keyed by, so a new selection starts its sections fresh. */
export function rootKey(root: InspectorRoot, primary: string | null): string {
  return root.kind === "text-group" ? root.elements.map((e) => e.id).join(" ") : (primary ?? "");
}

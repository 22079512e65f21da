// Reading a vector shape's path and attributes from the document, and the patch that
// writes an edited path back: a polyline or polygon keeps its tag while the path still
// fits it, everything else becomes a `path` with `d`.

import type { DesignDocument, ElementNode, Operation } from "../../document/model";
import {
  GEOMETRY_ATTRS, SHAPE_TAGS, changedAttrs, formatNumber, literalAttrs, parsePath, printPath, shapeToPathData, type Path,
} from "../geometry";

export const PATH_LIKE_TAGS: ReadonlySet<string> = new Set(["path", "polyline", "polygon"]);

export function pathOfShape(node: ElementNode): Path {
  return parsePath(shapeToPathData(node.tag, literalAttrs(node)) ?? "");
}

/** Whether a path can stay a polyline (open) or polygon (closed): one subpath of straight joins. */
function fitsPoints(tag: string, path: Path): boolean {
  if (path.length !== 1) return false;
  const sub = path[0];
  if (sub.closed !== (tag === "polygon")) return false;
  return sub.anchors.every((a) => !a.in && !a.out);
}

/** The patch writing a path into a shape. */
export function writeShapeOp(node: ElementNode, path: Path): Operation {
  if ((node.tag === "polyline" || node.tag === "polygon") && fitsPoints(node.tag, path)) {
    const points = path[0].anchors.map((a) => `${formatNumber(a.x, 2)},${formatNumber(a.y, 2)}`).join(" ");
    return { op: "patch", id: node.id, set: { attrs: changedAttrs(node.attrs, { set: { points }, remove: [] }) } };
  }
  const attrs = changedAttrs(node.attrs, { set: { d: printPath(path) }, remove: [...GEOMETRY_ATTRS] });
  return { op: "patch", id: node.id, set: node.tag === "path" ? { attrs } : { tag: "path", attrs } };
}

/** The shapes under an element, in document order. */
export function shapesUnder(doc: DesignDocument, root: ElementNode): ElementNode[] {
  const out: ElementNode[] = [];
  const walk = (id: string) => {
    const n = doc.nodes.get(id);
    if (!n || !("childIds" in n)) return;
    if (n.kind === "element" && n.id !== root.id && SHAPE_TAGS.has(n.tag)) out.push(n);
    for (const c of n.childIds) walk(c);
  };
  walk(root.id);
  return out;
}

/** The svg a layer belongs to: itself, its nearest svg ancestor, or a frame's svg root. */
export function svgOf(doc: DesignDocument, start: ElementNode | undefined): ElementNode | undefined {
  let n: ElementNode | undefined = start;
  while (n) {
    if (n.tag === "svg") return n;
    const parent = n.parentId !== null ? doc.nodes.get(n.parentId) : undefined;
    n = parent?.kind === "element" ? parent : undefined;
  }
  return undefined;
}

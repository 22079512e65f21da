// Pushing SVG transforms down into geometry: "Flatten transform" on the selection, and the push-down of a `g`
// into its children that ungrouping does first.
import type { Attr, DesignDocument, ElementNode, Literal, NodeId, Operation } from "../../document/model";
import type { TabContext } from "../design/context";
import { designServices } from "../design/services";
import { applyEdit } from "../editing/apply";
import { findItem, isSvgOrInside, rootElementOfItem, topLevelOf } from "../editing/queries";
import { transformOf } from "./mapping";
import { IDENTITY, determinant, isIdentity, multiply, printTransform, type Matrix } from "./matrix";
import { formatNumber } from "./path";
import { PRESENTATION_NAMES, numericValue, resolvedPresentation } from "./presentation";
import {
  SHAPE_TAGS, applyMatrixToShape, changedAttrs, literalAttrs, shapeAsTransformedPath, type AttrChange,
} from "./shapes";

export const FLATTEN_TRANSFORM_LABEL = "Flatten transform";
export const NOTHING_TO_FLATTEN = "The selection has no transform to flatten";

/** Definitions draw nothing where they are written, so their coordinates stay as they are. */
export const DEFINITION_TAGS: ReadonlySet<string> = new Set([
  "defs", "clipPath", "mask", "pattern", "marker", "symbol", "linearGradient", "radialGradient", "filter",
]);
const PASS_THROUGH = new Set(["g", "svg", "a", "switch"]);
const EFFECT_ATTRS = ["clipPath", "mask", "filter"] as const;

const r3 = (v: number) => Number(formatNumber(v, 3));
const hasEffect = (el: ElementNode) => el.attrs.some((a) => (EFFECT_ATTRS as readonly string[]).includes(a.name));
const hasAttr = (el: ElementNode, name: string) => el.attrs.some((a) => a.name === name);

/** The rewrite that moves a shape through `m` (its own transform folded in): native when possible, else a `path`. */
function flattenShape(doc: DesignDocument, el: ElementNode, acc: Matrix): AttrChange | null {
  const m = multiply(acc, transformOf(el));
  if (isIdentity(m)) return null;
  const attrs = literalAttrs(el);
  delete attrs.transform;
  let change: AttrChange | null = applyMatrixToShape(el.tag, attrs, m);
  if ("transform" in change.set) change = shapeAsTransformedPath(el.tag, attrs, m);
  if (!change) return null;
  if (hasAttr(el, "transform")) change.remove.push("transform");
  const scale = Math.sqrt(Math.abs(determinant(m)));
  if (Math.abs(scale - 1) > 1e-9) {
    const width = resolvedPresentation(doc, el.id, "strokeWidth");
    const stroke = resolvedPresentation(doc, el.id, "stroke");
    if (width.own || stroke.value !== "none") change.set.strokeWidth = r3(numericValue(width.value, 1) * scale);
  }
  return change;
}

function composeTransform(el: ElementNode, m: Matrix): AttrChange | null {
  if (isIdentity(m)) return null;
  const next = multiply(m, transformOf(el));
  return isIdentity(next) ? { set: {}, remove: ["transform"] } : { set: { transform: printTransform(next) }, remove: [] };
}

const patchOf = (el: ElementNode, change: AttrChange): Operation => ({
  op: "patch", id: el.id, set: { ...(change.tag && change.tag !== el.tag ? { tag: change.tag } : {}), attrs: changedAttrs(el.attrs, change) },
});

/** The patches that flatten the transforms of the subtrees at `ids`. */
export function flattenOps(doc: DesignDocument, ids: readonly NodeId[]): Operation[] {
  const ops: Operation[] = [];
  const visit = (id: NodeId, acc: Matrix) => {
    const node = doc.nodes.get(id);
    if (!node) return;
    if (node.kind === "if" || node.kind === "fragment") return node.childIds.forEach((c) => visit(c, acc));
    if (node.kind !== "element" || DEFINITION_TAGS.has(node.tag)) return;
    const inSvg = node.tag === "svg" || isSvgOrInside(doc, node.id);
    if (!inSvg) return node.childIds.forEach((c) => visit(c, acc));
    if (PASS_THROUGH.has(node.tag) && !hasEffect(node)) {
      let next = acc;
      if (node.tag === "g") {
        next = multiply(acc, transformOf(node));
        if (hasAttr(node, "transform")) ops.push(patchOf(node, { set: {}, remove: ["transform"] }));
      }
      return node.childIds.forEach((c) => visit(c, next));
    }
    const change = SHAPE_TAGS.has(node.tag) && !hasEffect(node) ? flattenShape(doc, node, acc) : composeTransform(node, acc);
    if (change) ops.push(patchOf(node, change));
  };
  for (const id of ids) {
    const item = findItem(doc, id);
    const root = item ? rootElementOfItem(doc, item.item) : doc.nodes.get(id);
    if (root) visit(root.id, [...IDENTITY]);
  }
  return ops;
}

export function flattenTransform(ctx: TabContext): boolean {
  const doc = ctx.session.store.document();
  const ids = topLevelOf(doc, ctx.ui.getState().selection);
  if (ids.length === 0) return false;
  const ops = flattenOps(doc, ids);
  if (ops.length === 0) {
    designServices().notices.info(NOTHING_TO_FLATTEN);
    return false;
  }
  return applyEdit(ctx, FLATTEN_TRANSFORM_LABEL, ops);
}

const literalOf = (el: ElementNode, name: string): Literal | undefined => {
  const a = el.attrs.find((x) => x.name === name);
  return a && a.value.kind === "literal" ? a.value.value : undefined;
};

/** Before a `g` is ungrouped: its transform, presentation, effects and opacity move into each child element. */
export function pushDownGroup(doc: DesignDocument, groupId: NodeId): Operation[] {
  const group = doc.nodes.get(groupId);
  if (!group || group.kind !== "element" || group.tag !== "g") return [];
  const m = transformOf(group);
  const inherited: Attr[] = group.attrs.filter(
    (a) => a.name !== "opacity" && ((PRESENTATION_NAMES as string[]).includes(a.name) || (EFFECT_ATTRS as readonly string[]).includes(a.name)),
  );
  const groupOpacity = numericValue(literalOf(group, "opacity") ?? 1, 1);
  const ops: Operation[] = [];
  for (const childId of group.childIds) {
    const child = doc.nodes.get(childId);
    if (!child || child.kind !== "element") continue;
    let change: AttrChange = { set: {}, remove: [] };
    if (!isIdentity(m)) {
      change = SHAPE_TAGS.has(child.tag) ? applyMatrixToShape(child.tag, literalAttrs(child), m) : composeTransform(child, m) ?? change;
    }
    let attrs = changedAttrs(child.attrs, change);
    for (const a of inherited) if (!attrs.some((x) => x.name === a.name)) attrs = [...attrs, a];
    if (groupOpacity !== 1) {
      const own = numericValue(literalOf(child, "opacity") ?? 1, 1);
      attrs = changedAttrs(attrs, { set: { opacity: r3(own * groupOpacity) }, remove: [] });
    }
    const tag = change.tag && change.tag !== child.tag ? { tag: change.tag } : {};
    if (attrs !== child.attrs && (tag.tag || JSON.stringify(attrs) !== JSON.stringify(child.attrs))) {
      ops.push({ op: "patch", id: child.id, set: { ...tag, attrs } });
    }
  }
  return ops;
}

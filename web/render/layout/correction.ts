// Correction of copied text after layout: text inside instance copies keeps the width the source
// tool measured for its main text, which other fonts may draw narrower. Such text is measured
// again and narrowed, and the containers that hugged the old width follow it.

import type { SceneGraph } from "../scene";
import type { SceneNode } from "../scene-types";

const EPSILON = 0.001;
const finite = (v: number) => (Number.isFinite(v) ? v : 0);
const near = (a: number, b: number) => Math.abs(a - b) <= EPSILON;
const fromFig = (n: SceneNode) => n.source?.format === "fig";
const isFlex = (n: SceneNode) => n.layoutMode === "HORIZONTAL" || n.layoutMode === "VERTICAL";
const autoWidth = (n: SceneNode) => n.textAutoResize === "WIDTH_AND_HEIGHT";

/** Narrowing past this would not be a font difference for fixed-width text. */
const MAX_FIXED_SHRINK = 8;
const MIN_SHRINK = 1.5;

function stretchedAcross(child: SceneNode, parent: SceneNode): boolean {
  return child.layoutAlignSelf === "STRETCH" || (child.layoutAlignSelf === "AUTO" && parent.counterAxisAlign === "STRETCH");
}

/** The nodes a copy was made from, nearest first; stops at a cycle or a missing link. */
function sourceChain(scene: SceneGraph, node: SceneNode): SceneNode[] {
  const chain: SceneNode[] = [];
  const seen = new Set([node.id]);
  for (let at = node.componentId; at !== null && !seen.has(at); ) {
    seen.add(at);
    const n = scene.getNode(at);
    if (!n) break;
    chain.push(n);
    at = n.componentId;
  }
  return chain;
}

const hugsWidth = (n: SceneNode) => isFlex(n) && (n.layoutMode === "HORIZONTAL" ? n.primaryAxisSizing : n.counterAxisSizing) === "HUG";
const hugsHeight = (n: SceneNode) => isFlex(n) && (n.layoutMode === "HORIZONTAL" ? n.counterAxisSizing : n.primaryAxisSizing) === "HUG";

/** Narrows copied text to its measured width; true when anything changed. */
export function correctCopiedText(scene: SceneGraph, rootId: string, measure: (node: SceneNode) => { width: number; height: number }): boolean {
  const order: Array<{ node: SceneNode; depth: number }> = [];
  const seen = new Set<string>();
  const visit = (id: string, depth: number) => {
    if (seen.has(id)) return;
    seen.add(id);
    const node = scene.getNode(id);
    if (!node) return;
    order.push({ node, depth });
    for (const c of node.childIds) visit(c, depth + 1);
  };
  visit(rootId, 0);

  const old = new Map<string, { width: number; height: number }>();
  for (const { node } of order) {
    if (node.type !== "TEXT" || node.componentId === null || fromFig(node)) continue;
    const d = node.derivedLayout;
    if (!d || !near(d.width, node.width) || !near(d.height, node.height)) continue;
    const chain = sourceChain(scene, node);
    const main = chain[chain.length - 1];
    if (!main || main.type !== "TEXT" || !fromFig(main)) continue;
    const chainFixed = chain.some((n) => n.type === "TEXT" && !autoWidth(n));
    const auto = autoWidth(node) && !chainFixed;
    if (!auto) {
      const parent = node.parentId ? scene.getNode(node.parentId) : undefined;
      const stretches = parent !== undefined && isFlex(parent) && (parent.layoutMode === "VERTICAL" ? stretchedAcross(node, parent) : finite(node.layoutGrow) > 0);
      if (!stretches || !hugsWidth(parent) || node.text !== chain[0].text) continue;
    }
    let width: number;
    try {
      width = measure(node).width;
    } catch {
      continue;
    }
    if (!Number.isFinite(width) || width < 0) continue;
    const shrink = node.width - width;
    if (shrink < MIN_SHRINK || (!auto && shrink > MAX_FIXED_SHRINK)) continue;
    old.set(node.id, { width: node.width, height: node.height });
    scene.updateNode(node.id, { width });
  }
  if (old.size === 0) return false;

  // Containers follow their changed children, deepest first.
  const containers = order.filter(({ node }) => node.type !== "TEXT" && isFlex(node)).sort((a, b) => b.depth - a.depth);
  for (const { node } of containers) {
    const children = scene.getChildren(node.id).filter((c) => c.visible && c.layoutPositioning !== "ABSOLUTE");
    if (!children.some((c) => old.has(c.id))) continue;
    const horizontal = node.layoutMode === "HORIZONTAL";
    const spacing = node.primaryAxisAlign === "SPACE_BETWEEN" ? 0 : finite(node.itemSpacing);
    const padX = finite(node.paddingLeft) + finite(node.paddingRight);
    const padY = finite(node.paddingTop) + finite(node.paddingBottom);
    const acrossOnlyChanged = !horizontal && hugsWidth(node);
    const content = (sizeOf: (c: SceneNode) => { width: number; height: number }) => {
      let main = 0;
      let across = 0;
      for (const c of children) {
        const s = sizeOf(c);
        main += horizontal ? s.width : s.height;
        if (acrossOnlyChanged && !old.has(c.id) && stretchedAcross(c, node)) continue;
        across = Math.max(across, horizontal ? s.height : s.width);
      }
      main += spacing * Math.max(0, children.length - 1);
      return horizontal ? { width: padX + main, height: padY + across } : { width: padX + across, height: padY + main };
    };
    const before = content((c) => old.get(c.id) ?? { width: finite(c.width), height: finite(c.height) });
    const after = content((c) => ({ width: finite(c.width), height: finite(c.height) }));
    const patch: Partial<SceneNode> = {};
    if (hugsWidth(node) && near(node.width, before.width) && !near(node.width, after.width)) patch.width = after.width;
    if (hugsHeight(node) && near(node.height, before.height) && !near(node.height, after.height)) patch.height = after.height;
    if (Object.keys(patch).length === 0) continue;
    const oldInner = node.width - padX;
    old.set(node.id, { width: node.width, height: node.height });
    scene.updateNode(node.id, patch);
    const newInner = node.width - padX;
    if (!horizontal && patch.width !== undefined) {
      for (const c of children) {
        if (!old.has(c.id) && stretchedAcross(c, node) && near(c.width, oldInner)) {
          scene.updateNode(c.id, { width: Math.max(0, newInner) });
        }
      }
    }
  }
  return true;
}

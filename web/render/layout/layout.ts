// Auto layout of the render scene: rows and columns laid out like CSS flexbox through a temporary
// Yoga tree, with text sized by the installed measurer or an estimate. Results are written back
// as layout mutations; the Yoga tree is freed in every case, children first.

import Yoga, { Align, Direction, Display, Edge, FlexDirection, Gutter, Justify, MeasureMode, Overflow, PositionType, Wrap, type Config, type Node as YogaNode } from "yoga-layout";
import type { SceneGraph } from "../scene";
import type { SceneNode } from "../scene-types";
import { fonts } from "../fonts/manager";
import { styleName } from "../fonts/names";
import { layoutGrid, type GridItem } from "./grid";
import { correctCopiedText } from "./correction";

export type TextMeasurer = (node: SceneNode, width?: number) => { width: number; height: number };

let measurer: TextMeasurer | null = null;
let live = 0;

export function setTextMeasurer(fn: TextMeasurer | null): void {
  measurer = fn;
}

export function getTextMeasurer(): TextMeasurer | null {
  return measurer;
}

/** How many Yoga nodes exist now; zero whenever no layout is running. */
export function liveYogaNodes(): number {
  return live;
}

const finite = (v: number, fallback = 0) => (Number.isFinite(v) ? v : fallback);
const EPSILON = 0.001;

/** The loaded font's measurement, else 0.6 × size per character and ceil(1.4 × size) per line. */
export function estimateTextSize(node: SceneNode, maxWidth?: number): { width: number; height: number } {
  const size = finite(node.fontSize) > 0 ? node.fontSize : 14;
  const lineHeight = node.lineHeight !== null && node.lineHeight > 0 ? node.lineHeight : undefined;
  const max = maxWidth !== undefined && Number.isFinite(maxWidth) && maxWidth > 0 ? maxWidth : undefined;
  const measured = fonts.measure(node.text, size, node.fontFamily, styleName(node.fontWeight, node.italic), max, lineHeight);
  if (measured) return measured;
  const width = Math.ceil([...node.text].length * 0.6 * size);
  const line = lineHeight ?? Math.ceil(1.4 * size);
  if (max !== undefined && width > max) return { width: max, height: Math.ceil(width / max) * line };
  return { width, height: line };
}

const isFlex = (n: SceneNode) => n.layoutMode === "HORIZONTAL" || n.layoutMode === "VERTICAL";
const isGrid = (n: SceneNode) => n.layoutMode === "GRID";
const fromFig = (n: SceneNode) => n.source?.format === "fig";

interface Built {
  yoga: YogaNode;
  node: SceneNode;
  children: Built[];
  /** Held at its derived size here and laid out by itself afterwards. */
  separate?: boolean;
}

class Tree {
  readonly nodes: YogaNode[] = [];
  private readonly textCache = new Map<string, { width: number; height: number }>();
  constructor(readonly scene: SceneGraph, readonly config: Config) {}

  make(): YogaNode {
    const n = Yoga.Node.create(this.config);
    this.nodes.push(n);
    live++;
    return n;
  }

  /** Frees every node, children first. */
  free(): void {
    for (const n of this.nodes.splice(0).reverse()) {
      try {
        n.free();
      } finally {
        live--;
      }
    }
  }

  measureText(node: SceneNode, width?: number): { width: number; height: number } {
    const key = `${node.id}|${width === undefined ? "-" : Math.round(width)}`;
    const cached = this.textCache.get(key);
    if (cached) return cached;
    const size = safeMeasure(node, width);
    this.textCache.set(key, size);
    return size;
  }
}

/** The installed measurer's size for a text, else the estimate; never throws. */
function safeMeasure(node: SceneNode, width?: number): { width: number; height: number } {
  try {
    const size = measurer ? measurer(node, width) : estimateTextSize(node, width);
    if (Number.isFinite(size?.width) && Number.isFinite(size?.height)) return size;
  } catch {
    // a broken measurer falls back to the estimate
  }
  return estimateTextSize(node, width);
}

function direction(scene: SceneGraph, node: SceneNode): Direction {
  const seen = new Set<string>();
  for (let n: SceneNode | undefined = node; n && !seen.has(n.id); n = n.parentId ? scene.getNode(n.parentId) : undefined) {
    seen.add(n.id);
    if (n.layoutDirection === "RTL") return Direction.RTL;
    if (n.layoutDirection === "LTR") return Direction.LTR;
  }
  return Direction.LTR;
}

function sizeLimits(y: YogaNode, n: SceneNode): void {
  if (n.minWidth !== null && Number.isFinite(n.minWidth)) y.setMinWidth(n.minWidth);
  if (n.maxWidth !== null && Number.isFinite(n.maxWidth)) y.setMaxWidth(n.maxWidth);
  if (n.minHeight !== null && Number.isFinite(n.minHeight)) y.setMinHeight(n.minHeight);
  if (n.maxHeight !== null && Number.isFinite(n.maxHeight)) y.setMaxHeight(n.maxHeight);
}

const SELF: Partial<Record<SceneNode["layoutAlignSelf"], Align>> = { MIN: Align.FlexStart, CENTER: Align.Center, MAX: Align.FlexEnd, STRETCH: Align.Stretch, BASELINE: Align.Baseline };

/** The container's own settings: fixed sides, direction, alignment, wrapping, clipping, paddings, gaps and limits. */
function containerSettings(tree: Tree, y: YogaNode, n: SceneNode, asRoot: boolean, pinned = false): void {
  const horizontal = n.layoutMode === "HORIZONTAL";
  if (asRoot) {
    const fixed = (s: SceneNode["primaryAxisSizing"]) => s === "FIXED" || (pinned && s === "HUG");
    if (fixed(n.primaryAxisSizing)) (horizontal ? y.setWidth(finite(n.width)) : y.setHeight(finite(n.height)));
    if (fixed(n.counterAxisSizing)) (horizontal ? y.setHeight(finite(n.height)) : y.setWidth(finite(n.width)));
  }
  y.setDirection(direction(tree.scene, n));
  y.setFlexDirection(horizontal ? FlexDirection.Row : FlexDirection.Column);
  y.setFlexWrap(n.layoutWrap === "WRAP" ? Wrap.Wrap : Wrap.NoWrap);
  y.setJustifyContent(n.primaryAxisAlign === "CENTER" ? Justify.Center : n.primaryAxisAlign === "MAX" ? Justify.FlexEnd : n.primaryAxisAlign === "SPACE_BETWEEN" ? Justify.SpaceBetween : Justify.FlexStart);
  y.setAlignItems(n.counterAxisAlign === "CENTER" ? Align.Center : n.counterAxisAlign === "MAX" ? Align.FlexEnd : n.counterAxisAlign === "STRETCH" ? Align.Stretch : n.counterAxisAlign === "BASELINE" ? Align.Baseline : Align.FlexStart);
  if (n.clipsContent) y.setOverflow(Overflow.Hidden);
  if (n.layoutWrap === "WRAP" && n.counterAxisAlignContent === "SPACE_BETWEEN") y.setAlignContent(Align.SpaceBetween);
  y.setPadding(Edge.Top, finite(n.paddingTop));
  y.setPadding(Edge.Right, finite(n.paddingRight));
  y.setPadding(Edge.Bottom, finite(n.paddingBottom));
  y.setPadding(Edge.Left, finite(n.paddingLeft));
  const main = n.primaryAxisAlign === "SPACE_BETWEEN" ? 0 : finite(n.itemSpacing);
  y.setGap(horizontal ? Gutter.Column : Gutter.Row, main);
  y.setGap(horizontal ? Gutter.Row : Gutter.Column, finite(n.counterAxisSpacing));
  sizeLimits(y, n);
}

function buildChildren(tree: Tree, parentYoga: YogaNode, parent: SceneNode, seen: Set<string>): Built[] {
  const out: Built[] = [];
  for (const child of tree.scene.getChildren(parent.id)) {
    if (seen.has(child.id)) continue;
    const y = tree.make();
    parentYoga.insertChild(y, parentYoga.getChildCount());
    const built: Built = { yoga: y, node: child, children: [] };
    out.push(built);
    if (!child.visible) {
      y.setDisplay(Display.None);
      continue;
    }
    if (child.layoutPositioning === "ABSOLUTE") {
      y.setPositionType(PositionType.Absolute);
      y.setPosition(Edge.Left, finite(child.x));
      y.setPosition(Edge.Top, finite(child.y));
      y.setWidth(Math.max(0, finite(child.width)));
      y.setHeight(Math.max(0, finite(child.height)));
      continue;
    }
    if (isFlex(child)) {
      nestedChild(tree, y, child, parent);
      if (holdDerived(tree.scene, y, child, parent)) built.separate = true;
      else built.children = buildChildren(tree, y, child, new Set(seen).add(child.id));
    } else if (isGrid(child)) gridChild(tree, y, child, parent);
    else leafChild(tree, y, child, parent);
  }
  return out;
}

function stretched(child: SceneNode, parent: SceneNode): boolean {
  return child.layoutAlignSelf === "STRETCH" || (child.layoutAlignSelf === "AUTO" && parent.counterAxisAlign === "STRETCH");
}

function leafChild(tree: Tree, y: YogaNode, child: SceneNode, parent: SceneNode): void {
  const horizontal = parent.layoutMode === "HORIZONTAL";
  const grows = finite(child.layoutGrow) > 0;
  const stretch = stretched(child, parent);
  const width = Math.max(0, finite(child.width));
  const height = Math.max(0, finite(child.height));
  const setCross = () => (horizontal ? y.setHeight(height) : y.setWidth(width));
  if (child.type === "TEXT" && child.textAutoResize !== "NONE" && child.textAutoResize !== "TRUNCATE") {
    const acrossVertical = stretch && !horizontal;
    if (measurer) {
      if (grows) {
        y.setFlexGrow(child.layoutGrow);
        y.setFlexShrink(1);
        y.setFlexBasis(0);
      }
      if (child.textAutoResize === "WIDTH_AND_HEIGHT") {
        if (child.derivedLayout && fromFig(child)) {
          y.setWidth(child.derivedLayout.width);
          y.setHeight(child.derivedLayout.height);
        } else {
          y.setMeasureFunc((w, mode) => tree.measureText(child, mode === MeasureMode.Undefined ? undefined : w));
        }
      } else {
        if (!grows && !acrossVertical) y.setWidth(width);
        y.setMeasureFunc((w, mode) => {
          const offered = mode === MeasureMode.Undefined ? width : w;
          const use = stretch ? offered : Math.min(offered, width);
          return { width: use, height: tree.measureText(child, use).height };
        });
      }
    } else {
      const explicit = width > 0 && height > 0 && !(width === 100 && height === 100);
      if (explicit) {
        y.setWidth(width);
        y.setHeight(height);
      } else if (child.textAutoResize === "WIDTH_AND_HEIGHT") {
        const est = estimateTextSize(child);
        y.setWidth(est.width);
        y.setHeight(est.height);
      } else {
        if (!acrossVertical) y.setWidth(width);
        y.setHeight(estimateTextSize(child, width).height);
      }
    }
  } else if (grows) {
    y.setFlexGrow(child.layoutGrow);
    y.setFlexShrink(1);
    y.setFlexBasis(0);
    if (!stretch) setCross();
  } else {
    if (horizontal || !stretch) y.setWidth(width);
    if (!horizontal || !stretch) y.setHeight(height);
  }
  const self = SELF[child.layoutAlignSelf];
  if (self !== undefined) y.setAlignSelf(self);
  sizeLimits(y, child);
}

function nestedChild(tree: Tree, y: YogaNode, child: SceneNode, parent: SceneNode): void {
  nestedSizing(y, child, parent);
  containerSettings(tree, y, child, false);
}

/** A grid inside a flex container: sized like a nested container, its content height measured. */
function gridChild(tree: Tree, y: YogaNode, child: SceneNode, parent: SceneNode): void {
  nestedSizing(y, child, parent);
  sizeLimits(y, child);
  y.setMeasureFunc((w, widthMode) => {
    const width = widthMode === MeasureMode.Exactly ? w : Math.max(0, finite(child.width));
    return { width, height: gridGeometry(tree.scene, child, width).result.height };
  });
}

/** A `.fig` container that hugs and still has its derived size keeps that size in its parent's pass. */
/** Paddings plus the children along the main axis with spacing, the largest across; null for wrapping rows. */
function contentSize(scene: SceneGraph, n: SceneNode): { width: number; height: number } | null {
  if (n.layoutWrap === "WRAP") return null;
  const horizontal = n.layoutMode === "HORIZONTAL";
  const kids = scene.getChildren(n.id).filter((c) => c.id !== n.id && c.visible && c.layoutPositioning !== "ABSOLUTE");
  const spacing = n.primaryAxisAlign === "SPACE_BETWEEN" ? 0 : finite(n.itemSpacing);
  let main = spacing * Math.max(0, kids.length - 1);
  let across = 0;
  for (const c of kids) {
    main += Math.max(0, finite(horizontal ? c.width : c.height));
    across = Math.max(across, finite(horizontal ? c.height : c.width));
  }
  const padX = finite(n.paddingLeft) + finite(n.paddingRight);
  const padY = finite(n.paddingTop) + finite(n.paddingBottom);
  return horizontal ? { width: padX + main, height: padY + across } : { width: padX + across, height: padY + main };
}

function holdDerived(scene: SceneGraph, y: YogaNode, child: SceneNode, parent: SceneNode): boolean {
  const d = child.derivedLayout;
  if (!fromFig(child) || !d || finite(child.layoutGrow) > 0 || !Number.isFinite(d.width) || !Number.isFinite(d.height)) return false;
  const horizontal = child.layoutMode === "HORIZONTAL";
  const hugW = (horizontal ? child.primaryAxisSizing : child.counterAxisSizing) === "HUG";
  const hugH = (horizontal ? child.counterAxisSizing : child.primaryAxisSizing) === "HUG";
  if (!hugW && !hugH) return false;
  const content = contentSize(scene, child);
  if (content && ((hugW && Math.abs(content.width - d.width) > 0.01) || (hugH && Math.abs(content.height - d.height) > 0.01))) return false;
  const parentHorizontal = parent.layoutMode === "HORIZONTAL";
  const stretch = stretched(child, parent);
  if (hugW && !(stretch && !parentHorizontal)) y.setWidth(Math.max(0, d.width));
  if (hugH && !(stretch && parentHorizontal)) y.setHeight(Math.max(0, d.height));
  return true;
}

function nestedSizing(y: YogaNode, child: SceneNode, parent: SceneNode): void {
  const parentHorizontal = parent.layoutMode === "HORIZONTAL";
  // A grid's primary sizing is its width, like a row's.
  const sameAxis = (child.layoutMode === "HORIZONTAL" || child.layoutMode === "GRID") === parentHorizontal;
  const mainSizing = sameAxis ? child.primaryAxisSizing : child.counterAxisSizing;
  const crossSizing = sameAxis ? child.counterAxisSizing : child.primaryAxisSizing;
  const mainSize = Math.max(0, finite(parentHorizontal ? child.width : child.height));
  const crossSize = Math.max(0, finite(parentHorizontal ? child.height : child.width));
  const setMain = (v: number) => (parentHorizontal ? y.setWidth(v) : y.setHeight(v));
  const setCross = (v: number) => (parentHorizontal ? y.setHeight(v) : y.setWidth(v));
  if (finite(child.layoutGrow) > 0 || mainSizing === "FILL") {
    y.setFlexGrow(finite(child.layoutGrow) > 0 ? child.layoutGrow : 1);
    y.setFlexShrink(1);
    y.setFlexBasis(0);
  } else if (mainSizing === "FIXED") setMain(mainSize);
  if (crossSizing === "FIXED" && !stretched(child, parent)) setCross(crossSize);
  else if (crossSizing === "FILL") y.setAlignSelf(Align.Stretch);
  const self = SELF[child.layoutAlignSelf];
  if (self !== undefined) y.setAlignSelf(self);
}

function differs(a: number, b: number): boolean {
  return !(Math.abs(a - b) <= EPSILON);
}

interface Computed {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Writes one child's computed place and size, keeping what a `.fig` file derived where it still holds. */
function writeChild(scene: SceneGraph, n: SceneNode, parent: SceneNode, l: Computed): void {
  const patch: Partial<SceneNode> = {};
  const derived = fromFig(n) && n.type !== "INSTANCE" ? n.derivedLayout : null;
  const keepPlace = fromFig(n) && (Math.abs(finite(n.rotation)) > EPSILON || (n.type === "FRAME" && fromFig(parent)));
  if (!keepPlace) {
    const x = derived ? derived.x : l.left;
    const yPos = derived ? derived.y : l.top;
    if (Number.isFinite(x) && differs(n.x, x)) patch.x = x;
    if (Number.isFinite(yPos) && differs(n.y, yPos)) patch.y = yPos;
  }
  let width = derived ? derived.width : l.width;
  let height = derived ? derived.height : l.height;
  if (fromFig(n) && n.type === "TEXT") {
    const keep = n.derivedLayout && (differs(n.derivedLayout.width, n.width) || differs(n.derivedLayout.height, n.height));
    width = keep || !(l.width > 0) ? n.width : l.width;
    height = keep || !(l.height > 0) ? n.height : l.height;
  }
  if (!(keepPlace && n.type === "FRAME")) {
    if (Number.isFinite(width) && differs(n.width, width)) patch.width = width;
    if (Number.isFinite(height) && differs(n.height, height)) patch.height = height;
  }
  if (Object.keys(patch).length > 0) scene.updateNode(n.id, patch);
}

function writeBack(scene: SceneGraph, built: Built[], parent: SceneNode): void {
  for (const b of built) {
    const n = b.node;
    if (!n.visible || n.layoutPositioning === "ABSOLUTE") continue;
    writeChild(scene, n, parent, b.yoga.getComputedLayout());
    // Instances read from `.fig` keep their own content as the file laid it out.
    if (n.type === "INSTANCE" && fromFig(n)) continue;
    if (b.separate || isGrid(n)) layoutNode(scene, n, false);
    else if (isFlex(n) && b.children.length > 0) writeBack(scene, b.children, n);
  }
}

/** The grid's items, placed and sized for a given outer width. */
function gridGeometry(scene: SceneGraph, node: SceneNode, width: number) {
  // A child that is also an ancestor (a broken scene's cycle) takes no cell.
  const ancestors = new Set<string>();
  for (let at: SceneNode | undefined = node; at && !ancestors.has(at.id); at = at.parentId ? scene.getNode(at.parentId) : undefined) ancestors.add(at.id);
  const children = scene.getChildren(node.id).filter((c) => !ancestors.has(c.id) && c.visible && c.layoutPositioning !== "ABSOLUTE");
  const items = children.map((c): GridItem => {
    const g = c.gridPosition;
    const grows = finite(c.layoutGrow) > 0;
    const stretch = c.layoutAlignSelf === "STRETCH" || (c.layoutAlignSelf === "AUTO" && node.counterAxisAlign === "STRETCH");
    const stretchWidth = grows || stretch || ((isFlex(c) || isGrid(c)) && c.layoutAlignSelf === "AUTO");
    const stretchHeight = grows || stretch;
    const w = Math.max(0, finite(c.width));
    const h = Math.max(0, finite(c.height));
    // A stretched side asks for what its content needs: text and hugging containers their size, others their minimum.
    const hugs = (side: "width" | "height") => {
      if (c.type === "TEXT") return true;
      if (isGrid(c)) return side === "width" || c.gridTemplateRows.length === 0;
      if (!isFlex(c)) return false;
      const horizontal = c.layoutMode === "HORIZONTAL";
      const sizing = (side === "width") === horizontal ? c.primaryAxisSizing : c.counterAxisSizing;
      return sizing !== "FILL";
    };
    const contentWidth = !stretchWidth || hugs("width") ? w : Math.max(0, finite(c.minWidth ?? 0));
    const contentHeight = !stretchHeight || hugs("height") ? h : Math.max(0, finite(c.minHeight ?? 0));
    const alignSelf = c.layoutAlignSelf === "CENTER" ? "center" : c.layoutAlignSelf === "MAX" ? "end" : "start";
    return {
      column: g ? g.column : 0, columnSpan: g ? g.columnSpan : 1, row: g ? g.row : 0, rowSpan: g ? g.rowSpan : 1,
      width: w, height: h, stretchWidth, stretchHeight, contentWidth, contentHeight, alignSelf,
      minWidth: c.minWidth, maxWidth: c.maxWidth, minHeight: c.minHeight, maxHeight: c.maxHeight,
    };
  });
  const definite = node.gridTemplateRows.length > 0 || finite(node.height) > 0;
  const result = layoutGrid({
    columns: node.gridTemplateColumns, rows: node.gridTemplateRows, columnGap: node.gridColumnGap, rowGap: node.gridRowGap,
    width, height: definite ? Math.max(0, finite(node.height)) : undefined,
    padding: { top: node.paddingTop, right: node.paddingRight, bottom: node.paddingBottom, left: node.paddingLeft },
    rtl: direction(scene, node) === Direction.RTL, items,
  });
  return { children, result };
}

const active = new Set<string>();

function layoutNode(scene: SceneGraph, node: SceneNode, pinned: boolean): void {
  if (active.has(node.id)) return;
  active.add(node.id);
  try {
    if (isGrid(node)) layoutGridNode(scene, node);
    else layoutFlexNode(scene, node, pinned);
  } finally {
    active.delete(node.id);
  }
}

function layoutGridNode(scene: SceneGraph, node: SceneNode): void {
  const { children, result } = gridGeometry(scene, node, Math.max(0, finite(node.width)));
  scene.withLayoutMutations(() => {
    if (node.gridTemplateRows.length === 0 && Number.isFinite(result.height) && differs(node.height, result.height)) scene.updateNode(node.id, { height: result.height });
    children.forEach((c, i) => {
      const b = result.boxes[i];
      writeChild(scene, c, node, { left: b.x, top: b.y, width: b.width, height: b.height });
    });
    for (const c of children) {
      if (c.type === "INSTANCE" && fromFig(c)) continue;
      if (isGrid(c)) layoutNode(scene, c, false);
      else if (isFlex(c)) layoutNode(scene, c, true);
    }
  });
}

function layoutFlexNode(scene: SceneGraph, node: SceneNode, pinned: boolean): void {
  const config = Yoga.Config.create();
  config.setPointScaleFactor(0);
  const tree = new Tree(scene, config);
  try {
    const root = tree.make();
    containerSettings(tree, root, node, true, pinned);
    const built = buildChildren(tree, root, node, new Set([node.id]));
    root.calculateLayout(undefined, undefined, direction(scene, node));
    const l = root.getComputedLayout();
    scene.withLayoutMutations(() => {
      const horizontal = node.layoutMode === "HORIZONTAL";
      const patch: Partial<SceneNode> = {};
      const derived = fromFig(node) ? node.derivedLayout : null;
      const hugW = !pinned && (horizontal ? node.primaryAxisSizing : node.counterAxisSizing) === "HUG";
      const hugH = !pinned && (horizontal ? node.counterAxisSizing : node.primaryAxisSizing) === "HUG";
      const w = derived ? derived.width : l.width;
      const h = derived ? derived.height : l.height;
      if (hugW && Number.isFinite(w) && differs(node.width, w)) patch.width = w;
      if (hugH && Number.isFinite(h) && differs(node.height, h)) patch.height = h;
      if (Object.keys(patch).length > 0) scene.updateNode(node.id, patch);
      writeBack(scene, built, node);
    });
  } finally {
    tree.free();
    config.free();
  }
}

/** Lays out one auto-layout node; nothing for a missing node or one without auto layout. */
export function computeLayout(scene: SceneGraph, id: string): void {
  const node = scene.getNode(id);
  if (!node || !(isFlex(node) || isGrid(node))) return;
  layoutNode(scene, node, false);
}

/** Lays out every auto-layout node of the subtree, children before their parents, then corrects copied text. */
export function computeAllLayouts(scene: SceneGraph, rootId: string = scene.rootId): void {
  const visitAll = () => {
    const order: string[] = [];
    const seen = new Set<string>();
    const visit = (id: string) => {
      if (seen.has(id)) return;
      seen.add(id);
      const node = scene.getNode(id);
      if (!node) return;
      for (const c of node.childIds) visit(c);
      if ((isFlex(node) || isGrid(node)) && !(node.type === "INSTANCE" && fromFig(node))) order.push(id);
    };
    visit(rootId);
    for (const id of order) computeLayout(scene, id);
  };
  visitAll();
  const measure = measurer;
  if (!measure) return;
  // Only the measurer itself: the estimate would be no reason to narrow a source tool's width.
  const changed = scene.withLayoutMutations(() => correctCopiedText(scene, rootId, (n) => measure(n)));
  if (changed) visitAll();
}

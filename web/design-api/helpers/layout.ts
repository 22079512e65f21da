// Layout problems read from measured boxes: layers past the bottom of a fixed-height screen (Lint),
// and the layout report that stands in for a screenshot whose render ran out of time.

import type { DesignDocument, Item, Node } from "../../document/model";
import { hasChildren } from "../../document/model";
import { subtreeNodes } from "../../document/walk";
import { describeNode, note, warn, type RunState } from "../execute/state";
import type { Box } from "../pictures/types";
import { measureLayers, type BoundsHost, type Measured } from "./bounds";

const SCROLLING = ["overflow-auto", "overflow-scroll", "overflow-y-auto", "overflow-y-scroll"];
const OUT_OF_FLOW = new Set(["absolute", "fixed", "sticky"]);
const HIDING = /^(overflow(-[xy])?-(hidden|clip)|truncate|line-clamp-\d+)$/;
/** How long the layout report may measure. */
export const REPORT_BOUNDS_MS = 15_000;
const MOST_PROBLEMS = 15;
const COMPARED_CHILDREN = 40;

export interface LayoutProblem {
  id: string;
  code: "layout/past-bottom" | "layout/overlap" | "layout/outside-parent";
  message: string;
}

const classesOf = (node: Node | undefined): string[] => (node?.kind === "element" ? node.className.classes : []);
const childrenOf = (doc: DesignDocument, node: Node): Node[] => (hasChildren(node) ? node.childIds.map((id) => doc.nodes.get(id)).filter((n): n is Node => n !== undefined) : []);

/** Screens with a fixed height whose component only they show and whose root does not scroll; `within` keeps those whose root is in it. */
export function fixedHeightScreens(doc: DesignDocument, within: ReadonlySet<string> | null): Item[] {
  const items = doc.pages.flatMap((p) => p.items);
  return items.filter((i) => {
    if (i.height === undefined) return false;
    if (items.filter((j) => j.component === i.component).length !== 1) return false;
    const root = doc.components.get(i.component)?.rootId;
    const node = root ? doc.nodes.get(root) : undefined;
    if (!node || (within && !within.has(node.id))) return false;
    return !classesOf(node).some((c) => SCROLLING.includes(c));
  });
}

/** The elements and instances under a layer, itself first: the layers that have boxes. */
export function boxedLayers(doc: DesignDocument, id: string): Node[] {
  return subtreeNodes(doc.nodes, id).filter((n) => n.kind === "element" || n.kind === "instance");
}

/** Layers under a fixed-height screen's root that reach more than 1 px below its bottom; their children are not looked at. */
export function pastBottom(doc: DesignDocument, screen: Item, boxes: ReadonlyMap<string, Measured>): LayoutProblem[] {
  const height = screen.height!;
  const root = doc.nodes.get(doc.components.get(screen.component)?.rootId ?? "");
  if (!root) return [];
  const out: LayoutProblem[] = [];
  const walk = (node: Node) => {
    for (const child of childrenOf(doc, node)) {
      const b = boxes.get(child.id)?.box;
      if (b) {
        const over = b.y + b.height - height;
        if (over > 1) {
          out.push({ id: child.id, code: "layout/past-bottom", message: `${describeNode(doc, child)} goes ${Math.round(over)} px past the bottom of screen ${screen.component}, which has a fixed height of ${height} px. Make the screen taller, shorten the content, or let a container scroll (overflow-y-auto).` });
          continue;
        }
      }
      walk(child);
    }
  };
  walk(root);
  return out;
}

const holdsText = (doc: DesignDocument, id: string) => subtreeNodes(doc.nodes, id).some((n) => (n.kind === "text" && n.value.trim() !== "") || n.kind === "ref");

function overlap(a: Box, b: Box): { w: number; h: number } {
  return { w: Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x), h: Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y) };
}

/** Overlapping children in the flow and children outside their parent, walking down from a layer through measured layers. */
export function flowProblems(doc: DesignDocument, start: Node, boxes: ReadonlyMap<string, Measured>, skip: ReadonlySet<string>): LayoutProblem[] {
  const out: LayoutProblem[] = [];
  const walk = (parent: Node) => {
    const parentBox = boxes.get(parent.id)?.box;
    const measured = childrenOf(doc, parent).filter((c) => boxes.has(c.id));
    const inFlow = measured.filter((c) => !classesOf(c).some((k) => OUT_OF_FLOW.has(k))).slice(0, COMPARED_CHILDREN);
    for (let i = 1; i < inFlow.length; i++) {
      for (let j = 0; j < i; j++) {
        const o = overlap(boxes.get(inFlow[i].id)!.box, boxes.get(inFlow[j].id)!.box);
        if (o.w > 1 && o.h > 1) out.push({ id: inFlow[i].id, code: "layout/overlap", message: `${describeNode(doc, inFlow[i])} overlaps ${describeNode(doc, inFlow[j])} by ${Math.round(o.w)} × ${Math.round(o.h)} px.` });
      }
    }
    for (const child of measured) {
      if (skip.has(child.id)) continue;
      const b = boxes.get(child.id)!.box;
      if (parentBox) {
        const reach = Math.max(parentBox.x - b.x, parentBox.y - b.y, b.x + b.width - (parentBox.x + parentBox.width), b.y + b.height - (parentBox.y + parentBox.height));
        if (reach > 1) {
          const p = describeNode(doc, parent);
          const cut = classesOf(parent).some((k) => HIDING.test(k)) ? ` ${holdsText(doc, child.id) ? "Its text is" : "It is"} cut, because ${p} hides its overflow.` : "";
          out.push({ id: child.id, code: "layout/outside-parent", message: `${describeNode(doc, child)} goes ${Math.round(reach)} px outside ${p}.${cut}` });
          continue;
        }
      }
      walk(child);
    }
  };
  walk(start);
  return out;
}

/** What a screenshot target stands for in the report: its layer, or its screen's root. */
export interface ReportTarget {
  item: Item;
  node: string | null;
}

/** Measures the targets and writes the layout report into the call's notes, in place of a picture that did not come back. */
export async function layoutReport(state: RunState, host: BoundsHost, helper: string, doc: DesignDocument, targets: readonly ReportTarget[], limitMs = REPORT_BOUNDS_MS): Promise<void> {
  const starts = targets.map((t) => ({ t, start: doc.nodes.get(t.node ?? doc.components.get(t.item.component)?.rootId ?? "") })).filter((s): s is { t: ReportTarget; start: Node } => s.start !== undefined);
  const layers = starts.flatMap(({ t, start }) => boxedLayers(doc, start.id).map((n) => ({ id: n.id, item: t.item })));
  let boxes: Map<string, Measured>;
  try {
    boxes = await measureLayers(state, host, doc, layers, limitMs, `the bounds for the layout report took more than ${Math.round(limitMs / 1000)} s`);
  } catch (error) {
    warn(state, `${helper}: no layout report either, because ${error instanceof Error ? error.message : String(error)}.`);
    return;
  }
  const problems: LayoutProblem[] = [];
  const fixed = fixedHeightScreens(doc, null).filter((i) => targets.some((t) => t.node === null && t.item.id === i.id));
  for (const screen of fixed) problems.push(...pastBottom(doc, screen, boxes));
  const past = new Set(problems.map((p) => p.id));
  for (const { start } of starts) problems.push(...flowProblems(doc, start, boxes, past));
  const shown = problems.slice(0, MOST_PROBLEMS);
  if (shown.length === 0) {
    note(state, `${helper}: no picture came back, but the bounds did: nothing goes past its screen or its parent, and no layers in the flow overlap.`);
    return;
  }
  note(state, `${helper}: no picture came back, so here is a layout report from the bounds (${shown.length} problem${shown.length === 1 ? "" : "s"}).`);
  for (const p of shown) note(state, `${helper} layout: ${p.message}`);
}

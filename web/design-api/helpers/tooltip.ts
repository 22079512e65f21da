// AddTooltip: a tooltip layer beside a layer. Where layers can be measured the tooltip goes into the
// screen's root, placed from the target's box; elsewhere it goes inside its target, placed by
// classes against it.

import type { ElementNode, Node, Operation, TextNode } from "../../document/model";
import type { Box } from "../pictures/types";
import { makeRef, type Ref } from "../execute/boundary";
import { HelperError } from "../execute/errors";
import { apply, describeNode, note, record, resolveLayer, type RunState } from "../execute/state";
import { VOID_TAGS } from "./make";
import { boundsUnavailable, budgetOf, CHECK_BOUNDS_MS, measureLayers, screenOfComponent, type BoundsHost } from "./bounds";
import { freshId, optionsOf } from "./shared";

const SIDES: Record<string, (gap: number) => string[]> = {
  top: (gap) => ["bottom-full", "left-1/2", "-translate-x-1/2", `mb-[${gap}px]`],
  bottom: (gap) => ["top-full", "left-1/2", "-translate-x-1/2", `mt-[${gap}px]`],
  left: (gap) => ["right-full", "top-1/2", "-translate-y-1/2", `mr-[${gap}px]`],
  right: (gap) => ["left-full", "top-1/2", "-translate-y-1/2", `ml-[${gap}px]`],
};
const LOOK = "z-10 w-max max-w-xs rounded-md bg-gray-900 px-2 py-1 text-xs text-white shadow-md";
const POSITIONED = new Set(["relative", "absolute", "fixed", "sticky"]);
const EXAMPLE = 'AddTooltip("Save", "Saves the draft", {side: "bottom"})';

export function addTooltip(state: RunState, host: BoundsHost, target: unknown, text: unknown, options: unknown = undefined): Promise<Ref> {
  try {
    const asked = read(state, target, text, options);
    if (boundsUnavailable(state, host) !== null) return Promise.resolve(inside(state, asked, budgetOf(state).stopped));
    return placed(state, host, asked);
  } catch (error) {
    return Promise.reject(error);
  }
}

interface Asked {
  node: Node;
  text: string;
  side: string;
  gap: number;
  name: string;
  look: string[];
}

function read(state: RunState, target: unknown, text: unknown, options: unknown): Asked {
  const opts = optionsOf("AddTooltip", options);
  const node = resolveLayer(state, "AddTooltip", target);
  if (typeof text !== "string" || !text.trim()) throw new HelperError(`AddTooltip: the text is the tooltip's words as a string, such as ${EXAMPLE}`);
  const side = opts.side ?? "top";
  if (typeof side !== "string" || !SIDES[side]) throw new HelperError(`AddTooltip: side is "top", "bottom", "left" or "right", such as ${EXAMPLE}`);
  const gap = opts.gap ?? 8;
  if (typeof gap !== "number" || !Number.isFinite(gap) || gap < 0 || gap > 400) throw new HelperError("AddTooltip: gap is a number of pixels from 0 to 400, such as {gap: 8}");
  if (opts.className !== undefined && (typeof opts.className !== "string" || /[`${}"'\\]/.test(opts.className))) throw new HelperError('AddTooltip: className is a string of classes, such as {className: "bg-ink text-paper"}');
  if (opts.name !== undefined && (typeof opts.name !== "string" || !opts.name.trim())) throw new HelperError('AddTooltip: name is the layer name, such as {name: "Save tip"}');
  const name = typeof opts.name === "string" ? opts.name : "Tooltip";
  const look = typeof opts.className === "string" ? opts.className.split(/\s+/).filter(Boolean) : LOOK.split(" ");
  return { node, text, side, gap: Math.round(gap), name, look };
}

/** The tooltip's layers under a parent, with the classes that place it. */
function tooltipNodes(state: RunState, asked: Asked, parent: Node, place: string[]): [ElementNode, TextNode] {
  const id = freshId(state.doc);
  const textId = freshId(state.doc, new Set([id]));
  const layer: ElementNode = {
    id, parentId: parent.id, component: parent.component, kind: "element", tag: "div",
    className: { classes: ["absolute", ...place, ...asked.look], parts: [] },
    attrs: [{ name: "role", value: { kind: "literal", value: "tooltip" } }, { name: "data-name", value: { kind: "literal", value: asked.name } }],
    childIds: [textId],
  };
  return [layer, { id: textId, parentId: id, component: parent.component, kind: "text", value: asked.text }];
}

/** Inserts the tooltip at the end of a parent (made `relative` when it is not positioned) and answers its Ref. */
function insertTooltip(state: RunState, asked: Asked, parent: ElementNode, place: string[]): Ref {
  const [layer, words] = tooltipNodes(state, asked, parent, place);
  const ops: Operation[] = [];
  if (!parent.className.classes.some((c) => POSITIONED.has(c))) ops.push({ op: "patch", id: parent.id, set: { className: { classes: [...parent.className.classes, "relative"], parts: parent.className.parts } } });
  ops.push({ op: "insert", component: parent.component, parentId: parent.id, index: parent.childIds.length, nodes: [layer, words] });
  apply(state, ops);
  state.touched.add(layer.id);
  state.created.push({ name: asked.name, id: layer.id });
  record(state, `Added the tooltip “${asked.text.length > 40 ? `${asked.text.slice(0, 39)}…` : asked.text}” to ${describeNode(state.doc, asked.node)}`, parent.component);
  return makeRef({ id: layer.id, kind: "element", name: describeNode(state.doc, state.doc.nodes.get(layer.id)!), parent: parent.id });
}

/** Where the tooltip's anchor goes for a side, from the target's box within the root's. */
function placeFrom(box: Box, side: string, gap: number): string[] {
  const px = (n: number) => `${Math.round(n)}px`;
  const cx = box.x + box.width / 2;
  const cy = box.y + box.height / 2;
  switch (side) {
    case "bottom": return [`left-[${px(cx)}]`, `top-[${px(box.y + box.height + gap)}]`, "-translate-x-1/2"];
    case "left": return [`left-[${px(box.x - gap)}]`, `top-[${px(cy)}]`, "-translate-x-full", "-translate-y-1/2"];
    case "right": return [`left-[${px(box.x + box.width + gap)}]`, `top-[${px(cy)}]`, "-translate-y-1/2"];
    default: return [`left-[${px(cx)}]`, `top-[${px(box.y - gap)}]`, "-translate-x-1/2", "-translate-y-full"];
  }
}

/** Places the tooltip in its screen's root from the target's measured box; falls back to inside the target when it cannot be measured. */
async function placed(state: RunState, host: BoundsHost, asked: Asked): Promise<Ref> {
  const doc = state.doc;
  const item = screenOfComponent(doc, asked.node.component);
  const root = item ? doc.nodes.get(doc.components.get(item.component)?.rootId ?? "") : undefined;
  if (!item || !root || root.kind !== "element" || root.id === asked.node.id) return inside(state, asked, asked.node.id === root?.id ? "it is its screen's root" : "it is on no screen");
  let boxes;
  try {
    boxes = await measureLayers(state, host, doc, [{ id: asked.node.id, item }, { id: root.id, item }], CHECK_BOUNDS_MS, `the bounds for AddTooltip took more than ${CHECK_BOUNDS_MS / 1000} s`);
  } catch (error) {
    return inside(state, asked, `measuring it failed: ${error instanceof Error ? error.message : String(error)}`);
  }
  const t = boxes.get(asked.node.id)?.box;
  const r = boxes.get(root.id)?.box;
  const now = state.doc.nodes.get(root.id);
  if (!t || !r || !now || now.kind !== "element" || !state.doc.nodes.has(asked.node.id)) return inside(state, asked, "it is not drawn");
  const box = { x: t.x - r.x, y: t.y - r.y, width: t.width, height: t.height };
  const ref = insertTooltip(state, asked, now, placeFrom(box, asked.side, asked.gap));
  note(state, `AddTooltip: the tooltip sits in screen ${item.component}, placed from the measured box of ${describeNode(state.doc, asked.node)} (${Math.round(box.width)}×${Math.round(box.height)} px at ${Math.round(box.x)}, ${Math.round(box.y)}) on its ${asked.side} side.`);
  return ref;
}

/** The tooltip inside its target, placed by classes on a side of it; `why` says why it was not placed from a box (null: this host measures nothing). */
function inside(state: RunState, asked: Asked, why: string | null): Ref {
  const node = state.doc.nodes.get(asked.node.id) ?? asked.node;
  const label = describeNode(state.doc, node);
  if (node.kind !== "element") {
    throw new HelperError(node.kind === "instance"
      ? `AddTooltip: ${label} is an instance, and without a renderer to measure it the tooltip goes inside its target. Add it to a layer around the instance, or to a layer of ${node.of} itself.`
      : `AddTooltip: ${label} is text; add the tooltip to the layer that holds it.`);
  }
  if (VOID_TAGS.has(node.tag)) throw new HelperError(`AddTooltip: <${node.tag}> cannot have children, and without a renderer to measure it the tooltip goes inside its target. Wrap it in a <span className="relative inline-flex"> and add the tooltip to the wrapper.`);
  const ref = insertTooltip(state, { ...asked, node }, node, SIDES[asked.side](asked.gap));
  note(state, why === null
    ? `AddTooltip: this host measures no layers, so the tooltip sits inside ${label}, placed by classes on its ${asked.side} side.`
    : `AddTooltip: the tooltip sits inside ${label}, placed by classes on its ${asked.side} side, because ${why}.`);
  return ref;
}

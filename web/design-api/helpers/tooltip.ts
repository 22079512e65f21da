// AddTooltip: a tooltip layer beside a layer. This host measures no layers, so the tooltip goes
// inside its target, placed by classes against it.

import type { ElementNode, Operation, TextNode } from "../../document/model";
import { makeRef, type Ref } from "../execute/boundary";
import { HelperError } from "../execute/errors";
import { apply, describeNode, note, record, resolveLayer, type RunState } from "../execute/state";
import { VOID_TAGS } from "./make";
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

export function addTooltip(state: RunState, target: unknown, text: unknown, options: unknown = undefined): Promise<Ref> {
  try {
    return Promise.resolve(tooltip(state, target, text, options));
  } catch (error) {
    return Promise.reject(error);
  }
}

function tooltip(state: RunState, target: unknown, text: unknown, options: unknown): Ref {
  const opts = optionsOf("AddTooltip", options);
  const node = resolveLayer(state, "AddTooltip", target);
  if (typeof text !== "string" || !text.trim()) throw new HelperError(`AddTooltip: the text is the tooltip's words as a string, such as ${EXAMPLE}`);
  const side = opts.side ?? "top";
  if (typeof side !== "string" || !SIDES[side]) throw new HelperError(`AddTooltip: side is "top", "bottom", "left" or "right", such as ${EXAMPLE}`);
  const gap = opts.gap ?? 8;
  if (typeof gap !== "number" || !Number.isFinite(gap) || gap < 0 || gap > 400) throw new HelperError("AddTooltip: gap is a number of pixels from 0 to 400, such as {gap: 8}");
  if (opts.className !== undefined && (typeof opts.className !== "string" || /[`${}"'\\]/.test(opts.className))) throw new HelperError('AddTooltip: className is a string of classes, such as {className: "bg-ink text-paper"}');
  if (opts.name !== undefined && (typeof opts.name !== "string" || !opts.name.trim())) throw new HelperError('AddTooltip: name is the layer name, such as {name: "Save tip"}');
  const label = describeNode(state.doc, node);
  if (node.kind !== "element") {
    throw new HelperError(node.kind === "instance"
      ? `AddTooltip: ${label} is an instance, and without a renderer to measure it the tooltip goes inside its target. Add it to a layer around the instance, or to a layer of ${node.of} itself.`
      : `AddTooltip: ${label} is text; add the tooltip to the layer that holds it.`);
  }
  if (VOID_TAGS.has(node.tag)) throw new HelperError(`AddTooltip: <${node.tag}> cannot have children, and without a renderer to measure it the tooltip goes inside its target. Wrap it in a <span className="relative inline-flex"> and add the tooltip to the wrapper.`);
  const name = typeof opts.name === "string" ? opts.name : "Tooltip";
  const look = typeof opts.className === "string" ? opts.className.split(/\s+/).filter(Boolean) : LOOK.split(" ");
  const id = freshId(state.doc);
  const textId = freshId(state.doc, new Set([id]));
  const layer: ElementNode = {
    id, parentId: node.id, component: node.component, kind: "element", tag: "div",
    className: { classes: ["absolute", ...SIDES[side](Math.round(gap)), ...look], parts: [] },
    attrs: [{ name: "role", value: { kind: "literal", value: "tooltip" } }, { name: "data-name", value: { kind: "literal", value: name } }],
    childIds: [textId],
  };
  const words: TextNode = { id: textId, parentId: id, component: node.component, kind: "text", value: text };
  const ops: Operation[] = [];
  if (!node.className.classes.some((c) => POSITIONED.has(c))) ops.push({ op: "patch", id: node.id, set: { className: { classes: [...node.className.classes, "relative"], parts: node.className.parts } } });
  ops.push({ op: "insert", component: node.component, parentId: node.id, index: node.childIds.length, nodes: [layer, words] });
  apply(state, ops);
  state.touched.add(id);
  state.created.push({ name, id });
  note(state, `AddTooltip: this host measures no layers, so the tooltip sits inside ${label}, placed by classes on its ${side} side.`);
  record(state, `Added the tooltip “${text.length > 40 ? `${text.slice(0, 39)}…` : text}” to ${label}`, node.component);
  return makeRef({ id, kind: "element", name: describeNode(state.doc, state.doc.nodes.get(id)!), parent: node.id });
}

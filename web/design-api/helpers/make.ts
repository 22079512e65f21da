// AddScreen and Insert: the helpers that add layers.

import type { Component, Item, Node, Operation } from "../../document/model";
import { newId } from "../../document/ids";
import { PAPER_SIZES } from "../../document/paper";
import { makeRef, type Ref } from "../execute/boundary";
import { HelperError } from "../execute/errors";
import { apply, contentsOf, describeNode, note, record, resolveLayer, warn, type RunState } from "../execute/state";
import { assumedHeight, componentName, findEmptySpace, optionsOf, readTsx, screenPage } from "./shared";

export const VOID_TAGS = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"]);
const PAPER: Record<string, { width: number; height: number }> = Object.fromEntries(PAPER_SIZES.map((p) => [p.name, p]));
const PAPER_PADDING = "p-[76px]";

/** A new id that no node, page or canvas item of the call's document uses. */
function freshId(state: RunState): string {
  const doc = state.doc;
  return newId((id) => doc.nodes.has(id) || doc.pages.some((p) => p.id === id || p.items.some((i) => i.id === id)));
}

function rendersChildren(state: RunState, component: string): boolean {
  const c = state.doc.components.get(component);
  return !!c && [...state.doc.nodes.values()].some((n) => n.component === component && n.kind === "ref" && n.prop === "children");
}

function withContents(state: RunState, rootId: string): string {
  const node = state.doc.nodes.get(rootId)!;
  const contents = contentsOf(state.doc, node);
  return `${describeNode(state.doc, node)}${contents ? ` (${contents})` : ""}`;
}

export function insert(state: RunState, parent: unknown, tsx: unknown, options: unknown = undefined): Ref {
  const opts = optionsOf("Insert", options);
  const target = resolveLayer(state, "Insert", parent);
  if (target.kind === "text" || target.kind === "ref" || target.kind === "comment") {
    const up = target.parentId ? state.doc.nodes.get(target.parentId) : undefined;
    throw new HelperError(`Insert: ${describeNode(state.doc, target)} is text and cannot hold layers.${up ? ` Use its parent, ${describeNode(state.doc, up)} ("${up.id}").` : ""}`);
  }
  if (target.kind === "element" && VOID_TAGS.has(target.tag)) throw new HelperError(`Insert: <${target.tag}> cannot have children. Wrap it, or insert beside it.`);
  if (target.kind === "instance" && !rendersChildren(state, target.of)) {
    warn(state, `Insert: ${target.of} does not render {children}, so layers inside this instance do not show. Add {children} to ${target.of}, or insert into a layer of ${target.of} itself.`);
  }
  const read = readTsx(state, "Insert", tsx, target.component, target.id, opts.autofix);
  const count = "childIds" in target ? target.childIds.length : 0;
  let index = count;
  if (opts.index !== undefined) {
    if (typeof opts.index !== "number" || !Number.isInteger(opts.index)) throw new HelperError("Insert: index is a whole number, the position among the parent's children");
    index = Math.max(0, Math.min(count, opts.index));
  }
  const ops: Operation[] = [];
  addVariantMaps(state, target.component, read.maps, ops);
  ops.push({ op: "insert", component: target.component, parentId: target.id, index, nodes: read.nodes });
  apply(state, ops);
  rememberNamed(state, read.nodes);
  const description = withContents(state, read.rootId);
  record(state, `Added ${description} to ${describeNode(state.doc, target)}`, target.component);
  return makeRef({ id: read.rootId, kind: state.doc.nodes.get(read.rootId)!.kind, name: describeNode(state.doc, state.doc.nodes.get(read.rootId)!), parent: target.id });
}

function addVariantMaps(state: RunState, component: string, maps: Component["variantMaps"], ops: Operation[]): void {
  const c = state.doc.components.get(component);
  if (!c || maps.length === 0) return;
  const missing = maps.filter((m) => !c.variantMaps.some((v) => v.name === m.name));
  if (missing.length) ops.push({ op: "component", name: component, set: { ...c, variantMaps: [...c.variantMaps, ...missing] } });
}

function rememberNamed(state: RunState, nodes: Node[]): void {
  for (const n of nodes) {
    if (n.kind !== "element") continue;
    const name = n.attrs.find((a) => a.name === "data-name" && a.value.kind === "literal");
    if (name && name.value.kind === "literal") state.created.push({ name: String(name.value.value), id: n.id });
  }
}

export function addScreen(state: RunState, name: unknown, tsx: unknown, options: unknown = undefined): Ref {
  const opts = optionsOf("AddScreen", options);
  const component = componentName("AddScreen", name);
  if (state.doc.components.has(component)) {
    throw new HelperError(`AddScreen: the design already has a component ${component}. Change it with Replace("${component}", tsx), or pick another name.`);
  }
  const page = screenPage(state, "AddScreen", opts.page);
  const number = (key: string) => {
    const v = opts[key];
    if (v === undefined) return undefined;
    if (typeof v !== "number" || !Number.isFinite(v) || ((key === "width" || key === "height") && v <= 0)) throw new HelperError(`AddScreen: ${key} is a number${key === "width" || key === "height" ? " above 0" : ""}, such as {${key}: ${key === "height" ? 900 : 1440}}`);
    return v;
  };
  let width = number("width") ?? 1440;
  let height = number("height");
  const paper = opts.paper;
  if (paper !== undefined) {
    if (typeof paper !== "string" || !PAPER[paper]) throw new HelperError('AddScreen: paper is "A4", "A5" or "Letter"');
    width = number("width") ?? PAPER[paper].width;
    height = number("height") ?? PAPER[paper].height;
  }
  const record0: Component = { name: component, props: [{ name: "className", type: { kind: "string" }, optional: true }], variantMaps: [], rootId: null };
  const scratch = { ...state.doc, components: new Map(state.doc.components).set(component, record0) };
  const read = readTsx(state, "AddScreen", tsx, component, null, opts.autofix, scratch);
  const nodes = read.nodes.map((n, i) => {
    if (i !== 0 || n.kind !== "element") return n;
    const classes = paper !== undefined && !n.className.classes.some((c) => /^p[xytrbl]?-/.test(c)) ? [...n.className.classes, PAPER_PADDING] : n.className.classes;
    return { ...n, className: { classes, parts: [...n.className.parts, { kind: "prop" as const, prop: "className" }] } };
  });
  const spot = findEmptySpace(page, { width, height: height ?? assumedHeight(width) }, { x: number("x"), y: number("y") });
  const item: Item = { id: freshId(state), component, props: {}, x: spot.x, y: spot.y, width };
  if (height !== undefined) item.height = height;
  if (opts.modes !== undefined) {
    if (!opts.modes || typeof opts.modes !== "object") throw new HelperError('AddScreen: modes is an object of mode names and values, such as {theme: "dark"}');
    item.modes = Object.fromEntries(Object.entries(opts.modes as Record<string, unknown>).map(([k, v]) => [k, String(v)]));
  }
  apply(state, [
    { op: "component", name: component, set: { ...record0, variantMaps: read.maps } },
    { op: "insert", component, parentId: null, index: 0, nodes },
    { op: "item", pageId: page.id, index: page.items.length, set: item },
  ]);
  rememberNamed(state, nodes);
  state.created.push({ name: component, id: item.id });
  const contents = contentsOf(state.doc, state.doc.nodes.get(read.rootId)!);
  const size = height !== undefined ? `${width}×${height}` : `${width} wide`;
  record(state, `Made screen ${component} (${contents ? `${contents}, ` : ""}${size}) on “${page.name}”`, component);
  const fields: { id: string; kind: string; name: string; [k: string]: unknown } = { id: item.id, kind: "screen", name: component, component, item: item.id, root: read.rootId, page: page.id };
  if (name !== component) {
    const text = `The screen "${String(name)}" is the component ${component}: use ${component} in Replace, Place, Get and tsx blocks.`;
    note(state, text);
    fields.note = text;
  }
  return makeRef(fields);
}

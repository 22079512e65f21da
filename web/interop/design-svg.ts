// SVG straight from a design: when the chosen layers lie inside one `svg` element of the design,
// their own markup is rebuilt from the design's nodes (instances expanded, referenced definitions
// copied in, an import prefix taken off ids), instead of drawing a picture of them.

import type { AttrValue, DesignDocument, Literal, Node, NodeId } from "../document/model";
import { frameRoutes } from "../render/share";
import { optimiseSvg } from "./svg-optimise";
import { attributeNameOf, printSvg, type SvgElement, type SvgNode } from "./svg-tree";

export interface DesignSvgOptions {
  optimise?: boolean;
}

const MAX_INSTANCE_STEPS = 20;
const MAX_DEPTH = 200;
const DROPPED = new Set(["className", "key", "data-name", "data-locked", "data-hidden-effects", "data-layout-grid"]);
const IMPORT_PREFIX = /^p[A-Za-z0-9]+-/;

const kebab = (name: string) => name.replace(/^(Webkit|Moz|O)(?=[A-Z])/, (v) => `-${v.toLowerCase()}`).replace(/^ms(?=[A-Z])/, "-ms").replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`);

/** The node a layer id stands for: an item's component root, an instance's component root, up to 20 steps. */
function resolveId(doc: DesignDocument, id: string): Node | null {
  const item = doc.pages.flatMap((p) => p.items).find((i) => i.id === id);
  let nodeId: NodeId | null = item ? (doc.components.get(item.component)?.rootId ?? null) : id;
  for (let step = 0; nodeId !== null; step++) {
    const node = doc.nodes.get(nodeId);
    if (!node) return null;
    if (node.kind !== "instance") return node;
    if (step >= MAX_INSTANCE_STEPS) return null;
    nodeId = doc.components.get(node.of)?.rootId ?? null;
  }
  return null;
}

/** The `svg` element the node is or lies in, within its component. */
function svgOf(doc: DesignDocument, node: Node): Node | null {
  for (let at: Node | undefined = node, guard = 0; at && guard < 10_000; at = at.parentId ? doc.nodes.get(at.parentId) : undefined, guard++) {
    if (at.kind === "element" && at.tag === "svg") return at;
  }
  return null;
}

type PropValues = Map<string, { literal: Literal } | { nodes: readonly NodeId[] }>;

interface Build {
  doc: DesignDocument;
  /** Ids on the way to the chosen nodes; null once inside a chosen node (everything is kept). */
  path: ReadonlySet<NodeId> | null;
  chosen: ReadonlySet<NodeId>;
}

function literalText(value: Literal): string {
  return typeof value === "number" && !Number.isFinite(value) ? "0" : String(value);
}

function attrValue(value: AttrValue, props: PropValues): string | null {
  if (value.kind === "literal") return literalText(value.value);
  if (value.kind === "style") return value.entries.map(([k, v]) => `${kebab(k)}: ${literalText(v)}`).join("; ");
  const given = props.get(value.prop);
  return given && "literal" in given ? literalText(given.literal) : null;
}

/** The props an instance passes, over its component's defaults. */
function instanceProps(doc: DesignDocument, node: Extract<Node, { kind: "instance" }>, outer: PropValues): PropValues {
  const values: PropValues = new Map();
  for (const prop of doc.components.get(node.of)?.props ?? []) {
    if (prop.default === undefined) continue;
    values.set(prop.name, typeof prop.default === "object" ? { nodes: [prop.default.instance] } : { literal: prop.default });
  }
  for (const p of node.props) {
    if (p.value.kind === "literal") values.set(p.name, { literal: p.value.value });
    else if (p.value.kind === "node") values.set(p.name, { nodes: [p.value.id] });
    else {
      const passed = outer.get(p.value.prop);
      if (passed) values.set(p.name, passed);
    }
  }
  if (node.childIds.length > 0) values.set("children", { nodes: node.childIds });
  return values;
}

function buildChildren(b: Build, ids: readonly NodeId[], props: PropValues, depth: number, outerProps: PropValues): SvgNode[] {
  return ids.flatMap((id) => buildNode(b, id, props, depth, outerProps));
}

function buildNode(b: Build, id: NodeId, props: PropValues, depth: number, outerProps: PropValues): SvgNode[] {
  if (depth > MAX_DEPTH) return [];
  const node = b.doc.nodes.get(id);
  if (!node) return [];
  const within = b.path === null || b.chosen.has(id);
  if (!within && !b.path!.has(id)) return [];
  const inner: Build = within ? { ...b, path: null } : b;
  switch (node.kind) {
    case "text":
      return node.value === "" ? [] : [node.value];
    case "comment":
      return [];
    case "fragment":
    case "if":
      return buildChildren(inner, node.childIds, props, depth + 1, outerProps);
    case "ref": {
      const given = props.get(node.prop);
      if (!given) return [];
      if ("literal" in given) return [literalText(given.literal)];
      return buildChildren({ ...inner, path: null }, given.nodes, outerProps, depth + 1, outerProps);
    }
    case "instance": {
      const root = b.doc.components.get(node.of)?.rootId;
      if (!root) return [];
      return buildNode({ ...inner, path: null }, root, instanceProps(b.doc, node, props), depth + 1, props);
    }
    case "element": {
      const attrs: [string, string][] = [];
      for (const attr of node.attrs) {
        if (DROPPED.has(attr.name) || attr.name.startsWith("data-pv")) continue;
        const value = attrValue(attr.value, props);
        if (value !== null) attrs.push([attributeNameOf(attr.name), value]);
      }
      return [{ tag: node.tag, attrs, children: buildChildren(inner, node.childIds, props, depth + 1, outerProps) }];
    }
  }
}

const URL_REF = /url\(\s*['"]?#([^'")\s]+)['"]?\s*\)/g;

/** The ids an element tree refers to (inside `url()` or by a "#" link) and the ids it defines. */
function idsOf(root: SvgElement): { defined: Set<string>; referenced: Set<string> } {
  const defined = new Set<string>();
  const referenced = new Set<string>();
  const visit = (e: SvgElement) => {
    for (const [name, value] of e.attrs) {
      if (name === "id") defined.add(value);
      for (const m of value.matchAll(URL_REF)) referenced.add(m[1]);
      if ((name === "href" || name === "xlink:href") && value.startsWith("#")) referenced.add(value.slice(1));
    }
    for (const c of e.children) if (typeof c !== "string") visit(c);
  };
  visit(root);
  return { defined, referenced };
}

/** The design's elements by their literal id, first one wins. */
function elementsById(doc: DesignDocument): Map<string, NodeId> {
  const found = new Map<string, NodeId>();
  for (const node of doc.nodes.values()) {
    if (node.kind !== "element") continue;
    const id = node.attrs.find((a) => a.name === "id");
    if (id && id.value.kind === "literal" && !found.has(String(id.value.value))) found.set(String(id.value.value), node.id);
  }
  return found;
}

/** Copies the definitions the tree refers to but does not hold into a first `defs`, until nothing new is referred to. */
function addMissingDefinitions(doc: DesignDocument, root: SvgElement): void {
  const byId = elementsById(doc);
  const copied: SvgNode[] = [];
  const tried = new Set<string>();
  for (;;) {
    const { defined, referenced } = idsOf({ ...root, children: [...root.children, { tag: "defs", attrs: [], children: copied }] });
    const missing = [...referenced].filter((id) => !defined.has(id) && !tried.has(id) && byId.has(id));
    if (missing.length === 0) break;
    for (const id of missing) {
      tried.add(id);
      copied.push(...buildNode({ doc, path: null, chosen: new Set() }, byId.get(id)!, new Map(), 0, new Map()));
    }
  }
  if (copied.length > 0) root.children.unshift({ tag: "defs", attrs: [], children: copied });
}

/** Takes a shared import prefix off every id and reference when all ids carry the same one. */
function removeImportPrefix(root: SvgElement): void {
  const { defined } = idsOf(root);
  if (defined.size === 0) return;
  const prefixes = new Set([...defined].map((id) => IMPORT_PREFIX.exec(id)?.[0] ?? ""));
  const [prefix] = prefixes;
  if (prefixes.size !== 1 || !prefix) return;
  const strip = (value: string) => value.replace(URL_REF, (whole, id: string) => (id.startsWith(prefix) ? whole.replace(`#${id}`, `#${id.slice(prefix.length)}`) : whole));
  const visit = (e: SvgElement) => {
    e.attrs = e.attrs.map(([name, value]) => {
      if (name === "id" && value.startsWith(prefix)) return [name, value.slice(prefix.length)];
      if ((name === "href" || name === "xlink:href") && value.startsWith(`#${prefix}`)) return [name, `#${value.slice(1 + prefix.length)}`];
      return [name, strip(value)];
    });
    for (const c of e.children) if (typeof c !== "string") visit(c);
  };
  visit(root);
}

function usesXlink(e: SvgElement): boolean {
  return e.attrs.some(([name]) => name.startsWith("xlink:")) || e.children.some((c) => typeof c !== "string" && usesXlink(c));
}

/** The root's namespaces first, and its size from its view box when it has none. */
function finishRoot(root: SvgElement): void {
  const rest = root.attrs.filter(([name]) => name !== "xmlns" && name !== "xmlns:xlink");
  const first: [string, string][] = [["xmlns", "http://www.w3.org/2000/svg"]];
  if (usesXlink(root)) first.push(["xmlns:xlink", "http://www.w3.org/1999/xlink"]);
  const has = (name: string) => rest.some(([n]) => n === name);
  const box = rest.find(([n]) => n === "viewBox")?.[1].trim().split(/[\s,]+/).map(Number);
  if (!has("width") && !has("height") && box && box.length === 4 && box.every(Number.isFinite)) rest.push(["width", String(box[2])], ["height", String(box[3])]);
  root.attrs = [...first, ...rest];
}

/** The chosen layers as SVG text when they all lie in one `svg` element of the design; else null. */
export function designSVG(doc: DesignDocument, ids: readonly string[], options: DesignSvgOptions = {}): string | null {
  if (ids.length === 0) return null;
  const resolved: Node[] = [];
  let svg: Node | null = null;
  for (const id of ids) {
    const node = resolveId(doc, id);
    const holder = node ? svgOf(doc, node) : null;
    if (!node || !holder || (svg && holder.id !== svg.id)) return null;
    svg = holder;
    resolved.push(node);
  }
  const whole = resolved.some((n) => n.id === svg!.id);
  const path = new Set<NodeId>();
  for (const n of resolved) for (let at: Node | undefined = n; at; at = at.parentId ? doc.nodes.get(at.parentId) : undefined) path.add(at.id);
  const built = buildNode({ doc, path: whole ? null : path, chosen: new Set(resolved.map((n) => n.id)) }, svg!.id, new Map(), 0, new Map());
  const root = built[0];
  if (!root || typeof root === "string") return null;
  addMissingDefinitions(doc, root);
  removeImportPrefix(root);
  finishRoot(root);
  return printSvg(options.optimise ? optimiseSvg(root) : root);
}

/** The SVG of the frame at this route when the frame is an SVG graphic of the design; else null. */
export function frameSVG(doc: DesignDocument, route: string, options: DesignSvgOptions = {}): string | null {
  const routes = frameRoutes(doc);
  const item = doc.pages.flatMap((p) => p.items).find((i) => routes.get(i.id) === route);
  return item ? designSVG(doc, [item.id], options) : null;
}

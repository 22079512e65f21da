// Tree and Get: what an agent reads of the design.

import type { Component, DesignDocument, Item, Node, Page } from "../../document/model";
import { hasChildren } from "../../document/model";
import { isArchivePage, isComponentsPage } from "../../document/pages";
import { printComponent, printNode } from "../../document/print";
import { subtreeNodes } from "../../document/walk";
import { HelperError } from "../execute/errors";
import { describeNode, look, resolveTarget, warn, type RunState } from "../execute/state";
import { boundsUnavailable, CHECK_BOUNDS_MS, measureLayers, screenOfComponent, shownBox, type BoundsHost, type Measured } from "./bounds";
import { boxedLayers } from "./layout";
import { optionsOf } from "./shared";

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? "" : "s"}`;

function depthOption(helper: string, options: Record<string, unknown>): number | undefined {
  const depth = options.depth;
  if (depth === undefined) return undefined;
  if (typeof depth !== "number" || !Number.isInteger(depth) || depth < 0) throw new HelperError(`${helper}: depth is a whole number of levels, such as {depth: 2}`);
  return depth;
}

function pageLine(page: Page): string {
  const kind = isComponentsPage(page) ? " (components page)" : isArchivePage(page) ? " (the Archive page: old ideas)" : "";
  return `page "${page.name}" [${page.id}]${kind}, ${plural(page.items.length, "screen")}`;
}

function screenLine(item: Item): string {
  let line = `screen ${item.component} [${item.id}]`;
  if (item.width !== undefined) line += item.height !== undefined ? ` ${item.width}×${item.height}` : ` ${item.width} wide`;
  line += ` at (${item.x}, ${item.y})`;
  if (Object.keys(item.props).length > 0) line += ` props ${JSON.stringify(item.props)}`;
  for (const [mode, value] of Object.entries(item.modes ?? {})) line += ` ${mode}=${value}`;
  return line;
}

function componentLine(c: Component): string {
  const props = c.props.map((p) => (p.type.kind === "variant" ? `${p.name}: ${p.type.options.join("|")}` : p.name)).join("; ");
  return `component ${c.name}(${props})${c.rootId ? ` root [${c.rootId}]` : ""}${c.locked ? " (locked: code outside the TSX subset)" : ""}`;
}

const onlyText = (doc: DesignDocument, node: Node) =>
  hasChildren(node) && node.childIds.length > 0 && node.childIds.every((id) => doc.nodes.get(id)?.kind === "text");

function nodeLine(doc: DesignDocument, node: Node): string {
  switch (node.kind) {
    case "element": {
      const name = node.attrs.find((a) => a.name === "data-name" && a.value.kind === "literal");
      let line = node.tag + (name && name.value.kind === "literal" ? ` "${name.value.value}"` : "") + ` [${node.id}]`;
      const classes = node.className.classes;
      if (classes.length) line += ` ${classes.slice(0, 5).join(" ")}${classes.length > 5 ? " …" : ""}`;
      if (onlyText(doc, node)) {
        const text = node.childIds.map((id) => (doc.nodes.get(id) as { value: string }).value).join("").trim();
        line += `: "${text.length > 60 ? `${text.slice(0, 59)}…` : text}"`;
      }
      return line;
    }
    case "text":
      return `"${node.value.length > 60 ? `${node.value.slice(0, 59)}…` : node.value}"`;
    case "instance":
      return `${node.of} [${node.id}]`;
    case "ref":
      return `{${node.prop}} [${node.id}]`;
    default:
      return `${node.kind} [${node.id}]`;
  }
}

function layerLines(doc: DesignDocument, node: Node, level: number, limit: number, out: string[]): void {
  const indent = "  ".repeat(level);
  let line = nodeLine(doc, node);
  const children = hasChildren(node) && !onlyText(doc, node) ? node.childIds : [];
  if (children.length > 0 && level >= limit) {
    const inside = subtreeNodes(doc.nodes, node.id).length - 1;
    out.push(`${indent}${line} (+${inside} inside; Tree("${node.id}") shows them)`);
    return;
  }
  out.push(indent + line);
  for (const id of children) {
    const child = doc.nodes.get(id);
    if (child) layerLines(doc, child, level + 1, limit, out);
  }
}

export function treeText(state: RunState, target?: unknown, options: unknown = undefined): string {
  const opts = optionsOf("Tree", options);
  const depth = depthOption("Tree", opts);
  const doc = state.doc;
  const out: string[] = [];
  const screenWithRoot = (item: Item, level: number, limit: number) => {
    out.push("  ".repeat(level) + screenLine(item));
    const root = doc.components.get(item.component)?.rootId;
    const node = root ? doc.nodes.get(root) : undefined;
    if (node && limit > level) layerLines(doc, node, level + 1, limit, out);
  };
  if (target === undefined) {
    look(state, "the design");
    for (const page of doc.pages) {
      out.push(pageLine(page));
      for (const item of page.items) {
        if ((depth ?? 0) === 0) out.push(`  ${screenLine(item)}`);
        else screenWithRoot(item, 1, depth ?? 0);
      }
    }
    for (const c of doc.components.values()) out.push(componentLine(c));
    return out.join("\n");
  }
  const r = resolveTarget(state, "Tree", target);
  if (r.kind === "page") {
    look(state, `page "${r.page.name}"`);
    out.push(pageLine(r.page));
    const limit = depth ?? 1;
    for (const item of r.page.items) screenWithRoot(item, 1, limit + 1);
  } else if (r.kind === "screen") {
    look(state, `screen ${r.item.component}`);
    screenWithRoot(r.item, 0, depth ?? 4);
  } else if (r.kind === "component") {
    look(state, `component ${r.component.name}`);
    out.push(componentLine(r.component));
    const root = r.component.rootId ? doc.nodes.get(r.component.rootId) : undefined;
    if (root) layerLines(doc, root, 1, depth ?? 4, out);
  } else {
    look(state, describeNode(doc, r.node));
    layerLines(doc, r.node, 0, depth ?? 4, out);
  }
  return out.join("\n");
}

function layerPath(doc: DesignDocument, node: Node): string {
  const parts: string[] = [];
  let at: Node | undefined = node;
  for (let i = 0; at && i < 500; i++) {
    parts.unshift(describeNode(doc, at));
    at = at.parentId ? doc.nodes.get(at.parentId) : undefined;
  }
  return [node.component, ...parts].join(" > ");
}

export function getThing(state: RunState, host: BoundsHost, target: unknown, options: unknown = undefined): Record<string, unknown> | Promise<Record<string, unknown>> {
  const opts = optionsOf("Get", options);
  const bounds = opts.bounds;
  if (bounds !== undefined && bounds !== true && bounds !== false && bounds !== "all") throw new HelperError('Get: bounds is true or "all", such as Get("Home", {bounds: true})');
  const out = thing(state, target, opts);
  if (bounds === undefined || bounds === false) return out;
  const reason = boundsUnavailable(state, host);
  if (reason !== null) {
    warn(state, `Get: bounds need a renderer, and ${reason}, so they are left out.`);
    return out;
  }
  return withBounds(state, host, out, bounds === "all");
}

/** The answer with the measured box of what it stands for, and with `all` the boxes of every layer under it. */
async function withBounds(state: RunState, host: BoundsHost, out: Record<string, unknown>, all: boolean): Promise<Record<string, unknown>> {
  const doc = state.doc;
  const items = new Map(doc.pages.flatMap((p) => p.items).map((i) => [i.id, i]));
  const wanted: Array<{ id: string; item?: Item | null }> = [];
  const under = (root: string, item: Item | null) => {
    if (all) for (const n of boxedLayers(doc, root)) wanted.push({ id: n.id, item });
  };
  let own: string | null = null;
  let screenIds: string[] = [];
  if (out.kind === "page") {
    screenIds = (out.children as string[]).filter((id) => items.has(id));
    for (const id of screenIds) {
      wanted.push({ id });
      const root = doc.components.get(items.get(id)!.component)?.rootId;
      if (root) under(root, items.get(id)!);
    }
  } else if (out.kind === "screen" || out.kind === "component") {
    const item = out.kind === "screen" ? items.get(out.id as string)! : screenOfComponent(doc, out.id as string);
    const root = (out.children as string[])[0];
    if (!item || !root) {
      warn(state, `Get: ${out.name} is on no screen, so it has no bounds.`);
      return out;
    }
    own = root;
    wanted.push({ id: root, item });
    under(root, item);
  } else {
    own = out.id as string;
    wanted.push({ id: own });
    under(own, null);
  }
  let boxes: Map<string, Measured>;
  try {
    boxes = await measureLayers(state, host, doc, wanted, CHECK_BOUNDS_MS, `the bounds for Get took more than ${CHECK_BOUNDS_MS / 1000} s`);
  } catch (error) {
    warn(state, `Get: the bounds could not be measured: ${error instanceof Error ? error.message : String(error)}`);
    return out;
  }
  const result = { ...out };
  if (out.kind === "page") {
    result.screens = (out.screens as Array<Record<string, unknown>>).map((s) => {
      const b = boxes.get(s.id as string);
      return b ? { ...s, bounds: shownBox(b.page) } : s;
    });
  } else if (own) {
    const b = boxes.get(own);
    if (b) result.bounds = shownBox(b.page);
    else warn(state, `Get: ${out.name} is not drawn (it is hidden or has no size), so it has no bounds.`);
  }
  if (all) {
    const skip = new Set([own, ...screenIds]);
    result.boxes = Object.fromEntries([...boxes].filter(([id]) => !skip.has(id)).map(([id, b]) => [id, shownBox(b.page)]));
  }
  return result;
}

function thing(state: RunState, target: unknown, opts: Record<string, unknown>): Record<string, unknown> {
  const depth = depthOption("Get", opts);
  const doc = state.doc;
  const print = (id: string) => printNode(doc, id, { ids: true, depth });
  const r = resolveTarget(state, "Get", target);
  switch (r.kind) {
    case "node": {
      look(state, describeNode(doc, r.node));
      const parent = r.node.parentId ?? r.node.component;
      return { id: r.node.id, kind: r.node.kind, name: describeNode(doc, r.node), path: layerPath(doc, r.node), parent, children: hasChildren(r.node) ? [...r.node.childIds] : [], tsx: print(r.node.id) };
    }
    case "screen": {
      look(state, `screen ${r.item.component}`);
      const root = doc.components.get(r.item.component)?.rootId ?? null;
      const out: Record<string, unknown> = {
        id: r.item.id, kind: "screen", name: r.item.component, component: r.item.component, path: `${r.page.name} > ${r.item.component}`,
        parent: r.page.id, children: root ? [root] : [], tsx: root ? print(root) : "", x: r.item.x, y: r.item.y,
      };
      if (r.item.width !== undefined) out.width = r.item.width;
      if (r.item.height !== undefined) out.height = r.item.height;
      out.props = { ...r.item.props };
      if (r.item.modes) out.modes = { ...r.item.modes };
      return out;
    }
    case "component": {
      const c = r.component;
      look(state, `component ${c.name}`);
      const screens = doc.pages.flatMap((p) => p.items.filter((i) => i.component === c.name).map((i) => i.id));
      const instances = [...doc.nodes.values()].filter((n) => n.kind === "instance" && n.of === c.name).map((n) => n.id);
      const out: Record<string, unknown> = {
        id: c.name, kind: "component", name: c.name, path: c.name, parent: null, children: c.rootId ? [c.rootId] : [],
        tsx: printComponent(doc, c.name, { ids: true, depth }),
        props: c.props.map((p) => ({ name: p.name, type: p.type.kind === "variant" ? p.type.options : p.type.kind, default: typeof p.default === "object" ? undefined : p.default })),
        screens, instances,
      };
      if (c.locked) out.locked = c.locked.diagnostics.map((d) => d.message);
      return out;
    }
    case "page":
      look(state, `page "${r.page.name}"`);
      return {
        id: r.page.id, kind: "page", name: r.page.name, path: r.page.name, parent: null, children: r.page.items.map((i) => i.id), pageKind: r.page.kind,
        screens: r.page.items.map((i) => ({ id: i.id, component: i.component, x: i.x, y: i.y, width: i.width, height: i.height })),
      };
  }
}

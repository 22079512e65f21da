// Define and MakeComponent: components from a TSX source, and from a layer of the design.

import type { Component, InstanceNode, Node, Operation, Prop } from "../../document/model";
import { hasChildren } from "../../document/model";
import { createIdSource } from "../../document/ids";
import { readSource } from "../../document/tsx";
import { subtreeNodes, topNodes } from "../../document/walk";
import { makeRef, type Ref } from "../execute/boundary";
import { codeFrame, HelperError } from "../execute/errors";
import { apply, describeNode, record, resolveLayer, resolveTarget, warn, type RunState } from "../execute/state";
import { expandIcons, iconComponentSource } from "./icons";
import { checkAddress, freshId, optionsOf } from "./shared";

export function define(state: RunState, given: unknown, options: unknown = undefined): string[] {
  const opts = optionsOf("Define", options);
  if (typeof given !== "string") throw new HelperError('Define takes TSX source as a string, such as Define("export function Badge({ label }) { return <span className=\\"rounded px-2\\">{label}</span> }")');
  const expanded = expandIcons(state, "Define", given);
  // Icons in prop values are instances of components made for them, defined with the source.
  const source = [expanded.tsx, ...expanded.components.map(iconComponentSource)].join("\n");
  if (opts.autofix !== undefined && typeof opts.autofix !== "boolean") throw new HelperError("Define: autofix is true or false");
  const doc = state.doc;
  const taken = (id: string) => doc.nodes.has(id) || doc.pages.some((p) => p.id === id || p.items.some((i) => i.id === id));
  // Instances may name the design's own components as well as those of the source.
  const read = readSource(source, { ids: createIdSource(taken), autofix: opts.autofix === true, outside: (name) => doc.components.has(name) });
  const errors = read.diagnostics.filter((d) => d.severity === "error");
  if (errors.length) {
    const shown = errors.slice(0, 30).map((d) => `${d.code} at ${d.line}:${d.column}: ${d.message}${d.fix ? ` Fix: ${d.fix}` : ""}${d.line > 0 ? `\n${codeFrame(source, d.line, d.column)}` : ""}`);
    if (errors.length > 30) shown.push(`… and ${errors.length - 30} more.`);
    throw new HelperError(`Define: the TSX has ${errors.length === 1 ? "an error" : `${errors.length} errors`}.\n\n${shown.join("\n\n")}`);
  }
  // Define adds components and never pages, so a source without a canvas is the usual case, not a warning.
  for (const d of read.diagnostics) if (d.severity === "warning" && d.code !== "canvas/missing") warn(state, `Define: ${d.message}`);
  if (read.components.size === 0) throw new HelperError('Define: the source has no `export function` component, such as export function Badge() { return <span /> }');
  const names: string[] = [];
  for (const [name, component] of read.components) {
    if (component.locked) throw new HelperError(`Define: ${name} uses code outside the TSX subset: ${component.locked.diagnostics.map((d) => d.message).join(" ")}`);
    const nodes = [...read.nodes.values()].filter((n) => n.component === name);
    for (const n of nodes) if (n.kind === "element") for (const a of n.attrs) if (a.value.kind === "literal") checkAddress("Define", a.name, a.value.value);
    const existing = state.doc.components.get(name);
    const ops: Operation[] = [];
    if (existing) {
      if (existing.locked) throw new HelperError(`${name} uses code outside the TSX subset, so it is read-only: ${existing.locked.diagnostics.map((d) => d.message).join(" ")}`);
      if (existing.rootId) ops.push({ op: "remove", id: existing.rootId });
      for (const top of topNodes(state.doc, name)) if (top.id !== existing.rootId) ops.push({ op: "remove", id: top.id });
    }
    ops.push({ op: "component", name, set: { ...component, rootId: null } as Component });
    const lookup = new Map(nodes.map((n) => [n.id, n]));
    const tops = nodes.filter((n) => n.parentId === null && n.id !== component.rootId);
    for (const top of tops) ops.push({ op: "insert", component: name, parentId: null, index: -1, nodes: subtreeNodes(lookup, top.id) });
    if (component.rootId) ops.push({ op: "insert", component: name, parentId: null, index: 0, nodes: subtreeNodes(lookup, component.rootId) });
    apply(state, ops);
    for (const n of nodes) state.touched.add(n.id);
    record(state, `${existing ? "Redefined" : "Defined"} component ${name}`, name);
    names.push(name);
  }
  return names;
}

export function makeComponent(state: RunState, target: unknown, name: unknown): Ref {
  const node = resolveLayer(state, "MakeComponent", target);
  if (typeof name !== "string" || !/^[A-Z][A-Za-z0-9]*$/.test(name)) throw new HelperError('MakeComponent: a component name starts with a capital letter, such as MakeComponent(id, "PricingCard")');
  if (state.doc.components.has(name)) throw new HelperError(`MakeComponent: the name ${name} is taken by another component`);
  const owner = state.doc.components.get(node.component);
  if (owner?.rootId === node.id || node.parentId === null) throw new HelperError(`MakeComponent: ${describeNode(state.doc, node)} is the root of ${node.component}, which is a component already`);
  const parent = state.doc.nodes.get(node.parentId)!;
  const index = hasChildren(parent) ? parent.childIds.indexOf(node.id) : -1;
  if (index < 0) throw new HelperError("MakeComponent works on layers in the tree; this one is a prop's value");
  const label = describeNode(state.doc, node);
  const nodes = subtreeNodes(state.doc.nodes, node.id).map((n, i) => ({ ...n, component: name, parentId: i === 0 ? null : n.parentId }) as Node);
  const reads = nodes.filter((n) => n.kind === "ref").map((n) => (n as { prop: string }).prop);
  if (reads.length) warn(state, `MakeComponent: ${label} reads ${[...new Set(reads)].map((p) => `{${p}}`).join(", ")} of ${node.component}, which ${name} does not have; those parts show nothing until you give ${name} the props.`);
  const instance: InstanceNode = { id: freshId(state.doc, new Set(nodes.map((n) => n.id))), parentId: parent.id, component: node.component, kind: "instance", of: name, props: [], childIds: [] };
  apply(state, [
    { op: "remove", id: node.id },
    { op: "component", name, set: { name, props: [], variantMaps: [], rootId: null } },
    { op: "insert", component: name, parentId: null, index: 0, nodes },
    { op: "insert", component: node.component, parentId: parent.id, index, nodes: [instance] },
  ]);
  record(state, `Made component ${name} from ${label}`, name);
  return makeRef({ id: name, kind: "component", name, instance: instance.id, root: nodes[0].id });
}

const IDENT = /^[A-Za-z_$][\w$]*$/;

export function defineProp(state: RunState, component: unknown, prop: unknown, value: unknown, options: unknown = undefined): void {
  const opts = optionsOf("DefineProp", options);
  const r = resolveTarget(state, "DefineProp", component);
  const c = r.kind === "component" ? r.component : r.kind === "screen" ? state.doc.components.get(r.item.component) : undefined;
  if (!c) throw new HelperError('DefineProp works on components, such as DefineProp("PricingCard", "title", "Pro")');
  if (c.locked) throw new HelperError(`${c.name} uses code outside the TSX subset, so it is read-only: ${c.locked.diagnostics.map((d) => d.message).join(" ")}`);
  if (typeof prop !== "string" || !IDENT.test(prop) || prop === "children" || prop === "key" || prop === "ref") throw new HelperError('DefineProp: the prop name is a JavaScript identifier other than children, key and ref, such as "title"');
  if (typeof value !== "string" && typeof value !== "number" && typeof value !== "boolean") throw new HelperError("DefineProp: the default is text, a number or a boolean");
  let options_: string[] | undefined;
  if (opts.options !== undefined) {
    if (!Array.isArray(opts.options) || opts.options.length === 0 || opts.options.some((o) => typeof o !== "string")) throw new HelperError('DefineProp: options is a list of the variant\'s values, such as {options: ["sm", "md", "lg"]}');
    options_ = [...new Set(opts.options as string[])];
    if (!options_.includes(String(value))) throw new HelperError(`DefineProp: the default ${JSON.stringify(value)} is not one of the options ${options_.map((o) => `"${o}"`).join(", ")}`);
  }
  const existing = c.props.find((p) => p.name === prop);
  const type: Prop["type"] = existing ? existing.type : options_ ? { kind: "variant", options: options_ } : { kind: typeof value as "string" | "number" | "boolean" };
  if (existing && existing.type.kind !== "variant" && existing.type.kind !== typeof value) throw new HelperError(`DefineProp: ${c.name}.${prop} is a ${existing.type.kind}, so its default is one too`);
  if (existing && existing.type.kind === "variant" && !existing.type.options.includes(String(value))) throw new HelperError(`DefineProp: ${c.name}.${prop} is one of ${existing.type.options.map((o) => `"${o}"`).join(", ")}`);
  const next: Prop = { ...(existing ?? { optional: true }), name: prop, type, default: value } as Prop;
  const props = existing ? c.props.map((p) => (p === existing ? next : p)) : [...c.props, next];
  apply(state, [{ op: "component", name: c.name, set: { ...c, props } }]);
  record(state, `${existing ? "Changed" : "Added"} the prop ${prop} of ${c.name}`, c.name);
}

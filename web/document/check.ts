// The integrity check of a document: one sentence per problem, in a fixed order.

import type { DesignDocument, NodeId } from "./model";
import { childIdsOf, propValueIds, subtreeNodes, topNodesByComponent } from "./walk";

/** The integrity problems of a document; empty when it is sound. */
export function checkDocument(doc: DesignDocument): string[] {
  const problems: string[] = [];
  const { nodes, components } = doc;

  // Links from parents to children and from instances to prop values.
  const listed = new Set<NodeId>();
  const held = new Set<NodeId>();
  // Every (parent, child) link as written, so that a parent's lists need not be searched.
  const links = new Set<string>();
  for (const [key, node] of nodes) {
    if (key !== node.id) problems.push(`node ${key} has the id ${node.id}`);
    if (!components.has(node.component)) {
      problems.push(`node ${key} belongs to a missing component ${node.component}`);
    }
    if (node.kind === "instance" && !components.has(node.of)) {
      problems.push(`instance ${key} uses a missing component ${node.of}`);
    }
    for (const c of childIdsOf(node)) {
      links.add(`${key}\u0000${c}`);
      const child = nodes.get(c);
      if (!child) {
        problems.push(`node ${key} refers to a missing node ${c}`);
        continue;
      }
      if (listed.has(c)) {
        problems.push(`node ${c} is linked twice`);
        continue;
      }
      listed.add(c);
      if (child.component !== node.component) {
        problems.push(`node ${c} is in ${child.component} but its parent is in ${node.component}`);
      }
      if (child.parentId !== key) problems.push(`child ${c} of ${key} has another parent`);
    }
    for (const c of propValueIds(node)) {
      links.add(`${key}\u0000${c}`);
      const value = nodes.get(c);
      if (!value) {
        problems.push(`node ${key} refers to a missing node ${c}`);
        continue;
      }
      if (held.has(c)) {
        problems.push(`node ${c} is linked twice`);
        continue;
      }
      held.add(c);
      if (value.component !== node.component) {
        problems.push(`node ${c} is in ${value.component} but its parent is in ${node.component}`);
      }
      if (value.parentId !== key && value.parentId !== null) {
        problems.push(`prop value ${c} of ${key} has another parent`);
      }
    }
  }

  // Every node sits somewhere.
  const defaults = new Set<NodeId>();
  for (const comp of components.values()) {
    for (const p of comp.props) {
      if (p.default !== undefined && typeof p.default === "object") defaults.add(p.default.instance);
    }
  }
  for (const [key, node] of nodes) {
    if (node.parentId === null) {
      const isRoot = components.get(node.component)?.rootId === key;
      if (!isRoot && !defaults.has(key) && !held.has(key)) {
        problems.push(`node ${key} has no parent and is not a root, a default or a prop value`);
      }
    } else {
      if (!links.has(`${node.parentId}\u0000${key}`)) problems.push(`node ${key} is not listed or held by its parent ${node.parentId}`);
    }
  }

  // Components, their roots and prop defaults.
  for (const [key, comp] of components) {
    const name = comp.name;
    if (key !== name) problems.push(`component ${key} is named ${name}`);
    const top = (what: string, id: NodeId) => {
      const node = nodes.get(id);
      if (!node) problems.push(`the ${what} of ${name} is a missing node ${id}`);
      else if (node.parentId !== null) problems.push(`the ${what} of ${name} has a parent`);
      else if (node.component !== key) problems.push(`the ${what} of ${name} belongs to ${node.component}`);
    };
    if (comp.rootId !== null) top("root", comp.rootId);
    for (const p of comp.props) {
      if (p.default !== undefined && typeof p.default === "object") top(`default of ${p.name}`, p.default.instance);
    }
    const propNames = new Set<string>();
    for (const p of comp.props) {
      if (propNames.has(p.name)) problems.push(`component ${name} has two props named ${p.name}`);
      propNames.add(p.name);
    }
    const mapNames = new Set<string>();
    for (const m of comp.variantMaps) {
      if (mapNames.has(m.name)) problems.push(`component ${name} has two variant maps named ${m.name}`);
      mapNames.add(m.name);
    }
  }

  // Reachability from the components' top nodes.
  const reached = new Set<NodeId>();
  for (const tops of topNodesByComponent(doc).values()) {
    for (const top of tops) for (const n of subtreeNodes(nodes, top.id)) reached.add(n.id);
  }
  for (const [key] of nodes) {
    if (!reached.has(key)) problems.push(`node ${key} cannot be reached from its component`);
  }

  // Pages and items.
  const pageIds = new Set<string>();
  const itemIds = new Set<string>();
  for (const page of doc.pages) {
    if (pageIds.has(page.id)) problems.push(`page ${page.id} appears twice`);
    pageIds.add(page.id);
    for (const item of page.items) {
      if (itemIds.has(item.id)) problems.push(`item ${item.id} appears twice`);
      itemIds.add(item.id);
      if (!components.has(item.component)) {
        problems.push(`item ${item.id} renders a missing component ${item.component}`);
      }
    }
  }

  // The statement order.
  const rawIds = new Set<string>();
  const listedComponents = new Set<string>();
  for (const entry of doc.order) {
    if (entry.kind === "raw") {
      if (rawIds.has(entry.id)) problems.push(`raw statement ${entry.id} appears twice`);
      rawIds.add(entry.id);
    } else {
      if (listedComponents.has(entry.name)) problems.push(`component ${entry.name} is listed twice`);
      else if (!components.has(entry.name)) problems.push(`order lists a missing component ${entry.name}`);
      listedComponents.add(entry.name);
    }
  }
  for (const name of components.keys()) {
    if (!listedComponents.has(name)) problems.push(`component ${name} is missing from the order`);
  }

  return problems;
}


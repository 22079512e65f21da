// Interim trees written into document nodes: styles through the class engine, fresh ids.

import type { ClassEngine } from "../../document/class-engine";
import type { Attr, ClassPart, Node, NodeId } from "../../document/model";
import type { Interim, InterimStyle } from "./interim";

/** A raw CSS declaration as an arbitrary-property class. */
export function arbitraryClass(property: string, value: string): string {
  const escaped = value.replace(/url\(([^)]*)\)|(_)|(\s+)/g, (whole, url: string | undefined, underscore: string | undefined) => {
    if (url !== undefined) return `url(${url.replace(/\s+/g, "%20")})`;
    if (underscore) return "\\_";
    return "_";
  });
  return `[${property}:${escaped}]`;
}

export function styleClasses(engine: ClassEngine, style: InterimStyle, important: readonly string[] = []): string[] {
  let classes = engine.write([], style.props as never);
  for (const [property, value] of Object.entries(style.css)) classes.push(arbitraryClass(property, value));
  if (style.hidden) classes.push("hidden");
  if (important.length > 0) classes = classes.map((c) => `${c}!`);
  return engine.sort(classes);
}

export interface Emitter {
  engine: ClassEngine;
  nodes: Map<NodeId, Node>;
  newId(): NodeId;
}

/** Writes the interim tree under the parent and answers the root's id. */
export function emitTree(em: Emitter, tree: Interim, component: string, parentId: NodeId | null, rootParts: ClassPart[] = []): NodeId {
  const id = em.newId();
  const base = { id, parentId, component };
  switch (tree.kind) {
    case "element": {
      const attrs: Attr[] = Object.entries(tree.attrs).map(([name, value]) => ({ name, value: { kind: "literal", value } }));
      const node: Node = { ...base, kind: "element", tag: tree.tag, className: { classes: styleClasses(em.engine, tree.style), parts: [...tree.parts, ...rootParts] }, attrs, childIds: [] };
      em.nodes.set(id, node);
      node.childIds = tree.children.map((c) => emitTree(em, c, component, id));
      return id;
    }
    case "instance": {
      const props = Object.entries(tree.props).map(([name, value]) => ({ name, value: { kind: "literal" as const, value } }));
      const classes = styleClasses(em.engine, tree.className, tree.important);
      if (classes.length > 0) props.push({ name: "className", value: { kind: "literal", value: classes.join(" ") } });
      em.nodes.set(id, { ...base, kind: "instance", of: tree.component, props, childIds: [] });
      return id;
    }
    case "text":
      em.nodes.set(id, { ...base, kind: "text", value: tree.value });
      return id;
    case "ref":
      em.nodes.set(id, { ...base, kind: "ref", prop: tree.prop });
      return id;
    case "comment":
      em.nodes.set(id, { ...base, kind: "comment", text: tree.text });
      return id;
    case "if": {
      const node: Node = { ...base, kind: "if", when: tree.when, childIds: [] };
      em.nodes.set(id, node);
      node.childIds = tree.children.map((c) => emitTree(em, c, component, id));
      return id;
    }
    case "fragment": {
      const node: Node = { ...base, kind: "fragment", childIds: [] };
      em.nodes.set(id, node);
      node.childIds = tree.children.map((c) => emitTree(em, c, component, id));
      return id;
    }
  }
}

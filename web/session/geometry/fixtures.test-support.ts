// Small vector designs for the geometry tests: one frame whose root holds an `svg` of the given parts.
import type { DesignDocument, ElementNode, Literal, Node } from "../../document/model";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";

export interface Part {
  id: string;
  tag: string;
  attrs?: Record<string, Literal>;
  children?: Part[];
}

export const withAttrs = (node: ElementNode, attrs: Record<string, Literal>): ElementNode => ({
  ...node, attrs: Object.entries(attrs).map(([name, value]) => ({ name, value: { kind: "literal", value } })),
});

/** A frame "f1" at (0, 0) whose root "r" holds an `svg` "s" with the parts; the svg's own attributes as given. */
export function vectorDoc(parts: Part[], svgAttrs: Record<string, Literal> = { viewBox: "0 0 100 100" }): DesignDocument {
  const nodes: Node[] = [el("r", "Home", null, ["s"]), withAttrs(el("s", "Home", "r", parts.map((p) => p.id), "svg"), svgAttrs)];
  const add = (part: Part, parent: string) => {
    nodes.push(withAttrs(el(part.id, "Home", parent, (part.children ?? []).map((c) => c.id), part.tag), part.attrs ?? {}));
    for (const c of part.children ?? []) add(c, part.id);
  };
  for (const p of parts) add(p, "s");
  return makeDoc([comp("Home", "r")], nodes, [page("p1", [item("f1", "Home", 0, 0, { width: 100, height: 100 })])]);
}

/** The literal attributes of a node as a record, for comparing. */
export function attrsOf(doc: DesignDocument, id: string): Record<string, Literal> {
  const node = doc.nodes.get(id);
  if (!node || node.kind !== "element") throw new Error(`no element ${id}`);
  return Object.fromEntries(node.attrs.flatMap((a) => (a.value.kind === "literal" ? [[a.name, a.value.value]] : [])));
}

// The design bench/editing drags in: one frame whose root wraps 1,000 sibling layers in rows.

import type { DesignDocument, Node } from "../web/document/model";
import { comp, el, item, page } from "../web/document/test-docs";
import { skeletonDocument, skeletonPage } from "../web/session/design/skeleton";

export const SIBLINGS = 1000;

export function siblingsDocument(): DesignDocument {
  const base = skeletonDocument();
  const klass = (classes: string[]) => ({ classes, parts: [] });
  const kids: string[] = [];
  const nodes: Node[] = [];
  for (let i = 0; i < SIBLINGS; i++) {
    kids.push(`s${i}`);
    nodes.push({ ...el(`s${i}`, "Grid", "root"), className: klass(["w-6", "h-6", i % 2 ? "bg-sky-300" : "bg-rose-300"]) });
  }
  nodes.unshift({ ...el("root", "Grid", null, kids), className: klass(["flex", "flex-wrap", "gap-2", "p-4", "bg-white"]) });
  return {
    ...base,
    head: { ...base.head, title: "Siblings" },
    components: new Map([["Grid", comp("Grid", "root")]]),
    order: [{ kind: "component", name: "Grid" }],
    nodes: new Map(nodes.map((n) => [n.id, n])),
    pages: [{ ...page("web", [item("i1", "Grid", 0, 0, { width: 1280 })]), name: "Web" }],
  };
}

export function siblingsDesignFile(): string {
  return skeletonPage(siblingsDocument());
}

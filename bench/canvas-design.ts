// The design both halves of bench/canvas show: one frame of 333 rows (a row element, a
// label element, its text), 1,000 layers with the root.

import type { DesignDocument, Node } from "../web/document/model";
import { comp, el, item, page, text } from "../web/document/test-docs";
import { skeletonDocument, skeletonPage } from "../web/session/design/skeleton";

export const ROWS = 333;

export function bigDocument(): DesignDocument {
  const base = skeletonDocument();
  const klass = (classes: string[]) => ({ classes, parts: [] });
  const rows: string[] = [];
  const nodes: Node[] = [];
  for (let i = 0; i < ROWS; i++) {
    rows.push(`r${i}`);
    nodes.push({ ...el(`r${i}`, "Big", "root", [`l${i}`]), className: klass(["flex", "gap-2", "p-1"]) });
    nodes.push({ ...el(`l${i}`, "Big", `r${i}`, [`t${i}`], "span"), className: klass(["text-sm"]) });
    nodes.push(text(`t${i}`, "Big", `l${i}`, `Row ${i}`));
  }
  nodes.unshift({ ...el("root", "Big", null, rows), className: klass(["flex", "flex-col"]) });
  return {
    ...base,
    head: { ...base.head, title: "Big" },
    components: new Map([["Big", comp("Big", "root")]]),
    order: [{ kind: "component", name: "Big" }],
    nodes: new Map(nodes.map((n) => [n.id, n])),
    pages: [{ ...page("web", [item("i1", "Big", 0, 0, { width: 1200 })]), name: "Web" }],
  };
}

/** The design as a design file. */
export function bigDesignFile(): string {
  return skeletonPage(bigDocument());
}

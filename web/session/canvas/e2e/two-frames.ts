// A design file of two frames for the tests in the host window: Hero (320 × 200) and Card
// (240 × 140), side by side.
import type { ElementNode } from "../../../document/model";
import { comp, el, item, page, text } from "../../../document/test-docs";
import { skeletonDocument, skeletonPage } from "../../design/skeleton";

const styled = (node: ElementNode, classes: string[]): ElementNode => ({ ...node, className: { classes, parts: [] } });

/** Hero (320 × 200) and Card (240 × 140), side by side. */
export function twoFrameDesign(): string {
  const base = skeletonDocument();
  const nodes = [
    styled(el("hr", "Hero", null, ["h1"]), ["h-full", "bg-white", "p-6"]),
    styled(el("h1", "Hero", "hr", ["h1t"], "h1"), ["text-2xl", "font-bold"]),
    text("h1t", "Hero", "h1", "Welcome"),
    styled(el("cr", "Card", null, ["cp"]), ["h-full", "bg-sky-100", "p-4"]),
    el("cp", "Card", "cr", ["cpt"], "p"),
    text("cpt", "Card", "cp", "Card body"),
  ];
  const doc = {
    ...base,
    head: { ...base.head, title: "Two frames" },
    components: new Map([comp("Hero", "hr"), comp("Card", "cr")].map((c) => [c.name, c])),
    order: [{ kind: "component" as const, name: "Hero" }, { kind: "component" as const, name: "Card" }],
    nodes: new Map(nodes.map((n) => [n.id, n])),
    pages: [{ ...page("web", [item("i1", "Hero", 0, 0, { width: 320, height: 200 }), item("i2", "Card", 380, 0, { width: 240, height: 140 })]), name: "Web" }],
  };
  return skeletonPage(doc);
}

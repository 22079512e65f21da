// A small design for the editing tests: one frame whose root holds a card with a button,
// a text in two single-child wrappers, a layer under a condition and a Badge instance.

import type { Attr, DesignDocument, ElementNode, Node } from "../../document/model";
import { comp, el, inst, item, makeDoc, page, text } from "../../document/test-docs";

export const styled = (node: ElementNode, classes: string[], attrs: Attr[] = []): ElementNode => ({ ...node, className: { classes, parts: [] }, attrs });

export function editingDoc(): DesignDocument {
  const nodes: Node[] = [
    el("r", "Home", null, ["card", "w1", "cond", "badge", "img"]),
    el("card", "Home", "r", ["title", "btn"]),
    el("title", "Home", "card", ["tt", "bold"], "p"),
    text("tt", "Home", "title", "Hello "),
    styled(el("bold", "Home", "title", ["bt"], "strong"), []),
    text("bt", "Home", "bold", "world"),
    el("btn", "Home", "card", ["btnt"], "button"),
    text("btnt", "Home", "btn", "Go"),
    el("w1", "Home", "r", ["w2"]),
    el("w2", "Home", "w1", ["t"]),
    el("t", "Home", "w2", ["tx"], "p"),
    text("tx", "Home", "t", "x".repeat(60)),
    { id: "cond", parentId: "r", component: "Home", kind: "if", when: { prop: "on", op: "truthy" }, childIds: ["under"] },
    el("under", "Home", "cond"),
    inst("badge", "Home", "r", "Badge"),
    el("img", "Home", "r", [], "img"),
    el("br", "Badge", null, ["brt"], "span"),
    text("brt", "Badge", "br", "New"),
  ];
  return makeDoc([comp("Home", "r"), comp("Badge", "br")], nodes, [page("p1", [item("f1", "Home", 0, 0, { width: 400, height: 300 }), item("f2", "Badge", 500, 0)])]);
}

import { beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, type ClassEngine } from "../../../document/class-engine";
import type { ElementNode, Node } from "../../../document/model";
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import { printTheme } from "../../../document/theme";
import { recolourOps, selectionColours, selectionElements } from "./selection-colours";

let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(printTheme({ tokens: [{ name: "--color-brand", value: "#1d4ed8" }], modes: [], extraCss: "" }));
}, 30_000);

const styled = (node: Node, classes: string[]): Node => ({ ...(node as ElementNode), className: { classes, parts: [] } });

function doc() {
  return makeDoc(
    [comp("Card", "r")],
    [
      styled(el("r", "Card", null, ["a", "b", "s"]), ["bg-brand", "text-[#FF0000]"]),
      styled(el("a", "Card", "r", ["t"]), ["bg-[#ff0000]", "outline-2", "outline-offset-2", "outline-brand/50"]),
      text("t", "Card", "a", "Hi"),
      styled(el("b", "Card", "r"), ["border-brand/50", "text-[OKLCH(0.5_0.1_20)]"]),
      styled(el("s", "Card", "r", ["p"], "svg"), ["bg-[#00ff00]"]),
      styled(el("p", "Card", "s", [], "path"), ["bg-[#0000ff]"]),
    ],
    [page("p1", [item("i1", "Card")])],
  );
}

describe("selection colours", () => {
  it("groups a frame's colours by token and alpha or by hex, leaving vector elements out", () => {
    const d = doc();
    const rows = selectionColours(selectionElements(d, ["i1"]), engine);
    expect(rows.map((r) => [r.key, r.uses.map((u) => `${u.id}.${u.prop}`)])).toEqual([
      ["token:brand/1", ["r.background"]],
      ["#ff0000", ["r.colour", "a.background"]],
      ["token:brand/0.5", ["a.outline", "b.borderColour"]],
      ["oklch(0.5 0.1 20)", ["b.colour"]],
    ]);
    // a text layer stands for its parent's subtree
    expect(selectionElements(d, ["t"]).map((e) => e.id)).toEqual(["a"]);
  });

  it("rewrites every use of a row, the outline keeping its width and offset", () => {
    const d = doc();
    const row = selectionColours(selectionElements(d, ["i1"]), engine).find((r) => r.key === "token:brand/0.5")!;
    const ops = recolourOps(d, engine, row.uses, "#00ff00");
    const classes = Object.fromEntries(ops.map((o) => [o.op === "patch" ? o.id : "", o.op === "patch" ? o.set.className?.classes : []]));
    expect(classes.a).toEqual(expect.arrayContaining(["bg-[#ff0000]", "outline-2", "outline-offset-2", "outline-[#00ff00]"]));
    expect(classes.b).toEqual(expect.arrayContaining(["border-[#00ff00]", "text-[OKLCH(0.5_0.1_20)]"]));
  });
});

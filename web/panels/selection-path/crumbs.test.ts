import { describe, expect, it } from "vitest";
import { comp, el, inst, item, makeDoc, page, text } from "../../document/test-docs";
import { announcedLayers, selectionCrumbs, selectionText } from "./crumbs";

// Frame f1 shows Home: root r > button b > text layer t ("Buy"); an instance of Card in r; f2 shows Card.
const design = () =>
  makeDoc(
    [comp("Home", "r"), comp("Card", "cr")],
    [el("r", "Home", null, ["b", "ci"]), el("b", "Home", "r", ["t"], "button"), { ...el("t", "Home", "b", ["tt"], "span"), className: { classes: ["font-bold"], parts: [] } },
      text("tt", "Home", "t", "Buy"), inst("ci", "Home", "r", "Card"), el("cr", "Card", null)],
    [page("p1", [item("f1", "Home"), item("f2", "Card")], { name: "Landing" }), page("p2", [], { name: "" })],
  );

describe("selection path", () => {
  it("a text inside a button inside a frame: page, frame, button, text", () => {
    expect(selectionCrumbs(design(), ["t"], "p2")).toEqual([
      { id: null, name: "Landing", component: false },
      { id: "f1", name: "Home", component: false },
      { id: "b", name: "button", component: false },
      { id: "t", name: "Buy", component: false },
    ]);
  });

  it("follows the last selected layer; a frame's root goes to the frame; instances and used frames are components", () => {
    const doc = design();
    expect(selectionCrumbs(doc, ["t", "ci"], null).map((c) => [c.id, c.component])).toEqual([[null, false], ["f1", false], ["ci", true]]);
    expect(selectionCrumbs(doc, ["cr"], null).map((c) => [c.id, c.component])).toEqual([[null, false], ["f2", true], ["cr", false]]);
  });

  it("an unknown layer leaves the current page, named Page when it has no name", () => {
    expect(selectionCrumbs(design(), ["gone"], "p2")).toEqual([{ id: null, name: "Page", component: false }]);
  });
});

describe("selection text", () => {
  it.each([
    [[], "Nothing selected"],
    [[{ name: "a", kind: "Frame" }, { name: "b", kind: "Text" }], "Selected 2 layers"],
    [[{ name: "Hero", kind: "Frame", size: { width: 400.4, height: 299.6 } }], "Selected: Hero, frame, 400 by 300"],
    [[{ name: "Buy", kind: "Text" }], "Selected: Buy, text"],
  ])("%o reads %s", (layers, want) => expect(selectionText(layers)).toBe(want));

  it("measures only a single layer", () => {
    const sizes: string[] = [];
    const size = (id: string) => (sizes.push(id), { width: 10, height: 20 });
    expect(selectionText(announcedLayers(design(), ["ci"], size))).toBe("Selected: Card, instance, 10 by 20");
    expect(selectionText(announcedLayers(design(), ["ci", "b"], size))).toBe("Selected 2 layers");
    expect(sizes).toEqual(["ci"]);
  });
});

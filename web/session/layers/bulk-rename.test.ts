import { describe, expect, it } from "vitest";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { bulkName, bulkRenameRows } from "./bulk-rename";

describe("bulk rename names", () => {
  it.each<[string, string, string, string, number, string, string?]>([
    ["counter padded to the n letters", "Item $nn", "", "", 0, "Item 01"],
    ["third of a padded counter", "Item $nn", "", "", 2, "Item 03"],
    ["counter past its padding", "L$n", "", "", 11, "L12"],
    ["current name and counter", "$& $n", "", "", 1, "box 2"],
    ["find and replace before the pattern", "$&!", "o", "0", 0, "b0x!"],
    ["every occurrence is replaced", "", "a", "", 0, "bnn", "banana"],
    ["empty pattern keeps the replaced name", "", "", "", 0, "box"],
    ["a $n inside the name is not a counter", "[$&]", "box", "$n", 4, "[$n]"],
    ["three-digit padding", "$nnn-$&", "", "", 6, "007-box"],
  ])("%s", (_name, pattern, find, replace, index, expected, current = "box") => {
    expect(bulkName(current, index, { pattern, find, replace })).toBe(expected);
  });

  it("takes the layers in tree order, whatever order they were selected in", () => {
    const doc = makeDoc(
      [comp("Home", "r")],
      [el("r", "Home", null, ["a", "b", "c"]), el("a", "Home", "r"), el("b", "Home", "r"), el("c", "Home", "r")],
      [page("p", [item("f", "Home")])],
    );
    expect(bulkRenameRows(doc, ["c", "a", "b"], { pattern: "Item $nn", find: "", replace: "" })).toEqual([
      { id: "a", from: "div", to: "Item 01" },
      { id: "b", from: "div", to: "Item 02" },
      { id: "c", from: "div", to: "Item 03" },
    ]);
  });
});

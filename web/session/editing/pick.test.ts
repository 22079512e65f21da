import { describe, expect, it } from "vitest";
import { editingDoc } from "./fixtures.test-support";
import { deeperOnRepeat, pick, pickForDoubleClick, pickLevel, type PickMode } from "./pick";

const doc = editingDoc();
const BUTTON = ["f1", "card", "btn"];
const WRAPPED = ["f1", "w1", "w2", "t"];
const BADGE = ["f1", "badge"];

describe("pick", () => {
  it.each<[string, string[], string[], PickMode, string | undefined]>([
    ["nothing selected: the frame's top-level layer", BUTTON, [], "click", "card"],
    ["the card selected: the card again (its release goes deeper)", BUTTON, ["card"], "click", "card"],
    ["a sibling of the button selected: stays at its depth", BUTTON, ["title"], "click", "btn"],
    ["the button selected: the button again", BUTTON, ["btn"], "click", "btn"],
    ["the frame selected: the frame again", BUTTON, ["f1"], "click", "f1"],
    ["Command-click: the deepest layer at once", BUTTON, [], "deep", "btn"],
    ["a layer of another frame selected: top level", BUTTON, ["f2"], "click", "card"],
    ["only the frame under the point", ["f1"], [], "click", "f1"],
    ["empty chain", [], [], "click", undefined],
    ["double-click through single-child wrappers reaches the text", WRAPPED, [], "double", "t"],
    ["double-click on the card's button goes to the text button", BUTTON, [], "double", "btn"],
    ["double-click stops at an instance", BADGE, [], "double", "badge"],
  ])("%s", (_name, chain, selection, mode, expected) => {
    expect(pick(doc, chain, selection, mode)).toBe(expected);
  });

  it("the pick level follows the selection's depth", () => {
    expect(pickLevel(doc, BUTTON, [])).toBe(1);
    expect(pickLevel(doc, BUTTON, ["btn"])).toBe(2);
    expect(pickLevel(doc, ["f1"], [])).toBe(0);
  });

  it("double-click edits text when a click would pick the same text layer, or with Command", () => {
    expect(pickForDoubleClick(doc, WRAPPED, [], false)).toEqual({ id: "t", edit: false });
    expect(pickForDoubleClick(doc, WRAPPED, ["w2"], false)).toEqual({ id: "t", edit: false });
    expect(pickForDoubleClick(doc, WRAPPED, ["t"], false)).toEqual({ id: "t", edit: true });
    expect(pickForDoubleClick(doc, WRAPPED, [], true)).toEqual({ id: "t", edit: true });
    expect(pickForDoubleClick(doc, BUTTON, ["card"], false)).toEqual({ id: "btn", edit: false });
    expect(pickForDoubleClick(doc, BUTTON, ["btn"], false)).toEqual({ id: "btn", edit: true });
    // The first click of the double-click selected the button: its text is edited.
    expect(pickForDoubleClick(doc, BUTTON, ["card"], false, ["btn"])).toEqual({ id: "btn", edit: true });
  });

  it("clicking the one selected layer again goes one level deeper", () => {
    expect(deeperOnRepeat(doc, BUTTON, ["card"], "card")).toBe("btn");
    expect(deeperOnRepeat(doc, WRAPPED, ["w1"], "w1")).toBe("t");
    expect(deeperOnRepeat(doc, BUTTON, ["card", "title"], "card")).toBe("card");
    expect(deeperOnRepeat(doc, BUTTON, ["btn"], "btn")).toBe("btn");
  });
});

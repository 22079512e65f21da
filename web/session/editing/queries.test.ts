import { describe, expect, it } from "vitest";
import { editingDoc, styled } from "./fixtures.test-support";
import {
  canHoldChildren, inDocumentOrder, isLockedForEditing, isTextLayer, layerLabel, layerType, marqueeCandidates, nextFreeComponentName,
  selectableParent, suggestedComponentName, topLevelOf, wrapsOne,
} from "./queries";
import { el, item, makeDoc, comp, page } from "../../document/test-docs";

const doc = editingDoc();

describe("layer queries", () => {
  it("tells text layers: marks inside count, an image does not, nor an unknown id", () => {
    expect(isTextLayer(doc, "title")).toBe(true);
    expect(isTextLayer(doc, "btn")).toBe(true);
    expect(isTextLayer(doc, "card")).toBe(false);
    expect(isTextLayer(doc, "img")).toBe(false);
    expect(isTextLayer(doc, "nope")).toBe(false);
    const withImg = makeDoc([comp("A", "p")], [el("p", "A", null, ["i"], "p"), el("i", "A", "p", [], "img")]);
    expect(isTextLayer(withImg, "p")).toBe(false);
    const plainSpan = makeDoc([comp("A", "p")], [el("p", "A", null, ["s"], "p"), el("s", "A", "p", [], "span")]);
    expect(isTextLayer(plainSpan, "p")).toBe(false);
  });

  it("finds selectable parents: a root's frame, through a condition to the element above", () => {
    expect(selectableParent(doc, "r")).toBe("f1");
    expect(selectableParent(doc, "card")).toBe("f1");
    expect(selectableParent(doc, "btn")).toBe("card");
    expect(selectableParent(doc, "under")).toBe("f1");
    expect(selectableParent(doc, "br")).toBe("f2");
    expect(selectableParent(doc, "f1")).toBeUndefined();
  });

  it("labels and types layers", () => {
    expect(layerLabel(doc, "t")).toBe("x".repeat(40));
    expect(layerLabel(doc, "f1")).toBe("Home");
    expect(layerLabel(doc, "badge")).toBe("Badge");
    expect(layerLabel(doc, "card")).toBe("div");
    expect(layerLabel(doc, "missing")).toBe("");
    expect(["f1", "badge", "title", "img", "card"].map((id) => layerType(doc, id))).toEqual(["Frame", "Instance", "Text", "Image", "Frame"]);
  });

  it("wraps one, can hold children", () => {
    expect(wrapsOne(doc, "w1")).toBe(true);
    expect(wrapsOne(doc, "card")).toBe(false);
    expect(canHoldChildren(doc, "card")).toBe(true);
    expect(canHoldChildren(doc, "img")).toBe(false);
    expect(canHoldChildren(doc, "title")).toBe(false);
  });

  it("locks: a layer inside a locked one is locked for editing", () => {
    const locked = new Map(doc.nodes);
    locked.set("card", { ...styled(el("card", "Home", "r", ["title", "btn"]), [], [{ name: "data-locked", value: { kind: "literal", value: true } }]) });
    const d = { ...doc, nodes: locked };
    expect(isLockedForEditing(d, "btn")).toBe(true);
    expect(isLockedForEditing(d, "w1")).toBe(false);
  });

  it("top level and document order", () => {
    expect(topLevelOf(doc, ["btn", "card", "t", "f1"])).toEqual(["f1"]);
    expect(topLevelOf(doc, ["btn", "card", "t"])).toEqual(["card", "t"]);
    expect(inDocumentOrder(doc, ["t", "btn", "card", "f2", "f1"])).toEqual(["f1", "f2", "card", "btn", "t"]);
  });

  it("names components and lists marquee candidates", () => {
    const d = makeDoc([comp("Card", null), comp("Card2", null), comp("Component1", null)], [], [page("p", [item("i", "Card")])]);
    expect(nextFreeComponentName(d, "Card")).toBe("Card3");
    expect(nextFreeComponentName(d, "Card", new Set(["Card3"]))).toBe("Card4");
    expect(nextFreeComponentName(d, "Hero")).toBe("Hero");
    expect(suggestedComponentName(d)).toBe("Component2");
    expect(marqueeCandidates(doc, doc.pages[0], null)).toEqual(["f1", "f2"]);
    expect(marqueeCandidates(doc, doc.pages[0], "f1")).toEqual(["card", "w1", "badge", "img"]);
  });
});

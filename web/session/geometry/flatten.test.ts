import { describe, expect, it } from "vitest";
import { applyOps } from "../../document/ops";
import { attrsOf, vectorDoc, type Part } from "./fixtures.test-support";
import { flattenOps, pushDownGroup } from "./flatten";
import { parsePath, pathBounds } from "./path";
import { resolvedPresentation } from "./presentation";

const flattened = (parts: Part[], ids = ["s"], svgAttrs?: Record<string, string>) => {
  const doc = vectorDoc(parts, svgAttrs);
  return applyOps(doc, flattenOps(doc, ids)).doc;
};

describe("flatten transform", () => {
  it("moves a rect under a translated group and removes the group's transform", () => {
    const doc = flattened([{ id: "g", tag: "g", attrs: { transform: "translate(10 20)" }, children: [
      { id: "r1", tag: "rect", attrs: { x: 1, y: 2, width: 5, height: 5 } },
    ] }]);
    expect(attrsOf(doc, "g")).toEqual({});
    expect(attrsOf(doc, "r1")).toEqual({ x: 11, y: 22, width: 5, height: 5 });
  });

  it("turns a rotated rect into a path of its turned outline, with its own transform folded in", () => {
    const doc = flattened([{ id: "g", tag: "g", attrs: { transform: "rotate(90)" }, children: [
      { id: "r1", tag: "rect", attrs: { x: 0, y: 0, width: 10, height: 20, transform: "translate(5 0)", fill: "red" } },
    ] }]);
    const node = doc.nodes.get("r1")!;
    expect(node.kind === "element" && node.tag).toBe("path");
    const attrs = attrsOf(doc, "r1");
    expect(Object.keys(attrs).sort()).toEqual(["d", "fill"]);
    const b = pathBounds(parsePath(String(attrs.d)))!;
    expect([b.x, b.y, b.width, b.height].map((v) => Math.round(v))).toEqual([-20, 5, 20, 10]);
  });

  it.each([
    // A stroke inherited from the svg is scaled from the default width; an unstroked shape gets no width.
    [{ stroke: "red" }, { d: "M0 0 L1 0" }, 3],
    [{}, { d: "M0 0 L1 0", strokeWidth: 2 }, 6],
    [{}, { d: "M0 0 L1 0" }, undefined],
  ])("scales the stroke width with the matrix (svg %j, path %j)", (svgPaint, pathAttrs, width) => {
    const doc = flattened([{ id: "g", tag: "g", attrs: { transform: "scale(3)" }, children: [{ id: "p", tag: "path", attrs: pathAttrs }] }],
      ["s"], { viewBox: "0 0 100 100", ...svgPaint });
    expect(attrsOf(doc, "p").strokeWidth).toBe(width);
    expect(attrsOf(doc, "p").d).toBe("M0 0 L3 0");
  });

  it("gives other elements the matrix as a transform and leaves definitions alone", () => {
    const doc = flattened([{ id: "g", tag: "g", attrs: { transform: "translate(4 0)" }, children: [
      { id: "t", tag: "text", attrs: { x: 0, y: 0 } },
      { id: "c", tag: "rect", attrs: { x: 0, y: 0, width: 1, height: 1, clipPath: "url(#k)" } },
      { id: "d", tag: "defs", children: [{ id: "k", tag: "clipPath", children: [{ id: "kr", tag: "rect", attrs: { x: 0, y: 0, width: 1, height: 1 } }] }] },
    ] }]);
    expect(attrsOf(doc, "t").transform).toBe("translate(4 0)");
    expect(attrsOf(doc, "c")).toMatchObject({ x: 0, transform: "translate(4 0)" });
    expect(attrsOf(doc, "kr")).toEqual({ x: 0, y: 0, width: 1, height: 1 });
  });

  it("finds nothing to flatten without transforms, and reaches the svg through a selected frame", () => {
    const plain = vectorDoc([{ id: "p", tag: "path", attrs: { d: "M0 0 L1 1" } }]);
    expect(flattenOps(plain, ["f1"])).toEqual([]);
    const moved = vectorDoc([{ id: "p", tag: "path", attrs: { d: "M0 0 L1 1", transform: "translate(1 1)" } }]);
    expect(attrsOf(applyOps(moved, flattenOps(moved, ["f1"])).doc, "p")).toEqual({ d: "M1 1 L2 2" });
  });
});

describe("pushing a group down before ungrouping", () => {
  it("moves the transform into the children, copies what they lack and multiplies opacity", () => {
    const doc = vectorDoc([{ id: "g", tag: "g", attrs: { transform: "translate(10 0)", fill: "red", stroke: "blue", opacity: 0.5, mask: "url(#m)" }, children: [
      { id: "a", tag: "circle", attrs: { cx: 0, cy: 0, r: 2, fill: "green", opacity: 0.5 } },
      { id: "b", tag: "g", attrs: { transform: "scale(2)" } },
    ] }]);
    const next = applyOps(doc, pushDownGroup(doc, "g")).doc;
    expect(attrsOf(next, "a")).toEqual({ cx: 10, cy: 0, r: 2, fill: "green", opacity: 0.25, stroke: "blue", mask: "url(#m)" });
    expect(attrsOf(next, "b")).toEqual({ transform: "matrix(2 0 0 2 10 0)", fill: "red", stroke: "blue", mask: "url(#m)", opacity: 0.5 });
    expect(pushDownGroup(doc, "a")).toEqual([]);
  });
});

describe("resolved presentation", () => {
  it("takes the shape's own value, else the nearest ancestor's up to the svg; opacity is never inherited", () => {
    const doc = vectorDoc([{ id: "g", tag: "g", attrs: { fill: "red", opacity: 0.5 }, children: [{ id: "p", tag: "path", attrs: { stroke: "blue" } }] }],
      { viewBox: "0 0 1 1", fillRule: "evenodd" });
    expect(resolvedPresentation(doc, "p", "stroke")).toEqual({ value: "blue", own: true, set: true });
    expect(resolvedPresentation(doc, "p", "fill")).toEqual({ value: "red", own: false, set: true });
    expect(resolvedPresentation(doc, "p", "fillRule")).toEqual({ value: "evenodd", own: false, set: true });
    expect(resolvedPresentation(doc, "p", "opacity")).toEqual({ value: 1, own: false, set: false });
    expect(resolvedPresentation(doc, "p", "strokeWidth")).toEqual({ value: 1, own: false, set: false });
  });
});

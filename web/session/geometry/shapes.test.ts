import { describe, expect, it } from "vitest";
import { parseTransform, rotation, scaling, translation, type Matrix } from "./matrix";
import { parsePath, pathBounds } from "./path";
import { applyMatrixToShape, shapeToPathData, type ShapeAttrs } from "./shapes";

describe("shape outlines", () => {
  it.each([
    ["rect", { x: 10, y: 20, width: 30, height: 40 }, { x: 10, y: 20, width: 30, height: 40 }],
    // Radii beyond half the size are limited, so the outline keeps the rectangle's box.
    ["rect", { x: 0, y: 0, width: 20, height: 10, rx: 50 }, { x: 0, y: 0, width: 20, height: 10 }],
    ["circle", { cx: 5, cy: 5, r: 5 }, { x: 0, y: 0, width: 10, height: 10 }],
    ["ellipse", { cx: 0, cy: 0, rx: 4, ry: 2 }, { x: -4, y: -2, width: 8, height: 4 }],
    ["line", { x1: 1, y1: 2, x2: 3, y2: 8 }, { x: 1, y: 2, width: 2, height: 6 }],
    ["polygon", { points: "0,0 10,0 5,8" }, { x: 0, y: 0, width: 10, height: 8 }],
    ["path", { d: "M2 2 L4 6" }, { x: 2, y: 2, width: 2, height: 4 }],
  ] as [string, ShapeAttrs, object][])("%s %j has the box %j", (tag, attrs, box) => {
    const d = shapeToPathData(tag, attrs);
    expect(d).not.toBeNull();
    const b = pathBounds(parsePath(d!))!;
    for (const [k, v] of Object.entries(box)) expect(b[k as "x"]).toBeCloseTo(v as number, 6);
  });

  it("closes polygons, leaves polylines open, and gives nothing for other tags or unreadable geometry", () => {
    expect(parsePath(shapeToPathData("polygon", { points: "0 0 1 0 1 1" })!)[0].closed).toBe(true);
    expect(parsePath(shapeToPathData("polyline", { points: "0 0 1 0 1 1" })!)[0].closed).toBe(false);
    expect(parsePath(shapeToPathData("rect", { width: 10, height: 10, rx: 2 })!)[0].closed).toBe(true);
    expect(shapeToPathData("text", { x: 1 })).toBeNull();
    expect(shapeToPathData("rect", { width: "50%", height: 10 })).toBeNull();
    expect(shapeToPathData("circle", { cx: 1, cy: 1 })).toBeNull();
  });
});

describe("applying a matrix to a shape", () => {
  it.each([
    ["a translated rect moves its corner", "rect", { x: 10, y: 20, width: 30, height: 40 }, translation(5, -5),
      { set: { x: 15, y: 15, width: 30, height: 40 }, remove: [] }],
    ["a mirrored rect keeps a positive size", "rect", { x: 10, y: 0, width: 30, height: 5, rx: 2 }, scaling(-2, 1),
      { set: { x: -80, y: 0, width: 60, height: 5, rx: 4 }, remove: [] }],
    ["a rotated rect gets a transform", "rect", { x: 0, y: 0, width: 10, height: 10 }, rotation(30),
      { set: { transform: "rotate(30)" }, remove: [] }],
    ["an uneven scale turns a circle into an ellipse", "circle", { cx: 10, cy: 10, r: 5 }, scaling(2, 3),
      { tag: "ellipse", set: { cx: 20, cy: 30, rx: 10, ry: 15 }, remove: ["r"] }],
    ["a rotated circle stays a circle", "circle", { cx: 10, cy: 0, r: 5 }, rotation(90),
      { set: { cx: 0, cy: 10, r: 5 }, remove: [] }],
    ["a skewed ellipse gets a transform", "ellipse", { cx: 0, cy: 0, rx: 5, ry: 2 }, parseTransform("skewX(10)"),
      { set: { transform: "matrix(1 0 0.17633 1 0 0)" }, remove: [] }],
    ["a line maps both ends", "line", { x1: 0, y1: 0, x2: 10, y2: 0 }, rotation(90),
      { set: { x1: 0, y1: 0, x2: 0, y2: 10 }, remove: [] }],
    ["polygon points are printed with 3 decimals", "polygon", { points: "0,0 1,0 0,1" }, scaling(1 / 3),
      { set: { points: "0,0 0.333,0 0,0.333" }, remove: [] }],
    ["a path composes with its own transform", "path", { d: "M0 0", transform: "translate(5 0)" }, translation(5, 0),
      { set: { transform: "translate(10 0)" }, remove: [] }],
    ["a transform that cancels out is removed", "path", { d: "M0 0", transform: "translate(5 0)" }, translation(-5, 0),
      { set: {}, remove: ["transform"] }],
    ["a rect with a percentage keeps its geometry", "rect", { x: "10%", y: 0, width: 10, height: 10 }, translation(1, 1),
      { set: { transform: "translate(1 1)" }, remove: [] }],
  ] as [string, string, ShapeAttrs, Matrix, object][])("%s", (_name, tag, attrs, m, change) => {
    const got = applyMatrixToShape(tag, attrs, m);
    expect(got.tag).toEqual((change as { tag?: string }).tag);
    expect(got.remove).toEqual((change as { remove: string[] }).remove);
    const want = (change as { set: Record<string, unknown> }).set;
    expect(Object.keys(got.set).sort()).toEqual(Object.keys(want).sort());
    for (const [k, v] of Object.entries(want)) {
      if (typeof v === "number") expect(got.set[k]).toBeCloseTo(v, 3);
      else expect(got.set[k]).toBe(v);
    }
  });
});

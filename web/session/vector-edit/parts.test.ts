import { describe, expect, it } from "vitest";
import type { ElementNode } from "../../document/model";
import { rotation, translation, type Matrix } from "../geometry";
import { boxToBox, moveTravel, partChanges, partOps, rotationAngle } from "./parts";

const shape = (tag: string, attrs: Record<string, string>): ElementNode => ({
  kind: "element", id: "s", parentId: "svg", component: "C", tag, className: { classes: [], parts: [] },
  attrs: Object.entries(attrs).map(([name, value]) => ({ name, value: { kind: "literal", value } })), childIds: [],
});

const rect = shape("rect", { x: "10", y: "20", width: "30", height: "40" });
// An svg drawn at twice its user units with its origin at (100, 50) in host pixels.
const doubled: Matrix = [2, 0, 0, 2, 100, 50];
// The same, inside a group turned by 90°.
const turned: Matrix = [0, 2, -2, 0, 100, 50];

describe("a part gesture's host change, conjugated into the part", () => {
  it.each([
    ["a translated rect rewrites x", rect, doubled, translation(20, 0), { set: { x: 20, y: 20, width: 30, height: 40 }, remove: [] }],
    ["a translation inside a turned group moves along the group's axes", rect, turned, translation(20, 0), { set: { x: 10, y: 10, width: 30, height: 40 }, remove: [] }],
    ["a rotated rect gets a transform", rect, doubled, rotation(90, 100, 50), { set: { transform: "rotate(90)" }, remove: [] }],
    ["an uneven scale turns a circle into an ellipse", shape("circle", { cx: "5", cy: "5", r: "5" }), doubled, [2, 0, 0, 1, -100, 0] as Matrix,
      { tag: "ellipse", set: { cx: 10, cy: 5, rx: 10, ry: 5 }, remove: ["r"] }],
  ])("%s", (_name, node, toHost, change, expected) => {
    expect(partChanges([{ node, toHost }], change)).toEqual([expected]);
  });

  it("gives nothing when a part's matrix flattens the plane", () => {
    expect(partChanges([{ node: rect, toHost: [1, 0, 0, 0, 0, 0] }], translation(5, 5))).toBeNull();
  });

  it("writes a new tag with the changed attributes", () => {
    const circle = shape("circle", { cx: "5", cy: "5", r: "5", fill: "red" });
    const [op] = partOps([{ node: circle }], [{ tag: "ellipse", set: { rx: 10, ry: 5 }, remove: ["r"] }]);
    expect(op).toEqual({
      op: "patch", id: "s",
      set: { tag: "ellipse", attrs: [
        { name: "cx", value: { kind: "literal", value: "5" } }, { name: "cy", value: { kind: "literal", value: "5" } },
        { name: "fill", value: { kind: "literal", value: "red" } },
        { name: "rx", value: { kind: "literal", value: 10 } }, { name: "ry", value: { kind: "literal", value: 5 } },
      ] },
    });
  });
});

describe("part gesture measures", () => {
  it.each([
    [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 0, y: 10 }, false, 90],
    [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: Math.cos((97 * Math.PI) / 180), y: Math.sin((97 * Math.PI) / 180) }, true, 90],
    [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: Math.cos((98 * Math.PI) / 180), y: Math.sin((98 * Math.PI) / 180) }, true, 105],
  ])("the turn around %o from %o to %o (Shift %s) is %d°", (centre, from, to, snap, degrees) => {
    expect(rotationAngle(centre, from, to, snap)).toBeCloseTo(degrees);
  });

  it.each([
    [12, -5, false, { x: 12, y: -5 }],
    [12, -5, true, { x: 12, y: 0 }],
    [3, -5, true, { x: 0, y: -5 }],
  ])("travel (%d, %d) with Shift %s moves by %o", (dx, dy, shift, expected) => {
    expect(moveTravel(dx, dy, shift)).toEqual(expected);
  });

  it("maps a start box onto the dragged box", () => {
    expect(boxToBox({ x: 10, y: 10, width: 20, height: 10 }, { x: 0, y: 10, width: 40, height: 5 })).toEqual([2, 0, 0, 0.5, -20, 5]);
  });
});

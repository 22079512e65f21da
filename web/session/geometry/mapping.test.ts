import { describe, expect, it } from "vitest";
import { applyToPoint } from "./matrix";
import { localToSvgMatrix, parseViewBox, svgMapping } from "./mapping";
import { vectorDoc } from "./fixtures.test-support";

const box = { x: 100, y: 50, width: 200, height: 100 };

describe("the SVG mapping", () => {
  it.each([
    // A 100 × 100 view in a 200 × 100 box: meet scales by 1 and centres the free 100 units.
    [undefined, [1, 0, 0, 1, 150, 50]],
    ["xMinYMin meet", [1, 0, 0, 1, 100, 50]],
    ["xMaxYMax meet", [1, 0, 0, 1, 200, 50]],
    ["xMidYMid slice", [2, 0, 0, 2, 100, 0]],
    ["xMinYMax slice", [2, 0, 0, 2, 100, -50]],
    ["none", [2, 0, 0, 1, 100, 50]],
  ])("preserveAspectRatio %j maps as %j", (par, m) => {
    expect(svgMapping({ viewBox: "0 0 100 100", preserveAspectRatio: par, box, scale: 1 })).toEqual(m);
  });

  it("offsets a viewBox origin and falls back to the viewport scale without a usable viewBox", () => {
    const m = svgMapping({ viewBox: "10 10 100 50", preserveAspectRatio: "none", box, scale: 1 });
    expect(applyToPoint(m, { x: 10, y: 10 })).toEqual({ x: 100, y: 50 });
    for (const viewBox of [undefined, "0 0 0 10", "0 0 10", "a b c d"]) {
      expect(svgMapping({ viewBox, box, scale: 2 })).toEqual([2, 0, 0, 2, 100, 50]);
    }
    expect(parseViewBox("0,0,10,-1")).toBeNull();
  });

  it("multiplies the group transforms from the svg down, the part's own only when asked", () => {
    const doc = vectorDoc([{ id: "g", tag: "g", attrs: { transform: "translate(10 0)" }, children: [
      { id: "g2", tag: "g", attrs: { transform: "scale(2)" }, children: [{ id: "p", tag: "path", attrs: { d: "M0 0", transform: "translate(1 1)" } }] },
    ] }]);
    expect(localToSvgMatrix(doc, "p", false)).toEqual([2, 0, 0, 2, 10, 0]);
    expect(localToSvgMatrix(doc, "p", true)).toEqual([2, 0, 0, 2, 12, 2]);
    expect(localToSvgMatrix(doc, "r", true)).toBeNull();
  });
});

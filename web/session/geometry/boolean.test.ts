import paper from "paper/dist/paper-core";
import { describe, expect, it, vi } from "vitest";
import { pathArea, subpathCount } from "./area.test-support";
import { booleanPaths, fitStroke, outlineStroke, type BooleanOperand } from "./boolean";
import { parsePath, pathBounds } from "./path";

const square = (x: number, y: number, size: number, fillRule: "nonzero" | "evenodd" = "nonzero"): BooleanOperand => ({
  d: `M${x} ${y} L${x + size} ${y} L${x + size} ${y + size} L${x} ${y + size} Z`, fillRule,
});
const boundsOf = (d: string | null) => {
  const b = pathBounds(parsePath(d))!;
  return [b.x, b.y, b.x + b.width, b.y + b.height].map((v) => Math.round(v * 100) / 100);
};

describe("boolean operations on path data", () => {
  it.each([
    ["union", [square(0, 0, 10), square(5, 5, 10)], 175, [0, 0, 15, 15]],
    ["intersect", [square(0, 0, 10), square(5, 5, 10)], 25, [5, 5, 10, 10]],
    ["exclude", [square(0, 0, 10), square(5, 5, 10)], 150, [0, 0, 15, 15]],
    // Subtract takes every later operand away from the back-most one.
    ["subtract", [square(0, 0, 30), square(0, 0, 10), square(20, 20, 10)], 700, [0, 0, 30, 30]],
    // The same ring counts as a hole only under the evenodd rule.
    ["intersect", [{ d: `${square(0, 0, 30).d} ${square(10, 10, 10).d}`, fillRule: "evenodd" }, square(0, 0, 30)], 800, [0, 0, 30, 30]],
    ["intersect", [{ d: `${square(0, 0, 30).d} ${square(10, 10, 10).d}`, fillRule: "nonzero" }, square(0, 0, 30)], 900, [0, 0, 30, 30]],
  ] as const)("%s of %j has area %d and bounds %j", (operation, operands, area, bounds) => {
    const d = booleanPaths(operation, operands);
    expect(pathArea(d)).toBeCloseTo(area, 6);
    expect(boundsOf(d)).toEqual(bounds);
  });

  it("gives the empty text for disjoint shapes intersected, and curves stay curves", () => {
    expect(booleanPaths("intersect", [square(0, 0, 10), square(20, 20, 10)])).toBe("");
    const circle = { d: "M0 10 A10 10 0 1 0 20 10 A10 10 0 1 0 0 10 Z", fillRule: "nonzero" as const };
    const d = booleanPaths("union", [circle, square(10, 0, 20)]);
    expect(d).toContain("C");
    // The square covers the circle's right half.
    expect(pathArea(d)).toBeCloseTo(Math.PI * 50 + 400, 0);
  });
});

describe("fitting a freehand stroke", () => {
  it("simplifies many points into few curves through them, open unless asked", () => {
    const points = Array.from({ length: 40 }, (_, i) => ({ x: i * 2, y: Math.sin(i / 6) * 20 }));
    const d = fitStroke(points)!;
    const path = parsePath(d);
    expect(path).toHaveLength(1);
    expect(path[0].closed).toBe(false);
    expect(path[0].anchors.length).toBeLessThan(10);
    expect(boundsOf(d)[0]).toBe(0);
    expect(boundsOf(d)[2]).toBe(78);
    expect(parsePath(fitStroke(points, 2.5, true))[0].closed).toBe(true);
  });

  it("gives nothing for fewer than two points", () => {
    expect(fitStroke([])).toBeNull();
    expect(fitStroke([{ x: 1, y: 1 }])).toBeNull();
  });
});

describe("outlining a stroke", () => {
  const line = "M0 0 L20 0";
  const corner = "M0 0 L10 0 L10 10";
  it.each([
    ["a butt line", line, { width: 2 }, 40, [0, -1, 20, 1], 1],
    ["a square-capped line", line, { width: 2, cap: "square" }, 44, [-1, -1, 21, 1], 1],
    ["a round-capped line", line, { width: 2, cap: "round" }, 40 + Math.PI, [-1, -1, 21, 1], 1],
    // Four units on, two off over 20 units: dashes at 0, 6, 12 and 18 (the last cut to 2).
    ["a dashed line", line, { width: 2, dash: [4, 2] }, 2 * (4 + 4 + 4 + 2), [0, -1, 20, 1], 4],
    ["an odd dash list repeats", line, { width: 2, dash: [5] }, 2 * 10, [0, -1, 15, 1], 2],
    ["a dash offset shifts the pattern", line, { width: 2, dash: [4, 2], dashOffset: 5 }, 2 * (1 + 4 + 4 + 4), [1, -1, 20, 1], 4],
    ["zero dashes draw it whole", line, { width: 2, dash: [0, 0] }, 40, [0, -1, 20, 1], 1],
    // A right angle: the miter reaches the outer corner, the bevel cuts half a unit square off, round lies between.
    ["a mitred corner", corner, { width: 2, join: "miter" }, 40, [0, -1, 11, 10], 1],
    ["a corner over the miter limit", corner, { width: 2, join: "miter", miterLimit: 1.2 }, 39.5, [0, -1, 11, 10], 1],
    ["a bevelled corner", corner, { width: 2, join: "bevel" }, 39.5, [0, -1, 11, 10], 1],
    ["a round corner", corner, { width: 2, join: "round" }, 39 + Math.PI / 4, [0, -1, 11, 10], 1],
    // A closed square outlines as a ring: 12 × 12 outside less 8 × 8 inside.
    ["a closed square", "M0 0 L10 0 L10 10 L0 10 Z", { width: 2 }, 80, [-1, -1, 11, 11], 2],
    ["a dot with round caps", "M5 5 L5 5", { width: 2, cap: "round" }, Math.PI, [4, 4, 6, 6], 1],
  ] as const)("%s", (_name, d, stroke, area, bounds, pieces) => {
    const out = outlineStroke(d, stroke);
    expect(pathArea(out)).toBeCloseTo(area, 1);
    expect(boundsOf(out)).toEqual(bounds);
    expect(subpathCount(out)).toBe(pieces);
  });

  it("follows a curve within the flattening tolerance", () => {
    const out = outlineStroke("M0 10 A10 10 0 1 0 20 10 A10 10 0 1 0 0 10 Z", { width: 2 });
    expect(pathArea(out)).toBeCloseTo(Math.PI * (11 * 11 - 9 * 9), 0);
    expect(boundsOf(out)).toEqual([-1, -1, 21, 21]);
  });

  it.each([[0], [-1], [Number.NaN]])("gives nothing for a stroke width of %d, a dot with butt caps or no data", (width) => {
    expect(outlineStroke("M0 0 L10 0", { width })).toBeNull();
    expect(outlineStroke("M5 5 L5 5", { width: 2 })).toBeNull();
    expect(outlineStroke("", { width: 2 })).toBeNull();
  });
});

describe("outlining when paper.js fails", () => {
  it("falls back to the raw rings when uniting them throws", () => {
    const unite = vi.spyOn(paper.CompoundPath.prototype, "unite").mockImplementation(() => {
      throw new Error("no");
    });
    try {
      const out = outlineStroke("M0 0 L10 0 L10 10 L0 10 Z", { width: 2 });
      expect(unite).toHaveBeenCalled();
      expect(subpathCount(out)).toBe(2);
      // Un-united, the inner ring still runs out to each corner point: 144 less an inner 64 with a unit notch per corner.
      expect(pathArea(out)).toBeCloseTo(84, 6);
    } finally {
      unite.mockRestore();
    }
  });
});

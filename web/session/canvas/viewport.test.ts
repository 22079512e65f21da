import fc from "fast-check";
import { describe, expect, it } from "vitest";
import {
  clampScale, fitViewport, hostRectToWorld, hostToWorld, rectFromPoints, rectsOverlap, sameRect, unionRect, worldRectToHost,
  worldToHost, zoomAt, zoomTo, type Viewport,
} from "./viewport";

describe("zooming", () => {
  it.each([[0, 0.01], [-3, 0.01], [0.5, 0.5], [64, 64], [1000, 64]])("clampScale(%d) = %d", (s, want) => expect(clampScale(s)).toBe(want));

  it("keeps the world point under the pointer for any factor, within the scale limits", () => {
    fc.assert(fc.property(
      fc.double({ min: 0.01, max: 64, noNaN: true }), fc.double({ min: 0.001, max: 1000, noNaN: true }),
      fc.double({ min: -2000, max: 2000, noNaN: true }), fc.double({ min: -2000, max: 2000, noNaN: true }),
      (scale, factor, px, py) => {
        const v: Viewport = { x: 37, y: -12, scale };
        const p = { x: px, y: py };
        const z = zoomAt(v, factor, p);
        expect(z.scale).toBeGreaterThanOrEqual(0.01);
        expect(z.scale).toBeLessThanOrEqual(64);
        const before = hostToWorld(v, p);
        const after = hostToWorld(z, p);
        expect(after.x).toBeCloseTo(before.x, 6);
        expect(after.y).toBeCloseTo(before.y, 6);
      },
    ));
  });

  it("stops at 64 and keeps the point fixed for the clamped factor", () => {
    const v = { x: 100, y: 50, scale: 32 };
    const z = zoomAt(v, 10, { x: 200, y: 150 });
    expect(z).toEqual({ x: 200 - 100 * 2, y: 150 - 100 * 2, scale: 64 });
  });

  it("zoomTo reaches the clamped target scale", () => {
    expect(zoomTo({ x: 0, y: 0, scale: 0.5 }, 2, { x: 10, y: 10 })).toEqual({ x: -30, y: -30, scale: 2 });
    expect(zoomTo({ x: 0, y: 0, scale: 0.5 }, 0, { x: 0, y: 0 }).scale).toBe(0.01);
  });
});

describe("fitViewport", () => {
  it("centres the box at the largest scale that fits inside the margins", () => {
    const v = fitViewport({ x: 100, y: 100, width: 1000, height: 500 }, { width: 628, height: 628 });
    expect(v.scale).toBeCloseTo(0.5);
    expect(worldToHost(v, { x: 600, y: 350 })).toEqual({ x: 314, y: 314 });
  });

  it("stops at the maximum scale, and treats a 0 × 0 box as 1 × 1", () => {
    expect(fitViewport({ x: 10, y: 20, width: 0, height: 0 }, { width: 800, height: 600 })).toEqual({ x: 400 - 10, y: 300 - 20, scale: 1 });
    expect(fitViewport({ x: 0, y: 0, width: 0, height: 0 }, { width: 800, height: 600 }, 64, 4).scale).toBe(4);
  });

  it("in a host smaller than twice the margin uses an available size of 1", () => {
    expect(fitViewport({ x: 0, y: 0, width: 5000, height: 5000 }, { width: 100, height: 100 }).scale).toBe(0.01);
    expect(fitViewport({ x: 0, y: 0, width: 50, height: 50 }, { width: 100, height: 100 }).scale).toBeCloseTo(0.02);
  });
});

describe("conversions and rectangles", () => {
  const v = { x: 80, y: 40, scale: 0.5 };

  it("converts points and rectangles between host and world both ways", () => {
    expect(hostToWorld(v, { x: 180, y: 90 })).toEqual({ x: 200, y: 100 });
    expect(hostRectToWorld(v, { x: 180, y: 90, width: 50, height: 10 })).toEqual({ x: 200, y: 100, width: 100, height: 20 });
    expect(worldRectToHost(v, { x: 200, y: 100, width: 100, height: 20 })).toEqual({ x: 180, y: 90, width: 50, height: 10 });
  });

  it.each<[string, Parameters<typeof sameRect>[0], Parameters<typeof sameRect>[1], boolean]>([
    ["the same object", null, null, true],
    ["equal fields", { x: 1, y: 2, width: 3, height: 4 }, { x: 1, y: 2, width: 3, height: 4 }, true],
    ["one missing", { x: 1, y: 2, width: 3, height: 4 }, null, false],
    ["a different height", { x: 1, y: 2, width: 3, height: 4 }, { x: 1, y: 2, width: 3, height: 5 }, false],
  ])("sameRect: %s", (_n, a, b, same) => expect(sameRect(a, b)).toBe(same));

  it("unions, spans and overlaps", () => {
    expect(unionRect([])).toBeNull();
    expect(unionRect([{ x: 10, y: 10, width: 5, height: 5 }, { x: -5, y: 12, width: 2, height: 20 }])).toEqual({ x: -5, y: 10, width: 20, height: 22 });
    expect(rectFromPoints({ x: 10, y: 2 }, { x: 4, y: 8 })).toEqual({ x: 4, y: 2, width: 6, height: 6 });
    const a = { x: 0, y: 0, width: 10, height: 10 };
    expect(rectsOverlap(a, { x: 10, y: 0, width: 5, height: 5 })).toBe(false);
    expect(rectsOverlap(a, { x: 0, y: 10, width: 5, height: 5 })).toBe(false);
    expect(rectsOverlap(a, { x: 9.5, y: 9.5, width: 5, height: 5 })).toBe(true);
    expect(rectsOverlap(a, { x: 2, y: 2, width: 1, height: 1 })).toBe(true);
  });
});

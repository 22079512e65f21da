import { describe, expect, it } from "vitest";
import { parsePath, pathBounds, printPath, segmentCubic, translatePath, type Path } from "./path";

describe("reading and printing path data", () => {
  it.each([
    // A straight closing segment is left out before Z, and a last anchor on the start is merged into it.
    ["M0 0 L10 0 L10 10 L0 10 Z", "M0 0 L10 0 L10 10 L0 10 Z"],
    ["M0 0 L10 0 L10 10 L0 0 Z", "M0 0 L10 0 L10 10 Z"],
    ["m 5 5 h 10 v 10 H 5 z", "M5 5 L15 5 L15 15 L5 15 Z"],
    // A curved closing segment keeps its cubic, its handle moved to the first anchor.
    ["M0 0 L10 0 C10 5 5 10 0 0 Z", "M0 0 L10 0 C10 5 5 10 0 0 Z"],
    // A cubic whose handles sit on their anchors is straight.
    ["M0 0 C0 0 10 10 10 10", "M0 0 L10 10"],
    // Quadratics are raised to cubics with control points two thirds towards the quadratic control.
    ["M0 0 Q 15 30 30 0", "M0 0 C10 20 20 20 30 0"],
    // Numbers are rounded to two decimals, trailing zeros and minus zero dropped.
    ["M0.004 -0.001 L1.235 2.5", "M0 0 L1.24 2.5"],
    // A drawing command after Z starts a new subpath at the last start point.
    ["M1 1 L2 2 Z L5 5", "M1 1 L2 2 Z M1 1 L5 5"],
    ["M0 0 L4 0 M10 10 L20 10", "M0 0 L4 0 M10 10 L20 10"],
  ])("%s prints as %s", (d, printed) => {
    expect(printPath(parsePath(d))).toBe(printed);
  });

  it("reads handles as absolute points and a closing duplicate's in handle onto the first anchor", () => {
    const path = parsePath("M0 0 C0 -5 10 -5 10 0 C10 5 0 5 0 0 Z");
    expect(path).toHaveLength(1);
    const [sub] = path;
    expect(sub.closed).toBe(true);
    expect(sub.anchors).toEqual([
      { x: 0, y: 0, in: { x: 0, y: 5 }, out: { x: 0, y: -5 } },
      { x: 10, y: 0, in: { x: 10, y: -5 }, out: { x: 10, y: 5 } },
    ]);
    expect(segmentCubic(sub, 1)).toEqual([{ x: 10, y: 0 }, { x: 10, y: 5 }, { x: 0, y: 5 }, { x: 0, y: 0 }]);
  });

  it("turns arcs into cubics that pass through the arc's extreme", () => {
    const b = pathBounds(parsePath("M0 0 A5 5 0 0 1 10 0"));
    expect(b).not.toBeNull();
    expect(b!.x).toBeCloseTo(0, 6);
    expect(b!.width).toBeCloseTo(10, 6);
    expect(b!.y).toBeCloseTo(-5, 3);
    expect(b!.height).toBeCloseTo(5, 3);
  });

  it.each([[""], ["garbage"], ["L5 5"], [undefined], ["M"]])("broken data %j reads as nothing without throwing", (d) => {
    expect(parsePath(d as string)).toEqual([]);
  });

  it("keeps what came before a fault, as a browser draws it", () => {
    expect(printPath(parsePath("M0 0 L10 10 L5 x"))).toBe("M0 0 L10 10");
  });

  it("prints at the asked precision", () => {
    expect(printPath(parsePath("M0.12345 1 L2 3"), 3)).toBe("M0.123 1 L2 3");
  });
});

describe("path bounds", () => {
  it("include a cubic's extrema beyond its anchors, not its handles", () => {
    // Handles reach y = -40 but the curve itself peaks at y = -30.
    const b = pathBounds(parsePath("M0 0 C0 -40 100 -40 100 0"))!;
    expect(b.x).toBe(0);
    expect(b.width).toBe(100);
    expect(b.y).toBeCloseTo(-30, 9);
    expect(b.height).toBeCloseTo(30, 9);
  });

  it("are null for an empty path and follow a translation", () => {
    expect(pathBounds([])).toBeNull();
    const path: Path = parsePath("M1 2 L4 8");
    expect(pathBounds(translatePath(path, 10, -2))).toEqual({ x: 11, y: 0, width: 3, height: 6 });
  });
});

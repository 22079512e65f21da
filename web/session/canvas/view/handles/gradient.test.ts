import { describe, expect, it } from "vitest";
import { angleAt, angleHandleAt, gradientLine, gradientOf, percentOnLine, pointOnLine } from "./gradient";

const box = { x: 0, y: 0, width: 200, height: 100 };

describe("gradient handles", () => {
  it.each([
    ["a linear line at 90° spans the width", { type: "linear", angle: 90 }, { start: { x: 0, y: 50 }, end: { x: 200, y: 50 } }],
    ["a linear line at 0° runs upwards over the height", { type: "linear", angle: 0 }, { start: { x: 100, y: 100 }, end: { x: 100, y: 0 } }],
    ["a radial line runs right from the centre to the corner distance", { type: "radial", angle: 0 }, { start: { x: 100, y: 50 }, end: { x: 100 + Math.hypot(100, 50), y: 50 } }],
  ])("%s", (_name, fill, expected) => {
    const line = gradientLine(fill, box);
    for (const end of ["start", "end"] as const) {
      expect(line[end].x).toBeCloseTo(expected[end].x);
      expect(line[end].y).toBeCloseTo(expected[end].y);
    }
  });

  it.each([
    ["straight right of the centre", { x: 190, y: 50 }, false, 90],
    ["97° with Shift", { x: 100 + Math.sin((97 * Math.PI) / 180) * 40, y: 50 - Math.cos((97 * Math.PI) / 180) * 40 }, true, 90],
    ["97° without Shift", { x: 100 + Math.sin((97 * Math.PI) / 180) * 40, y: 50 - Math.cos((97 * Math.PI) / 180) * 40 }, false, 97],
    ["up and a little left, normalised", { x: 99, y: 0 }, false, 359],
  ])("the angle handle dragged %s gives %d", (_name, point, snap, expected) => {
    expect(angleAt(box, point, snap)).toBe(expected);
  });

  it("puts stops on the line, projects points back clamped, and the angle handle 6 % beyond the end", () => {
    const line = gradientLine({ type: "linear", angle: 90 }, box);
    const near = (p: { x: number; y: number }) => ({ x: expect.closeTo(p.x, 6), y: expect.closeTo(p.y, 6) });
    expect(pointOnLine(line, 25)).toEqual(near({ x: 50, y: 50 }));
    expect(percentOnLine(line, { x: 33.333, y: 90 })).toBe(16.67);
    expect(percentOnLine(line, { x: -40, y: 0 })).toBe(0);
    expect(percentOnLine(line, { x: 400, y: 0 })).toBe(100);
    expect(angleHandleAt(line)).toEqual(near({ x: 212, y: 50 }));
  });

  it("reads the gradient of an editor fill and of a bare gradient, nothing of other fills", () => {
    const g = { type: "linear", angle: 45, stops: [{ at: 0, colour: "#000" }] };
    expect(gradientOf({ kind: "gradient", gradient: g, visible: true })).toBe(g);
    expect(gradientOf(g)).toBe(g);
    expect(gradientOf({ kind: "solid", colour: "#fff" })).toBeNull();
  });
});

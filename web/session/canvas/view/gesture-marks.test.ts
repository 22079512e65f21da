import { describe, expect, it } from "vitest";
import { dropLinePaint, gapPaint, guidePaint } from "./gesture-marks";

describe("snap mark geometry in host pixels", () => {
  const view = (x: number, y: number, scale: number) => ({ x, y, scale });

  it.each([
    ["a vertical guide at scale 1", { axis: "x", at: 10, from: 0, to: 100 }, view(0, 0, 1), { x: 9.5, y: 0, width: 1, height: 100 }],
    ["a vertical guide drawn upwards, panned, at scale 2", { axis: "x", at: 10, from: 100, to: 20 }, view(50, -4, 2), { x: 69.5, y: 36, width: 1, height: 160 }],
    ["a horizontal guide at scale 0.5", { axis: "y", at: 40, from: -20, to: 60 }, view(5, 5, 0.5), { x: -5, y: 24.5, width: 40, height: 1 }],
  ] as const)("%s", (_, guide, v, box) => {
    expect(guidePaint(guide, v)).toEqual({ boxes: [box], label: null });
  });

  it.each([
    ["a horizontal gap, not equal: its line only", { axis: "x", from: 20, to: 44, at: 5, equal: false }, view(50, 0, 1),
      [{ x: 70, y: 4.5, width: 24, height: 1 }], { text: "24", x: 82, y: 5 }],
    ["an equal horizontal gap at scale 2: caps across both ends", { axis: "x", from: 20, to: 44, at: 5, equal: true }, view(50, 0, 2),
      [{ x: 90, y: 9.5, width: 48, height: 1 }, { x: 89.5, y: 7, width: 1, height: 6 }, { x: 137.5, y: 7, width: 1, height: 6 }], { text: "24", x: 114, y: 10 }],
    ["an equal vertical gap at scale 0.5, its length rounded", { axis: "y", from: 10, to: 18.6, at: 100, equal: true }, view(0, 20, 0.5),
      [{ x: 49.5, y: 25, width: 1, height: 4.3 }, { x: 47, y: 24.5, width: 6, height: 1 }, { x: 47, y: 28.8, width: 6, height: 1 }], { text: "9", x: 50, y: 27.15 }],
  ] as const)("%s", (_, gap, v, boxes, label) => {
    const paint = gapPaint(gap, v);
    expect(paint.boxes.length).toBe(boxes.length);
    paint.boxes.forEach((b, i) => {
      for (const k of ["x", "y", "width", "height"] as const) expect(b[k]).toBeCloseTo(boxes[i][k], 6);
    });
    expect(paint.label?.text).toBe(label.text);
    expect(paint.label?.x).toBeCloseTo(label.x, 6);
    expect(paint.label?.y).toBeCloseTo(label.y, 6);
  });

  it.each([
    ["a horizontal drop line, drawn right to left", { x1: 120, y1: 40, x2: 20, y2: 40 }, { x: 20, y: 39, width: 100, height: 2 }],
    ["a vertical drop line", { x1: 60, y1: 10, x2: 60, y2: 70 }, { x: 59, y: 10, width: 2, height: 60 }],
  ] as const)("%s", (_, line, box) => {
    expect(dropLinePaint(line)).toEqual({ boxes: [box], label: null });
  });
});

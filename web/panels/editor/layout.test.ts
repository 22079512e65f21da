import { describe, expect, it } from "vitest";
import { clampPropertiesWidth, draggedWidth, keyedWidth, layoutVariables, parseZoomLevel, zoomPercent } from "./layout";

describe("properties width", () => {
  it.each([
    ["drag 100 px left from 240", draggedWidth(240, 500, 400), 340],
    ["drag 300 px left from 240", draggedWidth(240, 500, 200), 420],
    ["drag 100 px right from 240", draggedWidth(240, 500, 600), 200],
    ["drag 10.4 px left from 240", draggedWidth(240, 500, 489.6), 250],
    ["stored 1000", clampPropertiesWidth(1000), 420],
    ["stored -5", clampPropertiesWidth(-5), 200],
    ["stored 300.6", clampPropertiesWidth(300.6), 301],
    ["stored text", clampPropertiesWidth("300"), 240],
    ["stored null", clampPropertiesWidth(null), 240],
    ["stored NaN", clampPropertiesWidth(Number.NaN), 240],
    ["stored Infinity", clampPropertiesWidth(Number.POSITIVE_INFINITY), 240],
    ["stored object", clampPropertiesWidth({ width: 300 }), 240],
  ])("%s gives %s", (_what, got, want) => expect(got).toBe(want));

  it.each([
    ["ArrowLeft", false, 248],
    ["ArrowLeft", true, 272],
    ["ArrowRight", false, 232],
    ["ArrowRight", true, 208],
    ["ArrowUp", false, null],
    ["Enter", false, null],
  ])("%s (Shift %s) on the handle from 240 gives %s", (key, shift, want) => expect(keyedWidth(240, key, shift)).toBe(want));

  it("stops the keys at the limits", () => {
    expect(keyedWidth(415, "ArrowLeft", true)).toBe(420);
    expect(keyedWidth(205, "ArrowRight", false)).toBe(200);
  });
});

describe("layout variables", () => {
  it("moves the rail to the gap with the sidebar closed and keeps only the edge with the right side closed", () => {
    const open = layoutVariables(true, true, 300);
    expect(open["--rail-left"]).toBe("calc(var(--sidebar-w) + var(--gap))");
    expect(open["--props-w"]).toBe("300px");
    expect(open["--right-slot"]).toBe("calc(var(--gap) + var(--props-w) + var(--edge))");
    const closed = layoutVariables(false, false, 300);
    expect(closed["--rail-left"]).toBe("var(--gap)");
    expect(closed["--right-slot"]).toBe("var(--edge)");
    expect(closed["--beside-rail"]).toBe(open["--beside-rail"]);
  });
});

describe("typed zoom level", () => {
  it.each([
    ["2x", 2],
    [" 2X ", 2],
    ["0.5x", 0.5],
    ["50", 0.5],
    ["150%", 1.5],
    [" 150 % ", 1.5],
    ["12.5%", 0.125],
    [".5x", 0.5],
  ])("%j zooms to %s", (text, scale) => expect(parseZoomLevel(text)).toBeCloseTo(scale, 10));

  it.each(["0", "-20%", "0x", "", "%", "x", "abc", "1e999", "0x10", "50%%", "2xx", "Infinity"])("%j is refused", (text) => {
    expect(parseZoomLevel(text)).toBeNull();
  });

  it("shows the scale as a whole percentage", () => {
    expect(zoomPercent(0.45)).toBe(45);
    expect(zoomPercent(1.006)).toBe(101);
    expect(zoomPercent(0.333)).toBe(33);
  });
});

import { describe, expect, it } from "vitest";
import { affectedSides, gapBoxes, handleCursorOf, paddingStrips, spacingHandles, spacingValue, type SpacingTarget } from "./spacing";

const top: SpacingTarget = { kind: "padding", side: "top" };
const gap: SpacingTarget = { kind: "gap" };

describe("spacing drag values", () => {
  it.each([
    ["top padding dragged down 10 px at scale 2 from 16", top, "y", 16, { x: 0, y: 10 }, 2, 21],
    ["top padding dragged outward past zero", top, "y", 4, { x: 0, y: -40 }, 1, 0],
    ["bottom padding counts upward travel", { kind: "padding", side: "bottom" }, "y", 8, { x: 0, y: -6 }, 1, 14],
    ["right padding counts leftward travel", { kind: "padding", side: "right" }, "y", 8, { x: -6, y: 30 }, 1, 14],
    ["left padding counts rightward travel", { kind: "padding", side: "left" }, "y", 8, { x: 3, y: 0 }, 1, 11],
    ["a row's gap follows x", gap, "x", 12, { x: 7, y: 40 }, 1, 19],
    ["a column's gap follows y", gap, "y", 12, { x: 40, y: -5 }, 1, 7],
    ["rounds to whole pixels", top, "y", 16, { x: 0, y: 3 }, 2, 18],
  ] as const)("%s", (_name, target, axis, start, travel, scale, expected) => {
    expect(spacingValue(target as SpacingTarget, axis, start, travel, scale)).toBe(expected);
  });

  it.each([
    [false, false, ["top"]],
    [true, false, ["top", "bottom"]],
    [true, true, ["top", "right", "bottom", "left"]],
    [false, true, ["top"]],
  ])("Option %s and Shift %s set %o", (alt, shift, sides) => {
    expect(affectedSides("top", alt, shift)).toEqual(sides);
  });

  it("drags along x for left and right padding and a row's gaps", () => {
    expect([handleCursorOf(top, "x"), handleCursorOf({ kind: "padding", side: "left" }, "y"), handleCursorOf(gap, "x"), handleCursorOf(gap, "y")])
      .toEqual(["ns-resize", "ew-resize", "ew-resize", "ns-resize"]);
  });
});

describe("spacing geometry", () => {
  const none = { top: 0, right: 0, bottom: 0, left: 0 };

  it("splits the box inside the border into strips as thick as the padding times the scale", () => {
    const strips = paddingStrips({ x: 0, y: 0, width: 200, height: 100 }, { ...none, top: 1, left: 1, right: 1, bottom: 1 }, { top: 8, right: 4, bottom: 2, left: 6 }, 2);
    expect(strips).toEqual([
      { side: "top", box: { x: 2, y: 2, width: 196, height: 16 }, value: 8 },
      { side: "right", box: { x: 190, y: 18, width: 8, height: 76 }, value: 4 },
      { side: "bottom", box: { x: 2, y: 94, width: 196, height: 4 }, value: 2 },
      { side: "left", box: { x: 2, y: 18, width: 12, height: 76 }, value: 6 },
    ]);
  });

  it("puts a padding handle mid-strip, half the strip or at least 10 px inside the outer edge", () => {
    const strips = paddingStrips({ x: 0, y: 0, width: 200, height: 100 }, none, { top: 40, right: 0, bottom: 4, left: 0 }, 1);
    const handles = spacingHandles({ id: "f", axis: "x", padding: strips, gaps: [], gap: 0 });
    expect(handles.find((h) => h.key === "padding-top")).toMatchObject({ centre: { x: 100, y: 20 }, along: "x", value: 40 });
    expect(handles.find((h) => h.key === "padding-bottom")).toMatchObject({ centre: { x: 100, y: 90 }, along: "x" });
    expect(handles.find((h) => h.key === "padding-left")).toMatchObject({ centre: { x: 10, y: 68 }, along: "y" });
  });

  it("makes gap boxes between sorted neighbours, none where they overlap by more than 0.5 px", () => {
    const content = { x: 0, y: 10, width: 300, height: 50 };
    const children = [{ x: 100, y: 10, width: 40, height: 50 }, { x: 0, y: 10, width: 40, height: 50 }, { x: 139.6, y: 10, width: 40, height: 50 }, { x: 179, y: 10, width: 40, height: 50 }];
    expect(gapBoxes(children, "x", content)).toEqual([
      { x: 40, y: 10, width: 60, height: 50 },
      { x: 140, y: 10, width: 0, height: 50 },
    ]);
    const handles = spacingHandles({ id: "f", axis: "x", padding: [], gaps: gapBoxes(children, "x", content), gap: 12 });
    expect(handles[0]).toMatchObject({ key: "gap-0", centre: { x: 70, y: 35 }, along: "y", value: 12 });
  });
});

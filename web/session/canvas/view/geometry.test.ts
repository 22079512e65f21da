import { describe, expect, it } from "vitest";
import { initialUiState } from "../ui-store";
import {
  boxModelStrips, columnBands, distanceLines, dotGridOpacity, frameComponentName, handleCursor, handlesShown, inputCursor, labelBox,
  parseLayoutGrid, patternOffset, pixelGridShown, resizeHandles, sizeBadgeAnchor, sizeBadgeText, squareGridStep, storiesButtonShown, textResizeMode,
} from "./geometry";
import { parseViewPreferences } from "./preferences";

const box = { x: 100, y: 50, width: 200, height: 80 };

describe("resize handles", () => {
  it.each([
    ["nw", 100, 50, "nwse-resize"],
    ["n", 200, 50, "ns-resize"],
    ["ne", 300, 50, "nesw-resize"],
    ["e", 300, 90, "ew-resize"],
    ["se", 300, 130, "nwse-resize"],
    ["s", 200, 130, "ns-resize"],
    ["sw", 100, 130, "nesw-resize"],
    ["w", 100, 90, "ew-resize"],
  ] as const)("%s is centred at %d, %d with %s", (name, x, y, cursor) => {
    const handle = resizeHandles(box).find((h) => h.name === name);
    expect(handle).toEqual({ name, x, y, cursor });
    expect(handleCursor(name)).toBe(cursor);
  });

  it("are eight, in order", () => {
    expect(resizeHandles(box).map((h) => h.name)).toEqual(["nw", "n", "ne", "e", "se", "s", "sw", "w"]);
  });

  it.each([
    [["a"], null, false, true],
    [["a", "b"], null, false, false],
    [[], null, false, false],
    [["a"], "t", false, false],
    [["a"], null, true, false],
  ])("selection %j, editing %s, gesture %s: shown %s", (selection, editingText, gesture, shown) => {
    expect(handlesShown({ selection, editingText, gesture })).toBe(shown);
  });
});

describe("distance lines", () => {
  it("a sibling 24 design px to the right at scale 2 gives one line labelled 24", () => {
    const s = { x: 100, y: 100, width: 100, height: 60 };
    const t = { x: 248, y: 100, width: 100, height: 60 };
    expect(distanceLines(s, t, 2)).toEqual([{ x1: 200, y1: 130, x2: 248, y2: 130, label: 24 }]);
  });

  it("a target containing the selection gives four lines at the selection's centre lines", () => {
    const t = { x: 0, y: 0, width: 400, height: 300 };
    const s = { x: 100, y: 50, width: 100, height: 100 };
    expect(distanceLines(s, t, 1)).toEqual([
      { x1: 0, y1: 100, x2: 100, y2: 100, label: 100 },
      { x1: 200, y1: 100, x2: 400, y2: 100, label: 200 },
      { x1: 150, y1: 0, x2: 150, y2: 50, label: 50 },
      { x1: 150, y1: 150, x2: 150, y2: 300, label: 150 },
    ]);
  });

  it("a selection containing the target measures from the target outwards", () => {
    const s = { x: 0, y: 0, width: 400, height: 300 };
    const t = { x: 100, y: 50, width: 100, height: 100 };
    expect(distanceLines(s, t, 2).map((l) => l.label)).toEqual([50, 100, 25, 75]);
  });

  it("boxes apart on both axes get one line per gap, at the selection's middle where ranges do not overlap", () => {
    const s = { x: 0, y: 0, width: 100, height: 100 };
    const t = { x: 150, y: 200, width: 50, height: 50 };
    expect(distanceLines(s, t, 1)).toEqual([
      { x1: 100, y1: 50, x2: 150, y2: 50, label: 50 },
      { x1: 50, y1: 100, x2: 50, y2: 200, label: 100 },
    ]);
  });

  it("a target to the left draws at the middle of the overlaps", () => {
    const s = { x: 200, y: 100, width: 100, height: 100 };
    const t = { x: 0, y: 150, width: 100, height: 100 };
    expect(distanceLines(s, t, 1)).toEqual([{ x1: 100, y1: 175, x2: 200, y2: 175, label: 100 }]);
  });

  it("overlapping boxes without a gap fall back to the inside rule", () => {
    const s = { x: 0, y: 0, width: 100, height: 100 };
    const t = { x: 50, y: 50, width: 100, height: 100 };
    expect(distanceLines(s, t, 1).map((l) => l.label)).toEqual([50, 50, 50, 50]);
  });

  it("lines whose label would be 0 are left out", () => {
    const t = { x: 0, y: 0, width: 100, height: 100 };
    const s = { x: 0, y: 0.25, width: 50, height: 99.5 };
    expect(distanceLines(s, t, 1)).toEqual([{ x1: 50, y1: 50, x2: 100, y2: 50, label: 50 }]);
  });
});

describe("grids", () => {
  it.each([
    [5, false, 0],
    [6, false, 0],
    [7, false, 0.5],
    [7, true, 0.5],
    [8, false, 1],
    [8, true, 0],
    [20, false, 1],
  ])("at scale %d with pixel preview %s the dot grid's opacity is %d", (scale, pixelPreview, opacity) => {
    expect(dotGridOpacity(scale, pixelPreview)).toBe(opacity);
  });

  it.each([
    [7.99, true, false],
    [8, true, true],
    [8, false, false],
  ])("at scale %d with pixel preview %s the pixel grid shows: %s", (scale, on, shown) => {
    expect(pixelGridShown(on, scale)).toBe(shown);
  });

  it.each([
    ["columns 12 24 32", { kind: "columns", count: 12, gutter: 24, margin: 32 }],
    ["grid 8", { kind: "grid", size: 8 }],
    ["columns 12 24", null],
    ["columns  12 24 32", null],
    ["columns 0 24 32", null],
    ["grid -1", null],
    ["grid x", null],
    ["rows 3", null],
    ["", null],
    [null, null],
  ])("the layout grid %j reads as %j", (text, grid) => {
    expect(parseLayoutGrid(text)).toEqual(grid);
  });

  it("column bands of 4 columns, gutter 20, margin 10 over 450 px at scale 2", () => {
    // (450 − 20 − 60) ÷ 4 = 92.5 design pixels each.
    expect(columnBands({ count: 4, gutter: 20, margin: 10 }, 450, 2)).toEqual([
      { x: 20, width: 185 },
      { x: 245, width: 185 },
      { x: 470, width: 185 },
      { x: 695, width: 185 },
    ]);
  });

  it.each([
    [{ count: 12, gutter: 24, margin: 32 }, 300],
    [{ count: 2, gutter: 0, margin: 50 }, 100],
  ])("no bands when the column width is not positive (%j over %d)", (grid, width) => {
    expect(columnBands(grid, width, 1)).toEqual([]);
  });

  it.each([
    [8, 1, 8],
    [8, 0.5, 4],
    [8, 0.45, null],
  ])("a square grid of %d at scale %d draws every %j px", (size, scale, step) => {
    expect(squareGridStep(size, scale)).toBe(step);
  });

  it.each([
    [80, 8, 0],
    [83, 8, 3],
    [-3, 8, 5],
  ])("a pattern at offset %d with cell %d starts at %d", (offset, cell, start) => {
    expect(patternOffset(offset, cell)).toBe(start);
  });
});

describe("frame labels", () => {
  it.each([
    [15, false],
    [16, true],
  ])("a frame %d px wide on screen has a label: %s", (width, shown) => {
    const label = labelBox({ x: 10, y: 100, width, height: 40 });
    expect(label !== null).toBe(shown);
    if (label) expect(label).toEqual({ x: 10, y: 80, width, height: 16 });
  });

  it.each([
    [119, true, false, false],
    [120, true, false, true],
    [300, false, false, false],
    [300, true, true, false],
  ])("a %d px frame with stories %s, read-only %s, shows the Stories button: %s", (width, stories, readOnly, shown) => {
    expect(storiesButtonShown({ stories, box: { x: 0, y: 0, width, height: 100 } }, readOnly)).toBe(shown);
  });

  it.each([
    ["my card 2", "MyCard2"],
    ["hero section", "HeroSection"],
    ["2col", "Frame2col"],
    ["  Pricing—Table ", "PricingTable"],
    ["", "Frame"],
    ["élan", "FrameÉlan"],
  ])("the name %j becomes the component name %s", (text, name) => {
    expect(frameComponentName(text)).toBe(name);
  });
});

describe("size badge", () => {
  it("shows the union's size in design pixels, rounded, 8 px below its middle", () => {
    expect(sizeBadgeText({ x: 0, y: 0, width: 201, height: 99 }, 2)).toBe("101 × 50");
    expect(sizeBadgeAnchor(box)).toEqual({ x: 200, y: 138 });
  });

  it.each([
    [{ whiteSpace: "nowrap" }, "auto-width"],
    [{ whiteSpace: "nowrap", width: "fit" }, "auto-width"],
    [{ whiteSpace: "nowrap", width: "auto" }, "auto-width"],
    [{ whiteSpace: "nowrap", width: 120 }, "auto-height"],
    [{ whiteSpace: "nowrap", width: 120, height: 40 }, "fixed"],
    [{ height: 40 }, "fixed"],
    [{ height: "full" }, "auto-height"],
    [{}, "auto-height"],
  ])("text classes reading %j size as %s", (props, mode) => {
    expect(textResizeMode(props)).toBe(mode);
  });
});

describe("input layer cursor", () => {
  const base = initialUiState();
  it.each([
    [{ dragCursor: "grabbing", tool: "text" }, "grabbing"],
    [{ spaceHeld: true }, "grab"],
    [{ readOnly: { title: "v1", exit: () => {} } }, "grab"],
    [{ tool: "hand" }, "grab"],
    [{ tool: "text" }, "text"],
    [{ tool: "select", edgeCursor: "ew-resize" }, "ew-resize"],
    [{ tool: "select" }, "default"],
    [{ tool: "rectangle" }, "crosshair"],
    [{ tool: "comment" }, "crosshair"],
  ] as const)("%j shows %s", (changes, cursor) => {
    expect(inputCursor({ ...base, ...changes })).toBe(cursor);
  });
});

describe("box-model strips", () => {
  it("pads inside the border, spans the sides between the top and bottom padding and widens the margins", () => {
    const strips = boxModelStrips(
      { x: 0, y: 0, width: 100, height: 60 },
      { top: 10, right: 5, bottom: 4, left: 5 },
      { top: 8, right: 2, bottom: 0, left: -3 },
      { top: 1, right: 1, bottom: 1, left: 1 },
      1,
    );
    expect(strips).toEqual([
      { kind: "padding", label: 10, box: { x: 1, y: 1, width: 98, height: 10 } },
      { kind: "padding", label: 4, box: { x: 1, y: 55, width: 98, height: 4 } },
      { kind: "padding", label: 5, box: { x: 1, y: 11, width: 5, height: 44 } },
      { kind: "padding", label: 5, box: { x: 94, y: 11, width: 5, height: 44 } },
      { kind: "margin", label: 8, box: { x: 0, y: -8, width: 102, height: 8 } },
      { kind: "margin", label: 2, box: { x: 100, y: 0, width: 2, height: 60 } },
    ]);
  });

  it("labels values to one decimal and scales the strips", () => {
    const [strip] = boxModelStrips({ x: 0, y: 0, width: 200, height: 100 }, { top: 12.345, right: 0, bottom: 0, left: 0 }, { top: 0, right: 0, bottom: 0, left: 0 }, { top: 0, right: 0, bottom: 0, left: 0 }, 2);
    expect(strip).toEqual({ kind: "padding", label: 12.3, box: { x: 0, y: 0, width: 200, height: 24.69 } });
  });
});

describe("view preferences", () => {
  it.each([
    [null, { pixelPreview: false, layoutGrids: true }],
    ["not json", { pixelPreview: false, layoutGrids: true }],
    ["[]", { pixelPreview: false, layoutGrids: true }],
    ['{"view":{"pixelPreview":true,"layoutGrids":false}}', { pixelPreview: true, layoutGrids: false }],
    ['{"view":{"pixelPreview":"yes"}}', { pixelPreview: false, layoutGrids: true }],
    ['{"view":[true]}', { pixelPreview: false, layoutGrids: true }],
    ['{"version":1,"view.pixelPreview":true,"view.layoutGrids":false}', { pixelPreview: true, layoutGrids: false }],
    ['{"view.pixelPreview":false,"view":{"pixelPreview":true}}', { pixelPreview: false, layoutGrids: true }],
    ['{"view.layoutGrids":"no","view":{"layoutGrids":false}}', { pixelPreview: false, layoutGrids: false }],
  ])("the stored record %j reads as %j", (text, prefs) => {
    expect(parseViewPreferences(text)).toEqual(prefs);
  });
});

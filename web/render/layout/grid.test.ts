import { afterEach, describe, expect, it } from "vitest";
import { SceneGraph, type SceneNode } from "../scene";
import { computeAllLayouts, computeLayout, liveYogaNodes, setTextMeasurer } from "./layout";
import { layoutGrid, MAX_TRACKS } from "./grid";

afterEach(() => setTextMeasurer(null));

type Kid = Partial<SceneNode> & { type?: SceneNode["type"] };
const fixed = (value: number) => ({ kind: "FIXED" as const, value });
const fr = (value: number) => ({ kind: "FLEX" as const, value });
const auto = { kind: "AUTO" as const, value: 0 };
const at = (column: number, row: number, columnSpan = 1, rowSpan = 1) => ({ column, row, columnSpan, rowSpan });

function grid(fields: Partial<SceneNode>, children: Kid[]) {
  const s = new SceneGraph();
  const page = s.getPages()[0];
  const g = s.createNode("FRAME", page.id, { layoutMode: "GRID", width: 300, height: 0, ...fields })!;
  const kids = children.map(({ type, ...c }) => s.createNode(type ?? "RECTANGLE", g.id, c)!);
  return { s, g, kids };
}

const box = (n: SceneNode) => [n.x, n.y, n.width, n.height].map((v) => Math.round(v * 1000) / 1000);
const sq = (size: number, more: Kid = {}): Kid => ({ width: size, height: size, ...more });

describe("grid auto layout", () => {
  it("sizes tracks, gaps, spans, placement and alignment", () => {
    const cases: Array<{ name: string; grid: Partial<SceneNode>; children: Kid[]; gridBox: number[]; boxes: number[][] }> = [
      {
        name: "fixed columns with gaps and padding; rows hug their items",
        grid: { gridTemplateColumns: [fixed(100), fixed(50)], gridColumnGap: 10, gridRowGap: 6, paddingLeft: 5, paddingTop: 5, paddingRight: 5, paddingBottom: 5 },
        children: [sq(20), sq(30), sq(10)],
        gridBox: [0, 0, 300, 5 + 30 + 6 + 10 + 5], boxes: [[5, 5, 20, 20], [115, 5, 30, 30], [5, 41, 10, 10]],
      },
      {
        name: "flexible columns share what the fixed and auto ones leave, gaps taken first",
        grid: { width: 330, gridTemplateColumns: [fixed(50), auto, fr(1), fr(2)], gridColumnGap: 10, gridTemplateRows: [fixed(40)], height: 40 },
        children: [sq(20), sq(40), sq(5, { layoutAlignSelf: "STRETCH" }), sq(5, { layoutGrow: 1 })],
        gridBox: [0, 0, 330, 40], boxes: [[0, 0, 20, 20], [60, 0, 40, 40], [110, 0, 70, 40], [190, 0, 140, 40]],
      },
      {
        name: "flexible factors under 1 in total leave space over",
        grid: { width: 200, gridTemplateColumns: [fr(0.25), fr(0.25)], gridTemplateRows: [fixed(10)], height: 10 },
        children: [sq(1, { layoutAlignSelf: "STRETCH" }), sq(1, { layoutAlignSelf: "STRETCH" })],
        gridBox: [0, 0, 200, 10], boxes: [[0, 0, 50, 10], [50, 0, 50, 10]],
      },
      {
        name: "a span over auto tracks shares what it lacks between them (20 + 4 + gap 10 short of 100 by 66)",
        grid: { gridTemplateColumns: [auto, auto], gridColumnGap: 10 },
        children: [sq(20, { gridPosition: at(1, 1) }), { width: 100, height: 10, gridPosition: at(1, 2, 2) }, sq(4, { gridPosition: at(2, 1) })],
        gridBox: [0, 0, 300, 30], boxes: [[0, 0, 20, 20], [0, 20, 100, 10], [63, 0, 4, 4]],
      },
      {
        name: "placed items first, then items locked to a row, then the rest in order",
        grid: { gridTemplateColumns: [fixed(10), fixed(10), fixed(10)] },
        children: [sq(10, { gridPosition: at(2, 1) }), sq(10), sq(10, { gridPosition: at(0, 2) }), sq(10), sq(10)],
        gridBox: [0, 0, 300, 20], boxes: [[10, 0, 10, 10], [0, 0, 10, 10], [0, 10, 10, 10], [20, 0, 10, 10], [10, 10, 10, 10]],
      },
      {
        name: "an item placed in a column only moves the cursor down when it lies behind it",
        grid: { gridTemplateColumns: [fixed(10), fixed(10)] },
        children: [sq(10), sq(10), sq(10, { gridPosition: at(1, 0) }), sq(10)],
        gridBox: [0, 0, 300, 20], boxes: [[0, 0, 10, 10], [10, 0, 10, 10], [0, 10, 10, 10], [10, 10, 10, 10]],
      },
      {
        name: "items past the templates add auto tracks; later items fill the first free cells",
        grid: { gridTemplateColumns: [fixed(10)], gridTemplateRows: [fixed(10)], height: 50 },
        children: [sq(10), sq(30, { gridPosition: at(3, 2) }), sq(7)],
        gridBox: [0, 0, 300, 50], boxes: [[0, 0, 10, 10], [17, 10, 30, 30], [10, 0, 7, 7]],
      },
      {
        name: "self alignment along the rows; hidden and absolute children take no cell",
        grid: { gridTemplateColumns: [fixed(40), fixed(40), fixed(40)], gridTemplateRows: [fixed(100)], height: 100 },
        children: [sq(20, { layoutAlignSelf: "CENTER" }), sq(20, { visible: false, x: 3 }), sq(20, { layoutAlignSelf: "MAX" }), sq(9, { layoutPositioning: "ABSOLUTE", x: 7, y: 8 }), sq(20, { layoutAlignSelf: "MIN" })],
        gridBox: [0, 0, 300, 100], boxes: [[0, 40, 20, 20], [3, 0, 20, 20], [40, 80, 20, 20], [7, 8, 9, 9], [80, 0, 20, 20]],
      },
      {
        name: "right to left puts the first column on the right",
        grid: { layoutDirection: "RTL", gridTemplateColumns: [fixed(100), fixed(100)], gridColumnGap: 10, paddingRight: 5 },
        children: [sq(20), sq(20, { layoutAlignSelf: "STRETCH" })],
        gridBox: [0, 0, 300, 20], boxes: [[275, 0, 20, 20], [85, 0, 100, 20]],
      },
      {
        name: "a child larger than a fixed track overflows it, an auto track grows to it",
        grid: { gridTemplateColumns: [fixed(50), auto, fixed(10)], gridColumnGap: 5 },
        children: [sq(80), sq(60), sq(10)],
        gridBox: [0, 0, 300, 80], boxes: [[0, 0, 80, 80], [55, 0, 60, 60], [120, 0, 10, 10]],
      },
      {
        name: "zero tracks: no children and no templates leave only the padding",
        grid: { paddingTop: 4, paddingBottom: 6, gridRowGap: 10 },
        children: [],
        gridBox: [0, 0, 300, 10], boxes: [],
      },
      {
        name: "zero-size tracks and no column templates",
        grid: { gridTemplateRows: [fixed(0), fixed(0)], height: 30, gridRowGap: 10 },
        children: [sq(12), sq(8)],
        gridBox: [0, 0, 300, 30], boxes: [[0, 0, 12, 12], [0, 10, 8, 8]],
      },
      {
        name: "a positive height with no row templates stays",
        grid: { height: 70, gridTemplateColumns: [fixed(10)] },
        children: [sq(10)],
        gridBox: [0, 0, 300, 70], boxes: [[0, 0, 10, 10]],
      },
    ];
    for (const c of cases) {
      const { s, g, kids } = grid(c.grid, c.children);
      computeLayout(s, g.id);
      expect(box(g), c.name).toEqual(c.gridBox);
      expect(kids.map(box), c.name).toEqual(c.boxes);
    }
  });

  it("never throws on bad numbers and clamps runaway positions", () => {
    const { s, g, kids } = grid(
      { width: Number.NaN, gridColumnGap: Number.NaN, gridRowGap: Number.POSITIVE_INFINITY, paddingLeft: Number.NaN, gridTemplateColumns: [fixed(Number.NaN), fr(Number.NaN), fr(Number.POSITIVE_INFINITY)] },
      [
        { width: Number.NaN, height: -4, gridPosition: at(Number.NaN, 1e9, Number.POSITIVE_INFINITY, Number.NaN) },
        { width: 10, height: 10, gridPosition: at(-3, 2.7, 0, -1), layoutGrow: Number.NaN },
        { width: 10, height: 10, layoutAlignSelf: "STRETCH", minWidth: Number.NaN, maxHeight: Number.NaN },
      ],
    );
    kids[0].childIds.push(g.id);
    expect(() => computeAllLayouts(s)).not.toThrow();
    for (const n of kids) expect([n.x, n.y, n.width, n.height].every(Number.isFinite), n.name).toBe(true);
    expect(Number.isFinite(g.height)).toBe(true);
    expect(liveYogaNodes()).toBe(0);
    const huge = layoutGrid({
      columns: [], rows: [], columnGap: 0, rowGap: 0, width: 100, height: undefined, padding: { top: 0, right: 0, bottom: 0, left: 0 }, rtl: false,
      items: [{ column: 1e12, columnSpan: 1e12, row: 1e12, rowSpan: 3, width: 1, height: 1, stretchWidth: false, stretchHeight: false, contentWidth: 1, contentHeight: 1, alignSelf: "start" }],
    });
    expect(huge.columns.length).toBeLessThanOrEqual(MAX_TRACKS);
    // Grids that hold each other are laid out once each, without looping.
    const inner = s.createNode("FRAME", g.id, { layoutMode: "GRID", width: 50, height: 0, gridTemplateColumns: [fixed(20)] })!;
    s.createNode("RECTANGLE", inner.id, { width: 20, height: 15 });
    inner.childIds.push(g.id);
    expect(() => computeAllLayouts(s)).not.toThrow();
    expect(inner.height).toBe(15);
    expect(huge.rows.length).toBeLessThanOrEqual(MAX_TRACKS);
    expect(Number.isFinite(huge.height)).toBe(true);
  });

  it("lays out a grid inside a flex container and auto-layout children inside a grid", () => {
    const s = new SceneGraph();
    const page = s.getPages()[0];
    const column = s.createNode("FRAME", page.id, { layoutMode: "VERTICAL", primaryAxisSizing: "HUG", counterAxisSizing: "HUG", paddingTop: 10, paddingBottom: 10 })!;
    const g = s.createNode("FRAME", column.id, { layoutMode: "GRID", width: 200, height: 0, primaryAxisSizing: "FIXED", counterAxisSizing: "HUG", gridTemplateColumns: [fr(1), fr(1)], gridRowGap: 4 })!;
    const a = s.createNode("RECTANGLE", g.id, { width: 30, height: 30 })!;
    // An auto-layout row that hugs is stretched to its column and keeps that width when laid out by itself.
    const row = s.createNode("FRAME", g.id, { layoutMode: "HORIZONTAL", primaryAxisSizing: "HUG", counterAxisSizing: "HUG", primaryAxisAlign: "MAX", width: 20, height: 20 })!;
    const inner = s.createNode("RECTANGLE", row.id, { width: 20, height: 20 })!;
    const b = s.createNode("RECTANGLE", g.id, { width: 10, height: 50 })!;
    computeAllLayouts(s);
    expect([box(column), box(g), box(a), box(row), box(inner), box(b)]).toEqual([
      [0, 0, 200, 30 + 4 + 50 + 20], [0, 10, 200, 84], [0, 0, 30, 30], [100, 0, 100, 20], [80, 0, 20, 20], [0, 34, 10, 50],
    ]);
    expect(row.primaryAxisSizing).toBe("HUG");
    expect(liveYogaNodes()).toBe(0);
  });
});

import { afterEach, describe, expect, it } from "vitest";
import { SceneGraph, type SceneNode } from "../scene";
import { computeAllLayouts, computeLayout, estimateTextSize, liveYogaNodes, setTextMeasurer } from "./layout";

afterEach(() => setTextMeasurer(null));

function frame(fields: Partial<SceneNode>, children: Array<Partial<SceneNode> & { type?: SceneNode["type"] }>) {
  const s = new SceneGraph();
  const page = s.getPages()[0];
  const f = s.createNode("FRAME", page.id, { layoutMode: "HORIZONTAL", ...fields })!;
  const kids = children.map(({ type, ...c }) => s.createNode(type ?? "RECTANGLE", f.id, c)!);
  return { s, f, kids };
}

const box = (n: SceneNode) => [n.x, n.y, n.width, n.height].map((v) => Math.round(v * 1000) / 1000);

describe("auto layout", () => {
  it("lays out rows and columns like flexbox", () => {
    const cases: Array<{ name: string; frame: Partial<SceneNode>; children: Array<Partial<SceneNode>>; frameBox: number[]; childBoxes: number[][] }> = [
      {
        name: "a hugging row with padding and spacing",
        frame: { primaryAxisSizing: "HUG", counterAxisSizing: "HUG", paddingLeft: 16, paddingRight: 16, paddingTop: 16, paddingBottom: 16, itemSpacing: 8 },
        children: [{ width: 100, height: 40 }, { width: 100, height: 20 }],
        frameBox: [0, 0, 240, 72], childBoxes: [[16, 16, 100, 40], [124, 16, 100, 20]],
      },
      {
        name: "space between ignores the spacing",
        frame: { width: 300, height: 50, primaryAxisAlign: "SPACE_BETWEEN", itemSpacing: 40 },
        children: [{ width: 50, height: 50 }, { width: 50, height: 50 }, { width: 50, height: 50 }],
        frameBox: [0, 0, 300, 50], childBoxes: [[0, 0, 50, 50], [125, 0, 50, 50], [250, 0, 50, 50]],
      },
      {
        name: "a column that stretches, centres and lets one child grow",
        frame: { layoutMode: "VERTICAL", width: 200, height: 300, counterAxisAlign: "STRETCH", itemSpacing: 10 },
        children: [{ width: 50, height: 50 }, { width: 50, height: 50, layoutGrow: 1 }, { width: 40, height: 40, layoutAlignSelf: "CENTER" }],
        frameBox: [0, 0, 200, 300], childBoxes: [[0, 0, 200, 50], [0, 60, 200, 190], [80, 260, 40, 40]],
      },
      {
        name: "right to left, absolute and hidden children",
        frame: { width: 300, height: 100, layoutDirection: "RTL" },
        children: [{ width: 100, height: 100 }, { width: 10, height: 10, x: 7, y: 9, layoutPositioning: "ABSOLUTE" }, { width: 80, height: 80, visible: false, x: 3 }],
        frameBox: [0, 0, 300, 100], childBoxes: [[200, 0, 100, 100], [7, 9, 10, 10], [3, 0, 80, 80]],
      },
    ];
    for (const c of cases) {
      const { s, f, kids } = frame(c.frame, c.children);
      computeLayout(s, f.id);
      expect(box(f), c.name).toEqual(c.frameBox);
      expect(kids.map(box), c.name).toEqual(c.childBoxes);
    }
  });

  it("lays out nested rows inside columns in one pass and hugs them", () => {
    const s = new SceneGraph();
    const page = s.getPages()[0];
    const column = s.createNode("FRAME", page.id, { layoutMode: "VERTICAL", primaryAxisSizing: "HUG", counterAxisSizing: "HUG", itemSpacing: 4 })!;
    const row = s.createNode("FRAME", column.id, { layoutMode: "HORIZONTAL", primaryAxisSizing: "HUG", counterAxisSizing: "HUG", itemSpacing: 2 })!;
    s.createNode("RECTANGLE", row.id, { width: 30, height: 10 });
    s.createNode("RECTANGLE", row.id, { width: 30, height: 20 });
    const below = s.createNode("RECTANGLE", column.id, { width: 10, height: 10 })!;
    computeAllLayouts(s);
    expect([box(column), box(row), box(below)]).toEqual([[0, 0, 62, 34], [0, 0, 62, 20], [0, 24, 10, 10]]);
  });

  it("sizes text by the measurer, else by the estimate", () => {
    const { s, f, kids } = frame({ primaryAxisSizing: "HUG", counterAxisSizing: "HUG" }, [{ type: "TEXT", text: "abcdefghij", fontSize: 10, textAutoResize: "WIDTH_AND_HEIGHT" }]);
    expect(estimateTextSize(kids[0])).toEqual({ width: 60, height: 14 });
    expect(estimateTextSize({ ...kids[0], lineHeight: 20 }, 25)).toEqual({ width: 25, height: 60 });
    computeLayout(s, f.id);
    expect(box(kids[0])).toEqual([0, 0, 60, 14]);
    setTextMeasurer((_node, width) => ({ width: Math.min(width ?? 90, 90), height: 12 }));
    s.updateNode(kids[0].id, { text: "changed" });
    computeLayout(s, f.id);
    expect([box(kids[0]), box(f)]).toEqual([[0, 0, 90, 12], [0, 0, 90, 12]]);
  });

  it("keeps the geometry a .fig file carries where it still holds", () => {
    const fig = { format: "fig" as const, id: "1:1", orderKey: null, editedFields: [] };
    const { s, f, kids } = frame(
      { primaryAxisSizing: "HUG", counterAxisSizing: "HUG", itemSpacing: 10, source: fig, derivedLayout: { x: 0, y: 0, width: 210.25, height: 50 } },
      [
        { width: 100, height: 50, x: 0.1, source: fig, derivedLayout: { x: 0.1, y: 0, width: 100, height: 50 } },
        { width: 100, height: 50, x: 110.25, source: fig, derivedLayout: { x: 110.25, y: 0, width: 100, height: 50 } },
      ],
    );
    computeLayout(s, f.id);
    expect([box(f), ...kids.map(box)]).toEqual([[0, 0, 210.25, 50], [0.1, 0, 100, 50], [110.25, 0, 100, 50]]);
    expect(kids[0].source.editedFields).toEqual([]);
  });

  it("never throws on bad input and leaves no Yoga node behind", () => {
    setTextMeasurer(() => { throw new Error("measurer broke"); });
    const { s, f, kids } = frame({ primaryAxisSizing: "HUG", width: Number.NaN, itemSpacing: Number.POSITIVE_INFINITY, paddingLeft: Number.NaN }, [
      { type: "TEXT", text: "abc", fontSize: 10, textAutoResize: "WIDTH_AND_HEIGHT" },
      { width: Number.NaN, height: -5 },
    ]);
    kids[1].childIds.push(f.id);
    expect(() => computeAllLayouts(s)).not.toThrow();
    expect(liveYogaNodes()).toBe(0);
    expect(box(kids[0])).toEqual([0, 0, 18, 14]);
    expect(kids.every((k) => Number.isFinite(k.x) && Number.isFinite(k.width))).toBe(true);
    expect(s.isApplyingLayout()).toBe(false);
  });
});

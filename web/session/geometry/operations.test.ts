// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, type ClassEngine } from "../../document/class-engine";
import type { ElementNode, Literal } from "../../document/model";
import { emptyTheme } from "../../document/model";
import { printTheme } from "../../document/theme";
import type { TabContext } from "../design/context";
import { pathArea, subpathCount } from "./area.test-support";
import { notices, restoreNotices, vectorTab, type Layer } from "./tab.test-support";
import { combineSelection, outlineStrokeOfSelection, RESULT_IS_EMPTY, SELECT_ONE_TO_FLATTEN, SELECT_STROKED_SHAPE, SELECT_TWO_OR_MORE } from "./operations";
import { flattenTransform, NOTHING_TO_FLATTEN } from "./flatten";
import { parsePath, pathBounds } from "./path";

let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(printTheme(emptyTheme()));
}, 30_000);

afterEach(() => restoreNotices());
const tab = (layers: Layer[]) => vectorTab(engine, layers);

const docOf = (ctx: TabContext) => ctx.session.store.document();
const labels = (ctx: TabContext) => ctx.session.history.steps().done.map((s) => s.label);
const attr = (ctx: TabContext, id: string, name: string) => {
  const n = docOf(ctx).nodes.get(id) as ElementNode;
  const a = n.attrs.find((x) => x.name === name);
  return a?.value.kind === "literal" ? a.value.value : undefined;
};
/** The new vector's outline back in canvas units, from its path and its size classes. */
const vectorOf = (ctx: TabContext, id: string) => {
  const svg = docOf(ctx).nodes.get(id) as ElementNode;
  const path = docOf(ctx).nodes.get(svg.childIds[0]) as ElementNode;
  const d = String(path.attrs.find((a) => a.name === "d")!.value.kind === "literal" ? (path.attrs.find((a) => a.name === "d")!.value as { value: string }).value : "");
  const props = engine.read(svg.className.classes).props;
  return { svg, path, d, width: props.width, height: props.height };
};
const square = (id: string, x: number, y: number, size: number, attrs: Record<string, Literal> = {}): Layer => ({
  id, tag: "svg", attrs: { viewBox: `0 0 ${size} ${size}` }, box: { x, y, width: size, height: size },
  children: [{ id: `${id}-shape`, tag: "rect", attrs: { x: 0, y: 0, width: size, height: size, ...attrs } }],
});

describe("combining the selection", () => {
  it("unites a fully rounded div with a circle vector into one vector in its place, coloured with its background", () => {
    const ctx = tab([
      { id: "box", tag: "div", box: { x: 0, y: 0, width: 20, height: 20 }, style: { backgroundColor: "rgb(255, 0, 0)", borderTopLeftRadius: "3.35544e+07px" } },
      { id: "s", tag: "svg", attrs: { viewBox: "0 0 20 20" }, box: { x: 10, y: 0, width: 20, height: 20 },
        children: [{ id: "c", tag: "circle", attrs: { cx: 10, cy: 10, r: 10, fill: "blue" } }] },
    ]);
    ctx.ui.setState({ selection: ["s", "box"] });
    expect(combineSelection(ctx, "union")).toBe(true);
    const root = docOf(ctx).nodes.get("r") as ElementNode;
    expect(root.childIds).toHaveLength(1);
    expect(docOf(ctx).nodes.has("box")).toBe(false);
    expect(docOf(ctx).nodes.has("s")).toBe(false);
    const made = vectorOf(ctx, root.childIds[0]);
    expect(attr(ctx, made.svg.id, "data-name")).toBe("Union");
    expect(attr(ctx, made.svg.id, "viewBox")).toBe("0 0 30 20");
    expect([made.width, made.height]).toEqual([30, 20]);
    expect(attr(ctx, made.path.id, "fill")).toBe("rgb(255, 0, 0)");
    // Two circles of radius 10 whose centres are 10 apart, less their lens.
    const lens = 200 * Math.acos(0.5) - 5 * Math.sqrt(300);
    expect(pathArea(made.d)).toBeCloseTo(2 * Math.PI * 100 - lens, 0);
    expect(labels(ctx)).toEqual(["Union"]);
    expect(ctx.ui.getState().selection).toEqual([made.svg.id]);
  });

  it("subtracts the second and third operands from the back-most one", () => {
    const ctx = tab([square("a", 0, 0, 30, { fill: "green" }), square("b", 0, 0, 10), square("c", 20, 20, 10)]);
    ctx.ui.setState({ selection: ["c", "a-shape", "b"] });
    expect(combineSelection(ctx, "subtract")).toBe(true);
    const root = docOf(ctx).nodes.get("r") as ElementNode;
    expect(root.childIds).toHaveLength(1);
    const made = vectorOf(ctx, root.childIds[0]);
    expect(pathArea(made.d)).toBeCloseTo(700, 6);
    expect(attr(ctx, made.path.id, "fill")).toBe("green");
    expect(labels(ctx)).toEqual(["Subtract"]);
  });

  it("flattens two vectors into one path that keeps both outlines", () => {
    const ctx = tab([square("a", 0, 0, 10), square("b", 5, 5, 10)]);
    ctx.ui.setState({ selection: ["a", "b"] });
    expect(combineSelection(ctx, "flatten")).toBe(true);
    const root = docOf(ctx).nodes.get("r") as ElementNode;
    const made = vectorOf(ctx, root.childIds[0]);
    expect(subpathCount(made.d)).toBe(2);
    expect(pathBounds(parsePath(made.d))).toEqual({ x: 0, y: 0, width: 15, height: 15 });
    expect(labels(ctx)).toEqual(["Flatten"]);
  });

  it.each([
    ["union", ["a"], SELECT_TWO_OR_MORE],
    ["flatten", [], SELECT_ONE_TO_FLATTEN],
    ["intersect", ["a", "b"], RESULT_IS_EMPTY],
  ] as const)("%s of %j shows a notice and records nothing", (operation, selection, text) => {
    const ctx = tab([square("a", 0, 0, 10), square("b", 50, 50, 10)]);
    ctx.ui.setState({ selection: [...selection] });
    expect(combineSelection(ctx, operation)).toBe(false);
    expect(notices).toEqual([text]);
    expect(labels(ctx)).toEqual([]);
  });
});

describe("outline stroke", () => {
  it("replaces a stroked line by a filled path and adds an outline above a filled, stroked rect", () => {
    const ctx = tab([{ id: "s", tag: "svg", attrs: { viewBox: "0 0 40 40" }, children: [
      { id: "l", tag: "line", attrs: { x1: 0, y1: 0, x2: 20, y2: 0, stroke: "red", strokeWidth: 2, strokeOpacity: 0.5 } },
      { id: "q", tag: "rect", attrs: { x: 0, y: 10, width: 10, height: 10, fill: "blue", stroke: "black", strokeWidth: 2, transform: "rotate(5)" } },
    ] }]);
    ctx.ui.setState({ selection: ["s"] });
    expect(outlineStrokeOfSelection(ctx)).toBe(true);
    const line = docOf(ctx).nodes.get("l") as ElementNode;
    expect(line.tag).toBe("path");
    expect(Object.fromEntries(line.attrs.map((a) => [a.name, (a.value as { value: Literal }).value]))).toMatchObject({ fill: "red", fillRule: "nonzero", stroke: "none", fillOpacity: 0.5 });
    expect(line.attrs.map((a) => a.name).sort()).toEqual(["d", "fill", "fillOpacity", "fillRule", "stroke"]);
    expect(pathArea(String(attr(ctx, "l", "d")))).toBeCloseTo(40, 3);
    const svg = docOf(ctx).nodes.get("s") as ElementNode;
    expect(svg.childIds.slice(0, 2)).toEqual(["l", "q"]);
    const added = svg.childIds[2];
    expect(attr(ctx, "q", "fill")).toBe("blue");
    expect(attr(ctx, "q", "stroke")).toBe("none");
    expect(attr(ctx, "q", "strokeWidth")).toBeUndefined();
    expect(attr(ctx, added, "fill")).toBe("black");
    expect(attr(ctx, added, "transform")).toBe("rotate(5)");
    expect(pathArea(String(attr(ctx, added, "d")))).toBeCloseTo(144 - 64, 3);
    expect(labels(ctx)).toEqual(["Outline stroke"]);
    expect(ctx.ui.getState().selection).toEqual(["l", added]);
  });

  it("leaves a stroke of width 0 as it is, and asks for a stroke when there is none", () => {
    const ctx = tab([{ id: "s", tag: "svg", attrs: { viewBox: "0 0 40 40" }, children: [
      { id: "l", tag: "line", attrs: { x1: 0, y1: 0, x2: 20, y2: 0, stroke: "red", strokeWidth: 0 } },
      { id: "p", tag: "path", attrs: { d: "M0 0 L5 5" } },
    ] }]);
    ctx.ui.setState({ selection: ["l"] });
    expect(outlineStrokeOfSelection(ctx)).toBe(false);
    expect((docOf(ctx).nodes.get("l") as ElementNode).tag).toBe("line");
    ctx.ui.setState({ selection: ["p"] });
    expect(outlineStrokeOfSelection(ctx)).toBe(false);
    expect(notices).toEqual([SELECT_STROKED_SHAPE]);
    expect(labels(ctx)).toEqual([]);
  });
});

describe("flatten transform on the selection", () => {
  it("records one entry when a transform moves into the geometry, and says so when there is none", () => {
    const ctx = tab([{ id: "s", tag: "svg", attrs: { viewBox: "0 0 40 40" }, children: [
      { id: "g", tag: "g", attrs: { transform: "translate(10 20)" }, children: [{ id: "q", tag: "rect", attrs: { x: 1, y: 2, width: 5, height: 5 } }] },
    ] }]);
    ctx.ui.setState({ selection: ["f1"] });
    expect(flattenTransform(ctx)).toBe(true);
    expect([attr(ctx, "q", "x"), attr(ctx, "q", "y"), attr(ctx, "g", "transform")]).toEqual([11, 22, undefined]);
    expect(flattenTransform(ctx)).toBe(false);
    expect(notices).toEqual([NOTHING_TO_FLATTEN]);
    expect(labels(ctx)).toEqual(["Flatten transform"]);
  });
});

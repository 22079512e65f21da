// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import type { DesignDocument, ElementNode, InstanceProp } from "../../document/model";
import { comp, el, inst, item, makeDoc, page } from "../../document/test-docs";
import { toastStore } from "../../shell/kit/toasts";
import { preferences, setView } from "../../shell/preferences";
import type { Rect } from "../canvas/viewport";
import { EDITOR_ACTIONS } from "./actions";
import { alignSelection, distributeRequests, distributeSelection, ONLY_FRAMES_MOVE } from "./align";
import { createComponent, detachSelection, resetOverrides } from "./arrange";
import { BUILT_IN_GRIDS, setLayoutGrid } from "./layout-grid";
import { frameSelection, groupSelection, ungroupSelection, wrapDirection, wrapInAutoLayout } from "./structure";
import { editorTab } from "./tab.test-support";

afterEach(() => toastStore.setState({ toasts: [] }));

const literal = (v: string): InstanceProp["value"] => ({ kind: "literal", value: v });
const withClasses = (node: ElementNode, classes: string[]): ElementNode => ({ ...node, className: { classes, parts: [] } });

// Home: root r with a, b, c, d and an svg s holding two paths p1, p2 and a g holding q; a has a child a1.
function design(): DesignDocument {
  const g: ElementNode = { ...el("g", "Home", "s", ["q"], "g"), attrs: [{ name: "transform", value: { kind: "literal", value: "translate(10 5)" } }] };
  return makeDoc(
    [comp("Home", "r"), comp("Card", "cr"), comp("Lone", "lr")],
    [el("r", "Home", null, ["a", "b", "c", "d", "s"]), el("a", "Home", "r", ["a1"]), el("a1", "Home", "a"), el("b", "Home", "r"), el("c", "Home", "r"),
      inst("d", "Home", "r", "Card", [{ name: "title", value: literal("Hi") }, { name: "tone", value: { kind: "prop", prop: "tone" } } as InstanceProp]),
      el("s", "Home", "r", ["p1", "p2", "g"], "svg"), el("p1", "Home", "s", [], "path"), el("p2", "Home", "s", [], "path"), g,
      { ...el("q", "Home", "g", [], "rect"), attrs: [{ name: "x", value: { kind: "literal", value: "1" } }, { name: "y", value: { kind: "literal", value: "2" } }] },
      el("cr", "Card", null), withClasses(el("lr", "Lone", null, ["l1"]), ["flex"]), el("l1", "Lone", "lr")],
    [page("p1", [item("f1", "Home", 0, 0), item("f2", "Card", 500, 0), item("f3", "Lone", 900, 0)])],
  );
}

function tab(selection: string[], boxes: Record<string, Rect> = {}) {
  const ctx = editorTab(design(), { boxes });
  ctx.ui.setState({ selection, viewport: { x: 0, y: 0, scale: 1 } });
  return ctx;
}
type Tab = ReturnType<typeof tab>;
const doc = (ctx: Tab) => ctx.session.store.document();
const node = (ctx: Tab, id: string) => doc(ctx).nodes.get(id) as ElementNode;
const kids = (ctx: Tab, id: string) => node(ctx, id).childIds;
const labels = (ctx: Tab) => ctx.session.history.steps().done.map((s) => s.label);
const selection = (ctx: Tab) => ctx.ui.getState().selection;
const box = (x: number, y: number, width = 10, height = 10): Rect => ({ x, y, width, height });

describe("group, frame selection and wrap", () => {
  it.each([
    ["group", groupSelection, "Group", ["flex"]],
    ["frame selection", frameSelection, "Frame selection", ["relative"]],
  ] as const)("%s puts the layers, in document order, into a new div at the smallest place and selects it", (_n, run, label, classes) => {
    const ctx = tab(["c", "b"]);
    expect(run(ctx)).toBe(true);
    const [container] = selection(ctx);
    expect(kids(ctx, "r")).toEqual(["a", container, "d", "s"]);
    expect(node(ctx, container)).toMatchObject({ tag: "div", className: { classes } });
    expect(kids(ctx, container)).toEqual(["b", "c"]);
    expect(labels(ctx)).toEqual([label]);
  });

  it("grouping layers of two different parents does nothing", () => {
    const ctx = tab(["a1", "b"]);
    expect(groupSelection(ctx)).toBe(false);
    expect(labels(ctx)).toEqual([]);
    expect(selection(ctx)).toEqual(["a1", "b"]);
  });

  it("inside an svg the group is a bare g", () => {
    const ctx = tab(["p1", "p2"]);
    expect(groupSelection(ctx)).toBe(true);
    const [container] = selection(ctx);
    expect(node(ctx, container)).toMatchObject({ tag: "g", className: { classes: [] } });
    expect(kids(ctx, "s")).toEqual([container, "g"]);
  });

  it("a frame has no parent to group in", () => expect(groupSelection(tab(["f1"]))).toBe(false));

  it("wrap: one layer with children gets auto layout itself, unless it has it", () => {
    const ctx = tab(["a"]);
    expect(wrapInAutoLayout(ctx)).toBe(true);
    expect(node(ctx, "a").className.classes).toEqual(["flex", "gap-4", "flex-col"]);
    expect(labels(ctx)).toEqual(["Add auto layout"]);
    expect(selection(ctx)).toEqual(["a"]);
    expect(wrapInAutoLayout(tab(["f3"]))).toBe(false);
  });

  it.each([
    ["side by side", { b: box(0, 0), c: box(30, 0) }, "flex-row"],
    ["stacked", { b: box(0, 0), c: box(0, 30) }, "flex-col"],
    ["equal spread", { b: box(0, 0), c: box(20, 20) }, "flex-col"],
  ])("wrap of two layers %s runs %s", (_n, boxes, direction) => {
    const ctx = tab(["b", "c"], boxes);
    expect(wrapInAutoLayout(ctx)).toBe(true);
    const [container] = selection(ctx);
    expect(node(ctx, container).className.classes).toEqual(["flex", "gap-4", direction]);
    expect(labels(ctx)).toEqual(["Wrap in auto layout"]);
  });

  it("direction of no boxes is a column", () => expect(wrapDirection([])).toBe("flex-col"));
});

describe("ungroup", () => {
  it("moves the children right after the container, removes it, selects them", () => {
    const ctx = tab(["a"]);
    expect(ungroupSelection(ctx)).toBe(true);
    expect(kids(ctx, "r")).toEqual(["a1", "b", "c", "d", "s"]);
    expect(doc(ctx).nodes.has("a")).toBe(false);
    expect(selection(ctx)).toEqual(["a1"]);
    expect(labels(ctx)).toEqual(["Ungroup"]);
  });

  it("a g hands its transform down first; a path is no group", () => {
    const ctx = tab(["g", "p1"]);
    expect(ungroupSelection(ctx)).toBe(true);
    expect(kids(ctx, "s")).toEqual(["p1", "p2", "q"]);
    const q = node(ctx, "q").attrs.map((a) => `${a.name}=${a.value.kind === "literal" ? a.value.value : ""}`);
    expect(q).toEqual(["x=1", "y=2", "transform=translate(10 5)"]);
    expect(ungroupSelection(tab(["p1"]))).toBe(false);
  });

  it("a layer without children is left alone", () => {
    const ctx = tab(["b"]);
    expect(ungroupSelection(ctx)).toBe(false);
    expect(kids(ctx, "r")).toContain("b");
  });
});

describe("align and distribute", () => {
  const frames = { f1: box(0, 0, 100, 100), f2: box(500, 40, 50, 50), f3: box(900, 10, 200, 20) };
  const places = (ctx: Tab) => doc(ctx).pages[0].items.map((it) => [it.x, it.y]);

  it.each([
    ["left", [[0, 0], [0, 0], [0, 0]]],
    ["right", [[1000, 0], [1050, 0], [900, 0]]],
    ["center", [[500, 0], [525, 0], [450, 0]]],
    ["bottom", [[0, 0], [500, 10], [900, 70]]],
    ["middle", [[0, 0], [500, -15], [900, 30]]],
  ] as const)("three frames aligned %s within their union", (edge, want) => {
    const ctx = tab(["f1", "f2", "f3"], frames);
    expect(alignSelection(ctx, edge)).toBe(true);
    expect(places(ctx)).toEqual(want);
    expect(labels(ctx)).toEqual(["Align"]);
  });

  it("a single frame does not align; a single layer in a layout says why and records nothing", () => {
    expect(alignSelection(tab(["f1"], frames), "left")).toBe(false);
    const ctx = tab(["b"], { b: box(10, 10), r: box(0, 0, 100, 100) });
    expect(alignSelection(ctx, "left")).toBe(false);
    expect(toastStore.getState().toasts.at(-1)?.title).toBe(ONLY_FRAMES_MOVE);
    expect(labels(ctx)).toEqual([]);
  });

  it("layers that all sit in a layout show the notice", () => {
    const ctx = tab(["b", "c"], { b: box(0, 0), c: box(40, 20) });
    expect(alignSelection(ctx, "top")).toBe(false);
    expect(toastStore.getState().toasts.map((t) => t.title)).toEqual([ONLY_FRAMES_MOVE]);
  });

  it("already aligned: no moves, no notice, nothing recorded", () => {
    const ctx = tab(["b", "c"], { b: box(0, 0), c: box(40, 0) });
    expect(alignSelection(ctx, "top")).toBe(false);
    expect(toastStore.getState().toasts).toEqual([]);
  });

  it.each([
    ["two layers do nothing", [box(0, 0), box(50, 0)], []],
    ["three: equal gaps, outer ones stay", [box(0, 0, 10), box(90, 0, 20), box(20, 0, 10)], [{ id: "L2", dx: 25, dy: 0 }]],
    ["three already even", [box(0, 0), box(20, 0), box(40, 0)], []],
    ["four of mixed sizes", [box(0, 0, 10), box(15, 0, 30), box(50, 0, 10), box(110, 0, 20)], [{ id: "L1", dx: 15, dy: 0 }, { id: "L2", dx: 30, dy: 0 }]],
    ["a gap of thirds leaves the last in place", [box(0, 0, 10), box(15, 0, 30), box(50, 0, 10), box(100, 0, 20)], [{ id: "L1", dx: 10 + 50 / 3 - 15, dy: 0 }, { id: "L2", dx: 40 + 100 / 3 - 50, dy: 0 }]],
  ])("distribute on x: %s", (_n, boxes, want) => {
    expect(distributeRequests(boxes.map((b, i) => ({ id: `L${i}`, box: b })), "x")).toEqual(want);
  });

  it("distribute three frames vertically moves the middle one", () => {
    const ctx = tab(["f1", "f2", "f3"], { f1: box(0, 0, 10, 10), f2: box(500, 15, 10, 10), f3: box(900, 60, 10, 40) });
    expect(distributeSelection(ctx, "y")).toBe(true);
    expect(places(ctx)).toEqual([[0, 0], [500, 15], [900, 0]]);
    expect(distributeSelection(tab(["f1", "f2"], frames), "x")).toBe(false);
  });
});

describe("layout grid, reset overrides, overrides handler, duplicate", () => {
  const attrNames = (ctx: Tab, id: string) => node(ctx, id).attrs.map((a) => `${a.name}=${a.value.kind === "literal" ? a.value.value : ""}`);

  const gridded = () => {
    const start = design();
    const r = start.nodes.get("r") as ElementNode;
    const attr = (name: string, value: string) => ({ name, value: { kind: "literal" as const, value } });
    const nodes = new Map(start.nodes).set("r", { ...r, attrs: [attr("id", "x"), attr("data-layout-grid", "grid 4"), attr("title", "t")] });
    const ctx = editorTab({ ...start, nodes });
    ctx.ui.setState({ selection: ["f1", "a"] });
    return ctx;
  };

  it("a grid goes where the attribute stood, or at the end; none removes it; grids are shown after", () => {
    const ctx = gridded();
    setView({ layoutGrids: false });
    expect(setLayoutGrid(ctx, BUILT_IN_GRIDS.columns)).toBe(true);
    expect(labels(ctx)).toEqual(["Set layout grid"]);
    expect(attrNames(ctx, "r")).toEqual(["id=x", "data-layout-grid=columns 12 24 32", "title=t"]);
    expect(preferences.getState().view.layoutGrids).toBe(true);
    expect(setLayoutGrid(ctx, BUILT_IN_GRIDS.columns)).toBe(false);
    expect(setLayoutGrid(ctx, null)).toBe(true);
    expect(attrNames(ctx, "r")).toEqual(["id=x", "title=t"]);
    expect(setLayoutGrid(ctx, BUILT_IN_GRIDS.square)).toBe(true);
    expect(attrNames(ctx, "r")).toEqual(["id=x", "title=t", "data-layout-grid=grid 8"]);
  });

  it("removing a grid is its own entry, and a frame without one records nothing", () => {
    const ctx = gridded();
    expect(setLayoutGrid(ctx, null)).toBe(true);
    expect(labels(ctx)).toEqual(["Remove layout grid"]);
    expect(setLayoutGrid(tab(["f2"]), null)).toBe(false);
  });

  it("reset overrides drops literal props only", () => {
    const ctx = tab(["d", "b"]);
    expect(resetOverrides(ctx)).toBe(true);
    expect((doc(ctx).nodes.get("d") as { props: InstanceProp[] }).props.map((p) => p.name)).toEqual(["tone"]);
    expect(resetOverrides(ctx)).toBe(false);
    expect(labels(ctx)).toEqual(["Reset overrides"]);
  });

  it("while overrides are edited, their handler makes the component and detaches, with the top-level selection", () => {
    const ctx = tab(["a", "a1", "d"]);
    const calls: string[] = [];
    ctx.overrides = {
      createComponent: (ids) => (calls.push(`make ${ids.join(",")}`), true),
      detach: (ids) => (calls.push(`detach ${ids.join(",")}`), true),
    };
    expect(createComponent(ctx)).toBe(true);
    expect(detachSelection(ctx)).toBe(true);
    expect(calls).toEqual(["make a,d", "detach a,d"]);
    expect(labels(ctx)).toEqual([]);
  });

  it("duplicating siblings at 1 and 3 gives copies at 2 and 5, selected", () => {
    const ctx = tab(["b", "d"]);
    EDITOR_ACTIONS["selection.duplicate"].run!(ctx);
    const copies = selection(ctx);
    expect(copies).toHaveLength(2);
    const order = kids(ctx, "r");
    expect([order.indexOf(copies[0]), order.indexOf(copies[1])]).toEqual([2, 5]);
    expect(labels(ctx)).toEqual(["Duplicate"]);
  });
});

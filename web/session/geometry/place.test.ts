// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, type ClassEngine } from "../../document/class-engine";
import type { ElementNode } from "../../document/model";
import { emptyTheme } from "../../document/model";
import { applyOps } from "../../document/ops";
import { printTheme } from "../../document/theme";
import { attrsOf } from "./fixtures.test-support";
import { parsePath } from "./path";
import { placeVector, replaceByVector } from "./place";
import { restoreNotices, vectorTab } from "./tab.test-support";

let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(printTheme(emptyTheme()));
}, 30_000);
afterEach(() => restoreNotices());

const spec = { path: parsePath("M110.5 60 L130 80.2"), paint: { fill: "none", stroke: "currentColor" }, name: "Vector" };

describe("placing a vector", () => {
  it("on empty canvas makes a new frame at the path's whole-unit bounds, the path moved to its origin", () => {
    const ctx = vectorTab(engine, []);
    const doc = ctx.session.store.document();
    const placed = placeVector(ctx, engine, doc, spec, null)!;
    const next = applyOps(doc, placed.ops).doc;
    const item = next.pages[0].items.find((i) => i.id === placed.itemId)!;
    expect(item).toMatchObject({ component: "Vector", x: 110, y: 60, width: 20, height: 21 });
    expect(next.components.get("Vector")!.rootId).toBe(placed.id);
    expect(attrsOf(next, placed.id)).toEqual({ "data-name": "Vector", viewBox: "0 0 20 21" });
    const svg = next.nodes.get(placed.id) as ElementNode;
    expect(svg.className.classes).toContain("overflow-visible");
    expect(engine.read(svg.className.classes).props).toMatchObject({ width: 20, height: 21 });
    expect(attrsOf(next, svg.childIds[0])).toEqual({ d: "M0.5 0 L20 20.2", fill: "none", stroke: "currentColor" });
    // A second one takes the next free name.
    expect(applyOps(next, placeVector(ctx, engine, next, spec, null)!.ops).doc.components.has("Vector2")).toBe(true);
  });

  it("in a static container sits at an absolute inset from its origin, after making the container relative", () => {
    const ctx = vectorTab(engine, [{ id: "box", tag: "div", box: { x: 100, y: 50, width: 200, height: 200 } }]);
    const doc = ctx.session.store.document();
    const placed = placeVector(ctx, engine, doc, spec, { id: "box" })!;
    const next = applyOps(doc, placed.ops).doc;
    expect(engine.read((next.nodes.get("box") as ElementNode).className.classes).props.position).toBe("relative");
    const props = engine.read((next.nodes.get(placed.id) as ElementNode).className.classes).props;
    expect(props).toMatchObject({ position: "absolute", inset: { left: 10, top: 10 }, width: 20, height: 21 });
    expect((next.nodes.get("box") as ElementNode).childIds).toEqual([placed.id]);
  });

  it("in a flex container takes the index at its position, without a position of its own", () => {
    const ctx = vectorTab(engine, [{ id: "row", tag: "div", box: { x: 0, y: 0, width: 300, height: 100 }, style: { display: "flex", flexDirection: "row" }, children: [
      { id: "a", tag: "div", box: { x: 0, y: 0, width: 100, height: 100 } },
      { id: "b", tag: "div", box: { x: 150, y: 0, width: 100, height: 100 } },
    ] }]);
    const doc = ctx.session.store.document();
    const placed = placeVector(ctx, engine, doc, spec, { id: "row" })!;
    const next = applyOps(doc, placed.ops).doc;
    expect((next.nodes.get("row") as ElementNode).childIds).toEqual(["a", placed.id, "b"]);
    expect(engine.read((next.nodes.get(placed.id) as ElementNode).className.classes).props.position).toBeUndefined();
  });
});

describe("replacing a layer by a vector", () => {
  it("puts the vector at the layer's place and removes the layer", () => {
    const ctx = vectorTab(engine, [{ id: "a", tag: "div" }, { id: "b", tag: "div" }, { id: "c", tag: "div" }]);
    const doc = ctx.session.store.document();
    const placed = replaceByVector(ctx, engine, doc, "b", spec)!;
    const next = applyOps(doc, placed.ops).doc;
    expect((next.nodes.get("r") as ElementNode).childIds).toEqual(["a", placed.id, "c"]);
    expect(next.nodes.has("b")).toBe(false);
  });

  it("replaces a frame's root and gives the frame the vector's box", () => {
    const ctx = vectorTab(engine, []);
    const doc = ctx.session.store.document();
    const placed = replaceByVector(ctx, engine, doc, "f1", spec)!;
    const next = applyOps(doc, placed.ops).doc;
    expect(next.components.get("Home")!.rootId).toBe(placed.id);
    expect(next.nodes.has("r")).toBe(false);
    expect(next.pages[0].items[0]).toMatchObject({ id: "f1", x: 110, y: 60, width: 20, height: 21 });
    expect(replaceByVector(ctx, engine, doc, "f1", { ...spec, path: [] })).toBeNull();
  });
});

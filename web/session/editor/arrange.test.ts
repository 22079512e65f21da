import { beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, type ClassEngine } from "../../document/class-engine";
import type { DesignDocument } from "../../document/model";
import { comp, el, inst, item, makeDoc, page } from "../../document/test-docs";
import { printTheme } from "../../document/theme";
import { emptyTheme } from "../../document/model";
import { layerElementOf } from "../editing/queries";
import {
  createComponent, deleteOps, deleteSelection, detachSelection, nudgeSelection, flipSelection, moveToArchive, opacityOfDigit, setOpacity, stackOps, stackSelection, toggleLock, toggleVisibility,
} from "./arrange";
import { editorTab } from "./tab.test-support";

let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(printTheme(emptyTheme()));
}, 30_000);

// Frame f1 shows Home: a root with four layers a–d; f2 and f3 show Card, which Home's d uses.
function design(): DesignDocument {
  return makeDoc(
    [comp("Home", "r"), comp("Card", "cr"), comp("Lone", "lr")],
    [el("r", "Home", null, ["a", "b", "c", "d"]), el("a", "Home", "r"), el("b", "Home", "r"), el("c", "Home", "r"), inst("d", "Home", "r", "Card"),
      el("cr", "Card", null), el("lr", "Lone", null)],
    [page("p1", [item("f1", "Home", 0, 0), item("f2", "Card", 500, 0), item("f3", "Card", 900, 0), item("f4", "Lone", 0, 600)])],
  );
}

const tab = (selection: string[]) => {
  const ctx = editorTab(design(), { engine });
  ctx.ui.setState({ selection });
  return ctx;
};
const doc = (ctx: ReturnType<typeof tab>) => ctx.session.store.document();
const children = (ctx: ReturnType<typeof tab>, id: string) => (doc(ctx).nodes.get(id) as { childIds: string[] }).childIds;
const classes = (ctx: ReturnType<typeof tab>, id: string) => layerElementOf(doc(ctx), id)!.className.classes;
const labels = (ctx: ReturnType<typeof tab>) => ctx.session.history.steps().done.map((s) => s.label);

describe("set opacity", () => {
  it.each([[0, 1, "opacity-100"], [5, 0.5, "opacity-50"], [1, 0.1, "opacity-10"]])("digit %i gives %f as one step", (digit, value, cls) => {
    expect(opacityOfDigit(digit)).toBe(value);
    const ctx = tab(["a", "f4"]);
    expect(setOpacity(ctx, digit)).toBe(true);
    expect(classes(ctx, "a")).toContain(cls);
    expect(classes(ctx, "f4")).toContain(cls);
    expect(labels(ctx)).toEqual(["Change opacity"]);
  });
});

describe("stacking order", () => {
  it.each<[string, string[], "forward" | "front" | "backward" | "back", string[]]>([
    ["forward on the topmost does nothing", ["d"], "forward", ["a", "b", "c", "d"]],
    ["forward of two adjacent: the upper moves, then the lower into the freed slot", ["b", "c"], "forward", ["a", "d", "b", "c"]],
    ["forward of a block at the top stays", ["c", "d"], "forward", ["a", "b", "c", "d"]],
    ["front keeps the selected layers' order", ["a", "c"], "front", ["b", "d", "a", "c"]],
    ["backward of two apart", ["b", "d"], "backward", ["b", "a", "d", "c"]],
    ["back keeps the order", ["b", "d"], "back", ["b", "d", "a", "c"]],
  ])("%s", (_name, selection, direction, order) => {
    const ctx = tab(selection);
    stackSelection(ctx, direction);
    expect(children(ctx, "r")).toEqual(order);
    expect(labels(ctx)).toEqual(order.join() === "a,b,c,d" ? [] : ["Change layer order"]);
  });

  it("frames move in their page's list", () => {
    const ctx = tab(["f1"]);
    stackSelection(ctx, "front");
    expect(doc(ctx).pages[0].items.map((it) => it.id)).toEqual(["f2", "f3", "f4", "f1"]);
    ctx.session.history.undo();
    expect(doc(ctx).pages[0].items.map((it) => it.id)).toEqual(["f1", "f2", "f3", "f4"]);
    expect(stackOps(doc(ctx), ["f1"], "back")).toEqual([]);
  });
});

describe("delete", () => {
  it("a frame whose component an instance elsewhere uses keeps the component; the last frame of a component takes it along", () => {
    const d = design();
    expect(deleteOps(d, ["f2", "f3"]).filter((op) => op.op === "component")).toEqual([]);
    const ctx = tab(["f4"]);
    deleteSelection(ctx);
    expect(doc(ctx).components.has("Lone")).toBe(false);
    expect(doc(ctx).pages[0].items.map((it) => it.id)).toEqual(["f1", "f2", "f3"]);
  });

  it("an inner layer goes and its frame is not selected after; a layer with a selected parent goes with it", () => {
    const ctx = tab(["b"]);
    deleteSelection(ctx);
    expect(children(ctx, "r")).toEqual(["a", "c", "d"]);
    expect(ctx.ui.getState().selection).toEqual([]);
    // Home goes with its only frame, and its layer a with it.
    expect(deleteOps(doc(ctx), ["f1", "a"])).toEqual([{ op: "item", pageId: "p1", index: 0, set: null }, { op: "component", name: "Home", set: null }]);
  });

  it("nothing happens in a version preview", () => {
    const ctx = tab(["a"]);
    ctx.ui.setState({ readOnly: { title: "v", exit() {} }, selection: ["a"] });
    expect(deleteSelection(ctx)).toBe(false);
    expect(children(ctx, "r")).toEqual(["a", "b", "c", "d"]);
  });
});

describe("all-or-none toggles", () => {
  it("hide, lock and flip give every selected layer the mark when one lacks it, and take it from all otherwise", () => {
    const ctx = tab(["a", "b"]);
    flipSelection(ctx, "x");
    expect([classes(ctx, "a"), classes(ctx, "b")]).toEqual([["-scale-x-100"], ["-scale-x-100"]]);
    ctx.ui.setState({ selection: ["a", "c"] });
    toggleVisibility(ctx);
    toggleVisibility(ctx);
    toggleVisibility(ctx);
    expect([classes(ctx, "a"), classes(ctx, "c")]).toEqual([["-scale-x-100", "hidden"], ["hidden"]]);
    toggleLock(ctx);
    expect(layerElementOf(doc(ctx), "a")!.attrs).toEqual([{ name: "data-locked", value: { kind: "literal", value: "true" } }]);
    toggleLock(ctx);
    expect(layerElementOf(doc(ctx), "c")!.attrs).toEqual([]);
    // Quick property edits in a row with one label merge into one step.
    expect(labels(ctx)).toEqual(["Flip horizontal", "Show or hide", "Lock or unlock"]);
  });
});

describe("move to archive", () => {
  it("an inner layer's frame goes to the Archive page and the selection empties", () => {
    const ctx = tab(["a"]);
    expect(moveToArchive(ctx)).toBe(true);
    const archive = doc(ctx).pages.find((p) => p.name === "Archive")!;
    expect(archive.items.map((it) => it.id)).toEqual(["f1"]);
    expect(ctx.ui.getState().selection).toEqual([]);
    expect(labels(ctx)).toEqual(["Move to Archive"]);
  });
});

describe("components", () => {
  it("the first selected layer becomes Component, the next one Component2; detaching an instance puts its tree back", () => {
    const ctx = tab(["a", "b"]);
    expect(createComponent(ctx)).toBe(true);
    ctx.ui.setState({ selection: ["b"] });
    expect(createComponent(ctx)).toBe(true);
    const d = doc(ctx);
    expect([d.nodes.get("a"), d.nodes.get("b")].map((n) => (n?.kind === "instance" ? n.of : n?.kind))).toEqual(["Component", "Component2"]);
    ctx.ui.setState({ selection: ["a", "c"] });
    expect(detachSelection(ctx)).toBe(true);
    expect(doc(ctx).nodes.get("a")?.kind).toBe("element");
    expect(labels(ctx)).toEqual(["Create component", "Create component", "Detach instance"]);
    ctx.ui.setState({ selection: ["c"] });
    expect(detachSelection(ctx)).toBe(false);
  });
});

describe("nudge", () => {
  it("frames move by the offsets; one layer in its parent's layout steps one place; several such layers stay", () => {
    const ctx = tab(["f1", "f4"]);
    nudgeSelection(ctx, 10, 0);
    expect(doc(ctx).pages[0].items.filter((it) => it.id === "f1" || it.id === "f4").map((it) => [it.x, it.y])).toEqual([[10, 0], [10, 600]]);
    ctx.ui.setState({ selection: ["b"] });
    nudgeSelection(ctx, 0, 1);
    expect(children(ctx, "r")).toEqual(["a", "c", "b", "d"]);
    ctx.ui.setState({ selection: ["a", "c"] });
    expect(nudgeSelection(ctx, 0, 1)).toBe(false);
    expect(labels(ctx)).toEqual(["Nudge", "Nudge"]);
  });
});

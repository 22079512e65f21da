import { describe, expect, it, vi } from "vitest";
import { applyOps } from "../../document/ops";
import { createHistory } from "../../document/history";
import { createStore } from "../../document/store";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { createUiStore, type ReadOnlyView } from "../canvas/ui-store";
import { applyEdit, requireEditable, tryEdit, LEAVE_PREVIEW_FIRST } from "./apply";
import { duplicateLayers } from "./duplicate";
import { editingDoc } from "./fixtures.test-support";
import { flowMoveOps, insetProps } from "./move";
import { inDocumentOrder } from "./queries";
import { resizeBox } from "./resize";
import { toastStore } from "../../shell/kit/toasts";

function tab(doc = editingDoc()) {
  const store = createStore(doc);
  const history = createHistory(store);
  const ui = createUiStore();
  return { session: { store, history } as never, ui, store, history };
}

describe("apply edit", () => {
  it("records one user entry, nothing for an empty batch or a version preview", () => {
    const t = tab();
    const f1 = t.store.document().pages[0].items[0];
    expect(applyEdit(t, "Move", [])).toBe(false);
    expect(applyEdit(t, "Move", [{ op: "item", pageId: "p1", index: 0, set: { ...f1, x: 10 } }])).toBe(true);
    expect(t.history.steps().done.map((s) => s.label)).toEqual(["Move"]);
    t.ui.setState({ readOnly: { title: "v1", exit() {} } as ReadOnlyView });
    expect(applyEdit(t, "Move", [{ op: "item", pageId: "p1", index: 0, set: { ...f1, x: 20 } }])).toBe(false);
    expect(t.store.document().pages[0].items[0].x).toBe(10);
    expect(() => requireEditable(t)).toThrow(LEAVE_PREVIEW_FIRST);
  });

  it("a failing batch or build shows 'Could not …' and leaves the document as it was", () => {
    const t = tab();
    const before = t.store.document();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(applyEdit(t, "Move", [{ op: "remove", id: "nope" }])).toBe(false);
    expect(tryEdit(t, "Resize text", () => { throw new Error("boom"); })).toBe(false);
    warn.mockRestore();
    expect(t.store.document()).toBe(before);
    const titles = toastStore.getState().toasts.map((x) => x.title);
    expect(titles).toContain("Could not move");
    expect(titles).toContain("Could not resize text");
  });
});

describe("duplicate rule", () => {
  it("copies a frame's component under the next free name, beside it or at a spot, and copies count as taken", () => {
    const doc = makeDoc([comp("Card", "r"), comp("Card2", null)], [el("r", "Card", null, ["a"]), el("a", "Card", "r")],
      [page("p", [item("i1", "Card", 10, 20, { width: 100 }), item("i2", "Card", 0, 300)])]);
    const made = duplicateLayers(doc, ["i1", "i2"], { spots: new Map([["i2", { x: 5, y: 6 }]]) });
    const next = applyOps(doc, made.ops).doc;
    const items = next.pages[0].items;
    expect(items.map((it) => [it.component, it.x, it.y])).toEqual([["Card", 10, 20], ["Card", 0, 300], ["Card3", 150, 20], ["Card4", 5, 6]]);
    expect(made.copies).toEqual([items[2].id, items[3].id]);
    const root = next.nodes.get(next.components.get("Card3")!.rootId!)!;
    expect(root.id).not.toBe("r");
    expect(root.kind === "element" && root.childIds.length).toBe(1);
  });

  it("inserts copies of layers right after their sources, counting earlier copies in the same parent", () => {
    const doc = editingDoc();
    const made = duplicateLayers(doc, ["badge", "card"]);
    const next = applyOps(doc, made.ops).doc;
    const root = next.nodes.get("r")!;
    const kids = root.kind === "element" ? root.childIds : [];
    expect(kids.length).toBe(7);
    expect(kids[0]).toBe("card");
    expect(kids[1]).toBe(made.copyOf.get("card"));
    expect(kids[5]).toBe(made.copyOf.get("badge"));
  });
});

describe("flow move", () => {
  const doc = editingDoc();
  it.each<[string, string[], string, string | null, number, string[] | null]>([
    ["to the end of the root", ["card"], "r", null, 4, ["w1", "cond", "badge", "img", "card"]],
    ["before a child", ["img"], "r", "w1", 1, ["card", "img", "w1", "cond", "badge"]],
    ["two layers keep document order", ["img", "card"], "r", "badge", 2, ["w1", "cond", "card", "img", "badge"]],
    ["back where it was: nothing", ["card"], "r", "w1", 0, null],
  ])("%s", (_n, layers, container, before, index, expected) => {
    const ops = flowMoveOps(doc, inDocumentOrder(doc, layers), container, before, index);
    if (expected === null) {
      expect(ops).toEqual([]);
      return;
    }
    const root = applyOps(doc, ops).doc.nodes.get(container)!;
    expect(root.kind === "element" && root.childIds).toEqual(expected);
  });

  it("into another container, leaving out a layer that contains it", () => {
    const ops = flowMoveOps(doc, ["btn", "w1"], "w2", null, 1);
    const next = applyOps(doc, ops).doc;
    const w2 = next.nodes.get("w2")!;
    expect(w2.kind === "element" && w2.childIds).toEqual(["t", "btn"]);
  });
});

describe("resize rule", () => {
  const start = { x: 100, y: 100, width: 200, height: 100 };
  const none = { shiftKey: false, altKey: false };
  it.each<[string, Parameters<typeof resizeBox>[1], number, number, { shiftKey: boolean; altKey: boolean }, ReturnType<typeof resizeBox>]>([
    ["e grows the width", "e", 50, 0, none, { x: 100, y: 100, width: 250, height: 100 }],
    ["w keeps the right edge", "w", 50, 0, none, { x: 150, y: 100, width: 150, height: 100 }],
    ["n keeps the bottom edge", "n", 0, -20, none, { x: 100, y: 80, width: 200, height: 120 }],
    ["never below 1", "se", -500, -500, none, { x: 100, y: 100, width: 1, height: 1 }],
    ["Shift on e keeps the ratio", "e", 100, 0, { shiftKey: true, altKey: false }, { x: 100, y: 100, width: 300, height: 150 }],
    ["Shift on n: the width follows", "n", 0, -50, { shiftKey: true, altKey: false }, { x: 100, y: 50, width: 300, height: 150 }],
    ["Shift on a corner takes the larger", "se", 0, 100, { shiftKey: true, altKey: false }, { x: 100, y: 100, width: 400, height: 200 }],
    ["Option grows both sides about the centre", "e", 10, 0, { shiftKey: false, altKey: true }, { x: 90, y: 100, width: 220, height: 100 }],
  ])("%s", (_n, handle, dx, dy, keys, expected) => {
    expect(resizeBox(start, handle, dx, dy, keys)).toEqual(expected);
  });
});

describe("inset sides", () => {
  const at = { left: 10.4, top: 20.6, right: 30, bottom: 40 };
  it("writes left and top by default, and the sides the layer uses", () => {
    expect(insetProps(undefined, at)).toEqual({ inset: { left: 10, top: 21 } });
    expect(insetProps({ right: 4 }, at)).toEqual({ inset: { right: 30, top: 21 } });
    expect(insetProps({ left: 1, right: 4, bottom: 2 }, at)).toEqual({ inset: { left: 10, right: 30, bottom: 40 } });
  });
});

// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { createHistory } from "../../document/history";
import { createStore } from "../../document/store";
import { createUiStore } from "../canvas/ui-store";
import type { TabContext } from "../design/context";
import { editingDoc } from "./fixtures.test-support";
import { clearHeldKeys, trackHeldKeys } from "./keys";
import { pruneSelection, selectAll, selectChildren, selectFrame, selectInverse, selectParent, selectSibling } from "./selection";

function tab() {
  const store = createStore(editingDoc());
  const history = createHistory(store);
  const ui = createUiStore();
  // Zooming to a frame needs a mounted canvas; without one it fits nothing and changes no viewport.
  const surface = { hostBoxOf: () => null, visibleArea: () => ({ x: 0, y: 0, width: 0, height: 0 }) };
  return { session: { store, history }, ui, surface } as unknown as TabContext;
}

const selected = (ctx: TabContext) => ctx.ui.getState().selection;

describe("selection commands", () => {
  it("parent, children, all, inverse, next and previous", () => {
    const ctx = tab();
    ctx.ui.setState({ selection: ["btn"] });
    selectParent(ctx);
    expect(selected(ctx)).toEqual(["card"]);
    selectParent(ctx);
    expect(selected(ctx)).toEqual(["f1"]);
    selectParent(ctx);
    expect(selected(ctx)).toEqual([]);
    ctx.ui.setState({ selection: ["f1"] });
    selectChildren(ctx);
    expect(selected(ctx)).toEqual(["card", "w1", "badge", "img"]);
    ctx.ui.setState({ selection: ["img"] });
    selectChildren(ctx);
    expect(selected(ctx)).toEqual(["img"]);
    ctx.ui.setState({ selection: ["w1"] });
    selectAll(ctx);
    expect(selected(ctx)).toEqual(["card", "w1", "badge", "img"]);
    ctx.ui.setState({ selection: ["w1", "img"] });
    selectInverse(ctx);
    expect(selected(ctx)).toEqual(["card", "badge"]);
    ctx.ui.setState({ selection: ["img"] });
    selectSibling(ctx, 1);
    expect(selected(ctx)).toEqual(["card"]);
    selectSibling(ctx, -1);
    expect(selected(ctx)).toEqual(["img"]);
    ctx.ui.setState({ selection: ["f2"] });
    selectAll(ctx);
    expect(selected(ctx)).toEqual(["f1", "f2"]);
  });

  it("next frame by y then x, from a frame or a layer inside one, wrapping", () => {
    const ctx = tab();
    ctx.ui.setState({ selection: ["btn"] });
    expect(selectFrame(ctx, 1)).toBe("f2");
    expect(selectFrame(ctx, 1)).toBe("f1");
    ctx.ui.setState({ selection: [] });
    expect(selectFrame(ctx, -1)).toBe("f2");
  });

  it("after undoing the insertion of a selected layer, the selection no longer holds it", () => {
    const ctx = tab();
    const node = { id: "new", parentId: "r", component: "Home", kind: "element" as const, tag: "div", className: { classes: [], parts: [] }, attrs: [], childIds: [] };
    ctx.session.history.apply({ label: "Insert", origin: "user", ops: [{ op: "insert", component: "Home", parentId: "r", index: 0, nodes: [node] }] });
    ctx.ui.setState({ selection: ["new", "card"], hover: "new" });
    ctx.session.history.undo();
    pruneSelection(ctx);
    expect(selected(ctx)).toEqual(["card"]);
    expect(ctx.ui.getState().hover).toBeNull();
  });
});

function key(type: "keydown" | "keyup", init: Partial<KeyboardEvent> & { target?: unknown }) {
  let prevented = false;
  return Object.assign({ type, code: "", key: "", altKey: false, shiftKey: false, target: null, preventDefault: () => (prevented = true) }, init, {
    get defaultPrevented() {
      return prevented;
    },
  }) as unknown as KeyboardEvent;
}

describe("held keys", () => {
  it("Space held sets the flag and clears the hover, not with Shift, while typing or read-only; Alt follows every key", () => {
    const ctx = tab();
    ctx.ui.setState({ hover: "card" });
    expect(trackHeldKeys(ctx, key("keydown", { code: "Space", key: " " }))).toBe(true);
    expect(ctx.ui.getState()).toMatchObject({ spaceHeld: true, hover: null });
    trackHeldKeys(ctx, key("keyup", { code: "Space", key: " " }));
    expect(ctx.ui.getState().spaceHeld).toBe(false);
    expect(trackHeldKeys(ctx, key("keydown", { code: "Space", key: " ", shiftKey: true }))).toBe(false);
    expect(trackHeldKeys(ctx, key("keydown", { code: "Space", key: " ", target: document.createElement("input") }))).toBe(false);
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    const button = dialog.appendChild(document.createElement("button"));
    expect(trackHeldKeys(ctx, key("keydown", { code: "Space", key: " ", target: button }))).toBe(false);
    ctx.ui.setState({ editingText: "title" });
    expect(trackHeldKeys(ctx, key("keydown", { code: "Space", key: " " }))).toBe(false);
    ctx.ui.setState({ editingText: null });
    ctx.ui.setState({ readOnly: { title: "v", exit() {} } });
    expect(trackHeldKeys(ctx, key("keydown", { code: "Space", key: " " }))).toBe(false);
    expect(ctx.ui.getState().spaceHeld).toBe(false);
    trackHeldKeys(ctx, key("keydown", { key: "Alt", altKey: true }));
    expect(ctx.ui.getState().altHeld).toBe(true);
    trackHeldKeys(ctx, key("keyup", { key: "Alt", altKey: false }));
    expect(ctx.ui.getState().altHeld).toBe(false);
    ctx.ui.setState({ readOnly: null });
    trackHeldKeys(ctx, key("keydown", { code: "Space", key: " ", altKey: true }));
    clearHeldKeys(ctx);
    expect(ctx.ui.getState()).toMatchObject({ spaceHeld: false, altHeld: false });
  });
});

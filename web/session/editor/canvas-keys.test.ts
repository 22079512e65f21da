// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { keyWasHandled, markKeyHandled } from "../../shell/menus/keys";
import type { UiState } from "../canvas/ui-store";
import { lendEditingHandlers } from "../editing/handlers";
import { canvasKeys, escapeState, escapeStep, installCanvasKeys } from "./canvas-keys";
import { editorTab } from "./tab.test-support";

const design = () =>
  makeDoc([comp("Home", "r")], [el("r", "Home", null, ["a", "b"]), el("a", "Home", "r", ["a1"]), el("a1", "Home", "a"), el("b", "Home", "r")],
    [page("p1", [item("f1", "Home", 0, 0, { width: 400, height: 300 }), item("f2", "Home", 600, 0, { width: 400, height: 300 })])]);

const stops: Array<() => void> = [];
afterEach(() => {
  stops.splice(0).forEach((stop) => stop());
  document.body.innerHTML = "";
});

function tab(state: Partial<UiState> = {}) {
  const ctx = editorTab(design());
  ctx.ui.setState({ selection: ["a"], ...state });
  stops.push(installCanvasKeys(ctx));
  return ctx;
}

/** Presses a key on `target` (the page itself by default); true when a canvas key took it. */
function press(init: KeyboardEventInit, target: EventTarget = document.body): KeyboardEvent {
  const event = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init });
  target.dispatchEvent(event);
  return event;
}

const STATES: Record<string, Partial<UiState>> = {
  design: {},
  typing: { editingText: "a1" },
  preview: { mode: "preview" },
  version: { readOnly: { title: "v1", exit() {} } },
};

describe("canvas key guards", () => {
  // Columns: design mode; a text layer edited; preview mode; a version shown read-only.
  it.each<[string, KeyboardEventInit, [boolean, boolean, boolean, boolean]]>([
    ["A chooses the frame tool", { key: "a", code: "KeyA" }, [true, false, false, false]],
    ["Shift+A is not a canvas key", { key: "A", code: "KeyA", shiftKey: true }, [false, false, false, false]],
    ["Enter selects children", { key: "Enter", code: "Enter" }, [true, false, false, false]],
    ["Shift+Enter selects the parent", { key: "Enter", code: "Enter", shiftKey: true }, [true, false, false, false]],
    ["5 sets opacity", { key: "5", code: "Digit5" }, [true, false, false, false]],
    ["Tab on the page selects the next layer", { key: "Tab", code: "Tab" }, [true, false, false, false]],
    ["Control+Y redoes", { key: "y", code: "KeyY", ctrlKey: true }, [true, true, true, false]],
    ["Shift+Space switches preview", { key: " ", code: "Space", shiftKey: true }, [true, true, true, true]],
    ["Control+0 zooms to 100 %", { key: "0", code: "Digit0", ctrlKey: true }, [true, false, false, true]],
    ["Shift+2 zooms to the selection", { key: "@", code: "Digit2", shiftKey: true }, [true, false, false, true]],
    ["N shows the next frame", { key: "n", code: "KeyN" }, [true, false, false, true]],
    ["Delete deletes", { key: "Delete", code: "Delete" }, [true, false, false, false]],
    ["Left nudges", { key: "ArrowLeft", code: "ArrowLeft" }, [true, false, false, false]],
    ["a held Left keeps nudging", { key: "ArrowLeft", code: "ArrowLeft", repeat: true }, [true, false, false, false]],
    ["a held V does not choose again", { key: "v", code: "KeyV", repeat: true }, [false, false, false, false]],
    ["Alt+V is not a canvas key", { key: "v", code: "KeyV", altKey: true }, [false, false, false, false]],
  ])("%s", (_name, init, expected) => {
    const acted = Object.values(STATES).map((state) => {
      const ctx = tab(state);
      const event = press(init);
      stops.splice(0).forEach((stop) => stop());
      expect(keyWasHandled(event)).toBe(event.defaultPrevented);
      void ctx;
      return event.defaultPrevented;
    });
    expect(acted).toEqual(expected);
  });

  it("A chooses the frame tool and forgets the hover; Shift+A leaves the tool alone", () => {
    const ctx = tab({ hover: "b" });
    press({ key: "A", code: "KeyA", shiftKey: true });
    expect(ctx.ui.getState().tool).toBe("select");
    press({ key: "a", code: "KeyA" });
    expect(ctx.ui.getState()).toMatchObject({ tool: "frame", hover: null });
  });

  it("no canvas key acts in a field, inside a dialog, menu or list box, or on a press another route ran", () => {
    const ctx = tab();
    const input = document.body.appendChild(document.createElement("input"));
    const dialog = document.body.appendChild(document.createElement("div"));
    dialog.setAttribute("role", "dialog");
    const inDialog = dialog.appendChild(document.createElement("button"));
    const list = document.body.appendChild(document.createElement("ul"));
    list.setAttribute("role", "listbox");
    for (const target of [input, inDialog, list]) {
      for (const init of [{ key: "a", code: "KeyA" }, { key: "ArrowLeft", code: "ArrowLeft" }, { key: "Escape", code: "Escape" }]) {
        expect(press(init, target).defaultPrevented).toBe(false);
      }
    }
    expect(ctx.ui.getState().tool).toBe("select");
    const marked = new KeyboardEvent("keydown", { bubbles: true, cancelable: true, key: "n", code: "KeyN" });
    markKeyHandled(marked);
    document.body.dispatchEvent(marked);
    expect(ctx.ui.getState().selection).toEqual(["a"]);
  });

  it("Tab moves the selection only while no control has the focus", () => {
    const ctx = tab();
    const button = document.body.appendChild(document.createElement("button"));
    expect(press({ key: "Tab", code: "Tab" }, button).defaultPrevented).toBe(false);
    expect(ctx.ui.getState().selection).toEqual(["a"]);
    press({ key: "Tab", code: "Tab" });
    expect(ctx.ui.getState().selection).toEqual(["b"]);
  });

  it("Backspace deletes only inside the host, where no menu shortcut binds it", () => {
    const keysOf = (host: boolean) => canvasKeys(host).find((k) => k.id === "selection.delete")!.keys;
    expect(keysOf(false)).toEqual(["Delete"]);
    expect(keysOf(true)).toEqual(["Delete", "Backspace"]);
  });

  it("Enter edits one selected text layer or SVG text in place", () => {
    const doc = makeDoc([comp("Home", "r")], [el("r", "Home", null, ["p", "s"]), el("p", "Home", "r", [], "p"), el("s", "Home", "r", ["t"], "svg"), el("t", "Home", "s", [], "text")],
      [page("p1", [item("f1", "Home", 0, 0, { width: 400, height: 300 })])]);
    const ctx = editorTab(doc);
    stops.push(installCanvasKeys(ctx));
    const seen: string[] = [];
    stops.push(lendEditingHandlers(ctx.ui, { editText: (id) => seen.push(`text ${id}`), editSvgText: (id) => seen.push(`svg ${id}`) }));
    for (const id of ["p", "t", "s"]) {
      ctx.ui.setState({ selection: [id] });
      press({ key: "Enter", code: "Enter" });
    }
    expect(seen).toEqual(["text p", "svg t"]);
  });

  it("a pen path or an edited path gives the path tools the first turn, which stops the key there", () => {
    const ctx = tab({ pathEdit: { svgId: "a", pathId: "a1", path: [{ closed: false, anchors: [{ x: 0, y: 0, in: null, out: null }] }], selected: [{ subpath: 0, index: 0 }] } });
    const seen: string[] = [];
    stops.push(lendEditingHandlers(ctx.ui, { pathKey: (e) => (seen.push(e.key), e.key === "Delete") }));
    const del = press({ key: "Delete", code: "Delete" });
    expect([del.defaultPrevented, ctx.session.store.document().nodes.has("a")]).toEqual([true, true]);
    press({ key: "a", code: "KeyA" });
    expect(ctx.ui.getState().tool).toBe("frame");
    // Without a pen path or an edited path the path tools are not asked.
    ctx.ui.setState({ pathEdit: null });
    press({ key: "Delete", code: "Delete" });
    expect(seen).toEqual(["Delete", "a"]);
    expect(ctx.session.store.document().nodes.has("a")).toBe(false);
  });
});

describe("the Escape ladder", () => {
  const escape = () => press({ key: "Escape", code: "Escape" });

  it("path editing ends; the next Escape selects the parent; then the frame; then nothing, and the key passes", () => {
    const ctx = tab({ selection: ["a1"], pathEdit: { svgId: "a", pathId: "a1", path: [], selected: [] } });
    expect(escapeState(ctx)).toBe("path");
    expect(escape().defaultPrevented).toBe(true);
    expect(ctx.ui.getState().pathEdit).toBeNull();
    escape();
    expect(ctx.ui.getState().selection).toEqual(["a"]);
    escape();
    expect(ctx.ui.getState().selection).toEqual(["f1"]);
    escape();
    expect(ctx.ui.getState().selection).toEqual([]);
    const passed = escape();
    expect([escapeState(ctx), passed.defaultPrevented, keyWasHandled(passed)]).toEqual(["parent", false, false]);
  });

  it.each<[string, Partial<UiState>, string, boolean, Partial<UiState>]>([
    ["a pen path is finished", { pen: { anchors: [], cursor: null, freehand: false } }, "pen", true, { pen: null }],
    ["preview returns to design", { mode: "preview" }, "preview", true, { mode: "design" }],
    ["another tool returns to select", { tool: "rectangle" }, "tool", true, { tool: "select" }],
    ["text editing keeps its own Escape", { editingText: "a1" }, "text", false, { editingText: "a1" }],
    ["the select tool with nothing selected does nothing", { selection: [] }, "parent", false, { selection: [] }],
  ])("%s", (_name, state, kind, stops_, after) => {
    const ctx = tab(state);
    expect(escapeState(ctx)).toBe(kind);
    const later: string[] = [];
    const listener = () => later.push("later");
    window.addEventListener("keydown", listener);
    expect(escape().defaultPrevented).toBe(stops_);
    window.removeEventListener("keydown", listener);
    // A step taken stops every later handler; a step not taken leaves the key to them.
    expect(later).toEqual(stops_ ? [] : ["later"]);
    expect(ctx.ui.getState()).toMatchObject(after);
  });

  it("a version preview is left through its own exit; a pen path's end goes to the pen when it is there", () => {
    let left = 0;
    const ctx = tab({ readOnly: { title: "v1", exit: () => void left++ } });
    expect(escapeStep(ctx)).toBe(true);
    expect(left).toBe(1);
    let finished = 0;
    ctx.ui.setState({ readOnly: null, pen: { anchors: [], cursor: null, freehand: false } });
    stops.push(lendEditingHandlers(ctx.ui, { finishPen: () => void finished++ }));
    expect(escapeStep(ctx)).toBe(true);
    expect(finished).toBe(1);
    // A freehand stroke is not a pen path.
    ctx.ui.setState({ pen: { anchors: [], cursor: null, freehand: true } });
    expect(escapeState(ctx)).toBe("parent");
  });
});

import { describe, expect, it, vi } from "vitest";
import { createStore } from "zustand/vanilla";
import { createUiStore, linkSelection, selectLayers, setHover, setReadOnly, type SessionSelection } from "./ui-store";

const session = (id: string | null = null, ids: string[] = id ? [id] : []) => ({ selected: createStore<SessionSelection>(() => ({ id, ids })) });

describe("UI store", () => {
  it("starts with the defaults and the session's selected id", () => {
    const ui = createUiStore(session("n1", ["n0", "n1"]));
    const s = ui.getState();
    expect(s.selection).toEqual(["n1"]);
    expect(s.viewport).toEqual({ x: 80, y: 80, scale: 0.45 });
    expect([s.tool, s.mode, s.pageId, s.hover, s.gesture, s.readOnly, s.guides, s.gaps]).toEqual(["select", "design", null, null, false, null, [], []]);
    expect(createUiStore().getState().selection).toEqual([]);
  });

  it("toggling the same ids twice gives back the selection it started from", () => {
    const ui = createUiStore();
    selectLayers(ui, ["a", "b"]);
    selectLayers(ui, ["b", "c"], true);
    expect(ui.getState().selection).toEqual(["a", "c"]);
    selectLayers(ui, ["b", "c"], true);
    expect(ui.getState().selection).toEqual(["a", "b"]);
  });

  it("writes nothing when the new selection equals the old one", () => {
    const ui = createUiStore();
    selectLayers(ui, ["a", "b"]);
    const listener = vi.fn();
    ui.subscribe(listener);
    selectLayers(ui, ["a", "b"]);
    expect(listener).not.toHaveBeenCalled();
    selectLayers(ui, ["b", "a"]);
    expect(ui.getState().selection).toEqual(["b", "a"]);
  });

  it("read-only: selecting is ignored but clearing still works", () => {
    const ui = createUiStore();
    ui.setState({ selection: ["a"], mode: "preview", tool: "pen", hover: "a", guides: [{ axis: "x", at: 1, from: 0, to: 2 }], marquee: { x: 0, y: 0, width: 1, height: 1 } });
    const view = { title: "Version 3", exit: () => {} };
    setReadOnly(ui, view);
    const s = ui.getState();
    expect([s.readOnly, s.mode, s.tool, s.selection, s.hover, s.guides, s.marquee]).toEqual([view, "design", "select", [], null, [], null]);
    selectLayers(ui, ["b"]);
    expect(ui.getState().selection).toEqual([]);
    ui.setState({ selection: ["x"] });
    selectLayers(ui, []);
    expect(ui.getState().selection).toEqual([]);
    setReadOnly(ui, null);
    expect(ui.getState().readOnly).toBeNull();
    selectLayers(ui, ["b"]);
    expect(ui.getState().selection).toEqual(["b"]);
  });

  it("hover: leaving clears only the id it still names", () => {
    const ui = createUiStore();
    setHover(ui, "a", true);
    setHover(ui, "b", true);
    setHover(ui, "a", false);
    expect(ui.getState().hover).toBe("b");
    setHover(ui, "b", false);
    expect(ui.getState().hover).toBeNull();
  });
});

describe("linkSelection", () => {
  it("writes the editor's selection to the session as the last id and the list", () => {
    const s = session();
    const ui = createUiStore(s);
    const unlink = linkSelection(ui, s);
    selectLayers(ui, ["a", "b"]);
    expect(s.selected.getState()).toEqual({ id: "b", ids: ["a", "b"] });
    selectLayers(ui, []);
    expect(s.selected.getState()).toEqual({ id: null, ids: [] });
    unlink();
    selectLayers(ui, ["z"]);
    expect(s.selected.getState()).toEqual({ id: null, ids: [] });
  });

  it.each<[string, string[], SessionSelection, string[]]>([
    ["a consistent list is copied", ["x"], { id: "b", ids: ["a", "b"] }, ["a", "b"]],
    ["only an id selects that id", ["x", "y"], { id: "n", ids: [] }, ["n"]],
    ["an id that is not last of the list selects that id alone", ["x"], { id: "a", ids: ["a", "b"] }, ["a"]],
    ["only the editor's last id keeps the multiple selection", ["x", "y"], { id: "y", ids: [] }, ["x", "y"]],
    ["nothing clears", ["x", "y"], { id: null, ids: [] }, []],
  ])("from the session: %s", (_n, start, sel, want) => {
    const s = session();
    const ui = createUiStore(s);
    linkSelection(ui, s);
    ui.setState({ selection: start });
    s.selected.setState(sel, true);
    expect(ui.getState().selection).toEqual(want);
  });

  it("a multiple selection survives the round trip without extra writes", () => {
    const s = session();
    const ui = createUiStore(s);
    linkSelection(ui, s);
    const sessionWrites = vi.fn();
    s.selected.subscribe(sessionWrites);
    const uiWrites = vi.fn();
    ui.subscribe(uiWrites);
    selectLayers(ui, ["a", "b", "c"]);
    expect(sessionWrites).toHaveBeenCalledTimes(1);
    expect(uiWrites).toHaveBeenCalledTimes(1);
    expect(ui.getState().selection).toEqual(["a", "b", "c"]);
  });
});

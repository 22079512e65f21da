// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { editorTab } from "../../session/editor/tab.test-support";
import { groupSelection } from "../../session/editor/structure";
import { ANNOUNCE_DELAY_MS, announcement } from "../../shell/announcer";
import { watchEdits } from "./edit-announcer";

const design = () =>
  makeDoc([comp("Home", "r")], [el("r", "Home", null, ["a", "b"]), el("a", "Home", "r"), el("b", "Home", "r")], [page("p1", [item("f1", "Home")])]);

let stop: () => void = () => {};
beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  stop();
  vi.useRealTimers();
  document.body.innerHTML = "";
});

function tab() {
  const ctx = editorTab(design(), { boxes: { f1: { x: 0, y: 0, width: 180, height: 90 } } });
  ctx.ui.setState({ viewport: { x: 0, y: 0, scale: 0.5 } });
  stop = watchEdits(ctx);
  return ctx;
}
const heard = () => {
  vi.advanceTimersByTime(ANNOUNCE_DELAY_MS);
  return announcement.getState().text;
};

describe("the edit announcer of a tab", () => {
  it("grouping reads Grouped with the new selection; undo reads Undo Group", () => {
    const ctx = tab();
    ctx.ui.setState({ selection: ["a", "b"] });
    expect(heard()).toBe("Selected 2 layers");
    groupSelection(ctx);
    expect(heard()).toBe("Grouped. Selected: div, frame");
    ctx.session.history.undo();
    expect(heard()).toBe("Undo Group");
    ctx.session.history.redo();
    expect(heard()).toBe("Redo Group");
  });

  it("a frame is measured in canvas units; an agent's edit says nothing", () => {
    const ctx = tab();
    ctx.ui.setState({ selection: ["f1"] });
    expect(heard()).toBe("Selected: Home, frame, 360 by 180");
    ctx.session.history.apply({ label: "Group", origin: "agent", ops: [{ op: "patch", id: "a", set: { attrs: [], className: { classes: ["x"], parts: [] } } }] });
    expect(heard()).toBe("");
  });

  it("while focus is in a tree the selection is left to it", () => {
    const ctx = tab();
    document.body.innerHTML = '<div role="tree"><button id="row">a</button></div>';
    document.getElementById("row")!.focus();
    ctx.ui.setState({ selection: ["a"] });
    expect(heard()).toBe("");
  });
});

import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createStore } from "zustand/vanilla";
import { createHistory } from "../../document/history";
import type { Operation, Origin } from "../../document/model";
import { createStore as createDocumentStore } from "../../document/store";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { agentCursorPoint, flashDelay, flashedIds, flashLifetime, trackAgentFlashes } from "./agent-flashes";

const ids = Array.from({ length: 12 }, (_, i) => `n${i}`);
const design = () =>
  makeDoc([comp("Home", "r")], [el("r", "Home", null, ["a", ...ids]), el("a", "Home", "r", ["a1"]), el("a1", "Home", "a"), ...ids.map((id) => el(id, "Home", "r"))],
    [page("p1", [item("f1", "Home")])]);

const hide = (id: string): Operation => ({ op: "patch", id, set: { className: { classes: ["hidden"], parts: [] } } });

function setup() {
  const store = createDocumentStore(design());
  const history = createHistory(store, { coalesceMs: 0 });
  const activity = createStore<{ working: ReadonlySet<string> }>(() => ({ working: new Set() }));
  const flashes = trackAgentFlashes({ id: "s1", store, history }, activity);
  const edit = (origin: Origin, ops: Operation[]) => history.apply({ label: "Edit", origin, ops });
  return { history, activity, flashes, edit };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("agent flashes", () => {
  it("timing: 2000 ms, 120 ms a layer past the first, at most 2960 ms; the stagger stops at 8", () => {
    expect([1, 2, 9, 12].map(flashLifetime)).toEqual([2000, 2120, 2960, 2960]);
    expect([0, 1, 8, 11].map(flashDelay)).toEqual([0, 120, 960, 960]);
  });

  it("an agent's transaction of 12 layers flashes for 2960 ms, then goes", () => {
    const { flashes, edit } = setup();
    edit("agent", ids.map(hide));
    expect(flashes.getState().flashes).toEqual([{ key: 1, ids }]);
    expect(flashes.getState().last).toBe("n11");
    vi.advanceTimersByTime(2959);
    expect(flashes.getState().flashes).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(flashes.getState().flashes).toEqual([]);
  });

  it("the user's edits, undo and redo do not flash; disk edits only while an agent works", () => {
    const { flashes, edit, history, activity } = setup();
    edit("user", [hide("a")]);
    edit("disk", [hide("n1")]);
    history.undo();
    history.redo();
    expect(flashes.getState().flashes).toEqual([]);
    activity.setState({ working: new Set(["s1"]) });
    edit("disk", [hide("n2")]);
    expect(flashes.getState()).toMatchObject({ flashes: [{ ids: ["n2"] }], last: "n2" });
    activity.setState({ working: new Set() });
    expect(flashes.getState().last).toBeNull();
  });

  it("names inserts by their first node, patches and moves by their target; drops gone and nested layers", () => {
    const doc = design();
    const ops: Operation[] = [
      hide("a1"), hide("a"), { op: "move", id: "n3", parentId: "r", index: 0 }, hide("gone"), hide("a"),
      { op: "insert", component: "Home", parentId: "r", index: 0, nodes: [el("n5", "Home", "r")] },
      { op: "item", pageId: "p1", index: 1, set: null },
    ];
    expect(flashedIds(doc, ops)).toEqual(["a", "n3", "n5"]);
    expect(flashedIds(doc, [hide("a"), { op: "item", pageId: "p1", index: 0, set: item("f1", "Home", 5, 5) }])).toEqual(["f1"]);
  });

  it("stop clears the timers and the records", () => {
    const { flashes, edit } = setup();
    edit("agent", [hide("a")]);
    flashes.stop();
    expect(flashes.getState()).toEqual({ flashes: [], last: null });
    expect(vi.getTimerCount()).toBe(0);
    edit("agent", [hide("n1")]);
    expect(flashes.getState().flashes).toEqual([]);
  });

  it("the cursor sits 12 pixels inside the corner, or half way on a small box", () => {
    expect(agentCursorPoint({ x: 0, y: 0, width: 100, height: 10 })).toEqual({ x: 88, y: 5 });
  });
});

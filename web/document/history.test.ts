import { describe, expect, it } from "vitest";
import type { Operation, Transaction } from "./model";
import { createStore } from "./store";
import { createHistory } from "./history";
import { OpError } from "./ops";
import { cardDoc } from "./test-docs";

const colour = (value: string, id = "a"): Transaction => ({
  label: "Change colour",
  origin: "user",
  ops: [{ op: "patch", id, set: { className: { classes: [value], parts: [] } } }],
});

function setup() {
  let clock = 1000;
  const store = createStore(cardDoc());
  const history = createHistory(store, { now: () => clock });
  const classes = () => (store.node("a") as { className: { classes: string[] } }).className.classes;
  return { store, history, classes, tick: (ms: number) => (clock += ms) };
}

describe("store", () => {
  it("tells node, then document, then general listeners, and drops emptied node sets", () => {
    const store = createStore(cardDoc());
    const calls: string[] = [];
    const offA = store.subscribeNode("a", () => calls.push("node a"));
    store.subscribeNode("b", () => calls.push("node b"));
    store.subscribeDocument(() => calls.push("document"));
    store.subscribe((c) => calls.push(`general ${c.origin}`));
    store.apply({ label: "x", origin: "agent", ops: [{ op: "patch", id: "a", set: { tag: "p" } }] });
    expect(calls).toEqual(["node a", "general agent"]);
    calls.length = 0;
    store.apply({ label: "x", origin: "user", ops: [{ op: "head", set: { title: "T", lang: "en", fonts: [], extra: [] } }, { op: "patch", id: "b", set: { tag: "p" } }] });
    expect(calls).toEqual(["node b", "document", "general user"]);
    expect(store.version()).toBe(2);
    offA();
    calls.length = 0;
    store.apply({ label: "x", origin: "user", ops: [{ op: "patch", id: "a", set: { tag: "section" } }] });
    expect(calls).toEqual(["general user"]);
  });

  it("changes nothing for an identical result or a refused batch", () => {
    const store = createStore(cardDoc());
    const before = store.document();
    let told = 0;
    store.subscribe(() => told++);
    const applied = store.apply({ label: "x", origin: "user", ops: [{ op: "patch", id: "a", set: { tag: "div" } }] });
    expect(applied.inverse).toHaveLength(1);
    expect(() => store.apply({ label: "x", origin: "user", ops: [{ op: "remove", id: "zz" }] })).toThrow(OpError);
    expect([store.document(), store.version(), told]).toEqual([before, 0, 0]);
  });

  it("replace tells the nodes that differ and the document level when it differs", () => {
    const store = createStore(cardDoc());
    const calls: string[] = [];
    store.subscribeNode("a", () => calls.push("a"));
    store.subscribeNode("b", () => calls.push("b"));
    store.subscribeDocument((c) => calls.push(`document ${c.origin}`));
    store.subscribe(() => calls.push("general"));
    const doc = store.document();
    store.replace(doc, "disk");
    expect(calls).toEqual([]);
    store.replace({ ...doc, nodes: new Map([...doc.nodes, ["a", { ...doc.nodes.get("a")! }]]) }, "disk");
    expect(calls).toEqual(["a", "general"]);
    calls.length = 0;
    store.replace({ ...store.document(), pages: [...doc.pages] }, "cloud");
    expect(calls).toEqual(["general"]);
    calls.length = 0;
    store.replace({ ...store.document(), pages: [] }, "cloud");
    expect(calls).toEqual(["document cloud", "general"]);
    expect(store.version()).toBe(3);
  });

  it("calls every listener when one throws and throws the first error after them", () => {
    const store = createStore(cardDoc());
    const calls: string[] = [];
    store.subscribeNode("a", () => { throw new Error("first"); });
    store.subscribe(() => { calls.push("general"); throw new Error("second"); });
    expect(() => store.apply({ label: "x", origin: "user", ops: [{ op: "patch", id: "a", set: { tag: "p" } }] })).toThrow("first");
    expect(calls).toEqual(["general"]);
    expect(store.node("a")).toMatchObject({ tag: "p" });
  });

  it("snapshots copy the maps and lists one level deep", () => {
    const store = createStore(cardDoc());
    const snap = store.snapshot();
    expect(snap.nodes).not.toBe(store.document().nodes);
    expect(snap.nodes.get("a")).toBe(store.node("a"));
    expect(snap.pages).not.toBe(store.document().pages);
    expect(snap.pages[0]).toBe(store.document().pages[0]);
  });
});

describe("history", () => {
  it.each([
    [300, 1, ["old"]],
    [600, 2, ["second"]],
  ])("two colour edits %i ms apart make %i entries", (gap, entries, afterOneUndo) => {
    const { history, classes, tick } = setup();
    const original = classes();
    history.apply(colour("first"));
    tick(gap);
    history.apply(colour("second"));
    expect(history.steps().done).toHaveLength(entries);
    history.undo();
    expect(classes()).toEqual(afterOneUndo[0] === "old" ? original : ["first"]);
    history.redo();
    expect(classes()).toEqual(["second"]);
  });

  it("does not merge patches of different fields, origins or after a seal", () => {
    const { history, tick } = setup();
    history.apply(colour("x"));
    tick(10);
    history.apply({ label: "Attrs", origin: "user", ops: [{ op: "patch", id: "a", set: { attrs: [] } }] });
    tick(10);
    history.apply({ ...colour("y"), origin: "agent", agent: "one" });
    tick(10);
    history.apply({ ...colour("z"), origin: "agent", agent: "two" });
    tick(10);
    history.seal();
    history.apply({ ...colour("w"), origin: "agent", agent: "two" });
    expect(history.steps().done.map((s) => s.label)).toHaveLength(5);
  });

  it("merges transactions with one gesture key and concatenates different edits", () => {
    const { history, store, tick } = setup();
    const before = store.document();
    history.apply(colour("x"), { key: "drag:1" });
    tick(5000);
    history.apply({ label: "Move", origin: "user", ops: [{ op: "move", id: "c", parentId: "r", index: 0 }] }, { key: "drag:1" });
    history.apply(colour("y"), { key: "drag:2" });
    const steps = history.steps();
    expect(steps.done.map((s) => s.label)).toEqual(["Change colour", "Change colour"]);
    expect(history.peekUndo()!.ops).toHaveLength(1);
    history.undo();
    history.undo();
    expect(store.document().nodes.get("a")).toEqual(before.nodes.get("a"));
    expect(store.document().nodes.get("r")).toEqual(before.nodes.get("r"));
    expect(history.peekRedo()!.ops.map((o: Operation) => o.op)).toEqual(["patch", "move"]);
  });

  it("keeps at most 200 entries; the base serial is then the first entry's", () => {
    const { history, tick } = setup();
    history.markSaved();
    const serials: number[] = [];
    for (let i = 0; i < 201; i++) {
      tick(1000);
      history.apply(colour(`c${i}`));
      serials.push(history.steps().done.at(-1)!.serial);
    }
    const steps = history.steps();
    expect(steps.done).toHaveLength(200);
    expect(steps.baseSerial).toBe(serials[0]);
    while (history.canUndo()) history.undo();
    expect(history.isSaved()).toBe(false);
  });

  it("is saved again after undoing back to the saved entry", () => {
    const { history } = setup();
    history.apply(colour("x"));
    history.markSaved();
    expect(history.isSaved()).toBe(true);
    history.apply(colour("y"));
    expect(history.isSaved()).toBe(false);
    history.undo();
    expect(history.isSaved()).toBe(true);
    history.clear();
    expect(history.isSaved()).toBe(true);
    history.apply(colour("z"));
    history.clear();
    expect(history.isSaved()).toBe(false);
  });

  it("clears both lists when an undo no longer applies", () => {
    const { history, store } = setup();
    history.apply({ label: "Remove", origin: "user", ops: [{ op: "remove", id: "b" }] });
    history.apply({ label: "Other", origin: "user", ops: [{ op: "patch", id: "t", set: { value: "x" } }] });
    history.undo();
    // Something outside the history puts b back, so the remove's inverse insert collides.
    store.replace(cardDoc(), "disk");
    expect(() => history.undo()).toThrow(OpError);
    expect(history.steps()).toMatchObject({ done: [], undone: [] });
    expect(history.canRedo()).toBe(false);
  });

  it("keeps an edit undoable when a store listener throws", () => {
    const { history, store, classes } = setup();
    const original = classes();
    let fail = true;
    store.subscribe(() => {
      if (fail) throw new Error("panel broke");
    });
    expect(() => history.apply(colour("x"))).toThrow("panel broke");
    expect(classes()).toEqual(["x"]);
    expect(history.canUndo()).toBe(true);
    expect(() => history.undo()).toThrow("panel broke");
    expect(classes()).toEqual(original);
    expect([history.canUndo(), history.canRedo()]).toEqual([false, true]);
    fail = false;
    history.redo();
    expect(classes()).toEqual(["x"]);
  });

  it("tells subscribers after each change and ignores empty transactions", () => {
    const { history } = setup();
    let told = 0;
    const off = history.subscribe(() => told++);
    history.apply({ label: "Nothing", origin: "user", ops: [] });
    expect([told, history.canUndo()]).toEqual([0, false]);
    history.apply(colour("x"));
    history.undo();
    history.redo();
    off();
    history.apply(colour("y"));
    expect(told).toBe(3);
    expect(history.undo()?.label).toBe("Change colour");
    expect(history.steps().undone).toHaveLength(1);
  });
});

// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import type { DesignDocument, ElementNode, Node } from "../../document/model";
import { comp, el, inst, item, makeDoc, page } from "../../document/test-docs";
import { editorTab } from "../../session/editor/tab.test-support";
import { allRowIds } from "../../session/layers";
import { toastStore } from "../../shell/kit/toasts";
import { clickRow, commitRename, dropRow, toggleRowHidden, toggleRowLock } from "./actions";
import { feedTypeAhead, keepUnchanged, resolveDrop, visibleRows } from "./visible";

const named = (node: ElementNode, name: string): ElementNode => ({ ...node, attrs: [{ name: "data-name", value: { kind: "literal", value: name } }] });

// Page "web": frame f1 (Home: a card list with two Card instances and a locked note) and f2 (Card, used, so a component).
// Page "two": frame f3 (Other).
function design(): DesignDocument {
  const nodes: Node[] = [
    el("r", "Home", null, ["list", "note", "title"]),
    named(el("list", "Home", "r", ["i1", "i2"]), "Card list"),
    inst("i1", "Home", "list", "Card"), inst("i2", "Home", "list", "Card"),
    { ...named(el("note", "Home", "r"), "Note"), attrs: [{ name: "data-name", value: { kind: "literal", value: "Note" } }, { name: "data-locked", value: { kind: "literal", value: "true" } }] },
    named(el("title", "Home", "r"), "Title"),
    el("cr", "Card", null), el("or", "Other", null, ["o1"]), el("o1", "Other", "or"),
  ];
  return makeDoc([comp("Home", "r"), comp("Card", "cr"), comp("Other", "or")], nodes, [
    page("web", [item("f1", "Home"), item("f2", "Card")], { name: "Web" }),
    page("two", [item("f3", "Other")]),
  ]);
}

const tab = () => editorTab(design());
const all = (doc: DesignDocument) => new Set(allRowIds(doc));
const labels = (ctx: ReturnType<typeof tab>) => ctx.session.history.steps().done.map((s) => s.label);
const toastTitles = () => toastStore.getState().toasts.map((t) => t.title);
afterEach(() => toastStore.setState({ toasts: [] }));

describe("visible rows", () => {
  it("with a search and the Components filter lists matching components and instances with their ancestors", () => {
    const doc = design();
    expect(visibleRows(doc, new Set(), "card", "components").map((r) => [r.id, r.depth])).toEqual([
      ["web", 0], ["f1", 1], ["list", 2], ["i1", 3], ["i2", 3], ["f2", 1],
    ]);
    // "Card list" matches the text but is not a component: it shows only as an ancestor.
    expect(visibleRows(doc, new Set(), "card list", "components")).toEqual([]);
    expect(visibleRows(doc, new Set(), "", "all").map((r) => r.id)).toEqual(["web", "two"]);
  });

  it("keeps the objects of rows that did not change", () => {
    const doc = design();
    const before = visibleRows(doc, all(doc), "", "all");
    const ctx = editorTab(doc);
    toggleRowHidden(ctx, "title");
    const after = keepUnchanged(before, visibleRows(ctx.session.store.document(), all(doc), "", "all"));
    const changed = after.filter((row, i) => row !== before[i]).map((r) => r.id);
    expect(changed).toEqual(["title"]);
  });
});

describe("clicks", () => {
  it("switches the page, selects ranges of visible layers and toggles", () => {
    const ctx = tab();
    const doc = ctx.session.store.document();
    const list = visibleRows(doc, all(doc), "", "all");
    const row = (id: string) => list.find((r) => r.id === id)!;
    let anchor = clickRow(ctx, list, row("o1"), { shift: false, toggle: false }, null);
    expect([ctx.ui.getState().pageId, ctx.ui.getState().selection, anchor]).toEqual(["two", ["o1"], "o1"]);
    anchor = clickRow(ctx, list, row("i1"), { shift: false, toggle: false }, anchor);
    expect(ctx.ui.getState().pageId).toBe("web");
    anchor = clickRow(ctx, list, row("title"), { shift: true, toggle: false }, anchor);
    expect(ctx.ui.getState().selection).toEqual(["i1", "i2", "note", "title"]);
    expect(anchor).toBe("i1");
    clickRow(ctx, list, row("note"), { shift: false, toggle: true }, anchor);
    expect(ctx.ui.getState().selection).toEqual(["i1", "i2", "title"]);
    clickRow(ctx, list, row("two"), { shift: false, toggle: false }, anchor);
    expect([ctx.ui.getState().pageId, ctx.ui.getState().selection]).toEqual(["two", []]);
  });
});

describe("row toggles", () => {
  it("lock the whole selection when one is unlocked, then unlock all; a row outside the selection alone", () => {
    const ctx = tab();
    ctx.ui.setState({ selection: ["list", "note", "title"] });
    const locked = () => ["list", "note", "title"].filter((id) => (ctx.session.store.document().nodes.get(id) as ElementNode).attrs.some((a) => a.name === "data-locked"));
    expect(toggleRowLock(ctx, "title")).toBe(true);
    expect(locked()).toEqual(["list", "note", "title"]);
    toggleRowLock(ctx, "note");
    expect(locked()).toEqual([]);
    toggleRowHidden(ctx, "o1");
    expect((ctx.session.store.document().nodes.get("o1") as ElementNode).className.classes).toEqual(["hidden"]);
    expect((ctx.session.store.document().nodes.get("title") as ElementNode).className.classes).toEqual([]);
    expect(labels(ctx)).toEqual(["Lock or unlock", "Lock or unlock", "Show or hide"]);
  });
});

describe("rename", () => {
  it.each<[string, string, string | null]>([
    ["hero section", "HeroSection", "Renamed to HeroSection: a frame's name is a component name."],
    ["2col", "Frame2col", "Renamed to Frame2col: a frame's name is a component name."],
    ["Landing", "Landing", null],
  ])("a frame renamed %j becomes %s", (typed, component, notice) => {
    const ctx = tab();
    expect(commitRename(ctx, "f1", typed)).toBe(true);
    expect(ctx.session.store.document().pages[0].items[0].component).toBe(component);
    expect(toastTitles()).toEqual(notice ? [notice] : []);
    expect(labels(ctx)).toEqual(["Rename"]);
  });

  it("keeps a frame's name when the component name is taken, and says so", () => {
    const ctx = tab();
    expect(commitRename(ctx, "f1", "other")).toBe(false);
    expect(ctx.session.store.document().pages[0].items[0].component).toBe("Home");
    expect(toastTitles()).toEqual(["Another component has the name Other. The frame keeps its name."]);
  });

  it("names a layer with the trimmed text and removes the name when it is empty", () => {
    const ctx = tab();
    commitRename(ctx, "title", "  Heading  ");
    const attrs = () => (ctx.session.store.document().nodes.get("title") as ElementNode).attrs;
    expect(attrs()).toEqual([{ name: "data-name", value: { kind: "literal", value: "Heading" } }]);
    commitRename(ctx, "title", "   ");
    expect(attrs()).toEqual([]);
  });
});

describe("dropping rows", () => {
  it("onto the middle of a container row moves the layer inside as its last child", () => {
    const ctx = tab();
    expect(dropRow(ctx, "title", { id: "list", container: true }, 0.5)).toBe(true);
    expect((ctx.session.store.document().nodes.get("list") as ElementNode).childIds).toEqual(["i1", "i2", "title"]);
    expect(ctx.ui.getState().selection).toEqual(["title"]);
    expect(labels(ctx)).toEqual(["Reorder"]);
  });

  it.each<[string, string, string, boolean, number, string | null]>([
    ["upper half of a layer is before", "title", "list", false, 0.2, "before"],
    ["lower half of a layer is after", "title", "list", false, 0.8, "after"],
    ["edge of a container is before", "title", "list", true, 0.1, "before"],
    ["before a frame is not allowed, so inside", "title", "f2", true, 0.1, "inside"],
    ["inside an instance is not allowed, so the half", "title", "i1", false, 0.6, "after"],
    ["nothing fits over the layer's own child", "list", "i1", false, 0.5, null],
  ])("the %s", (_name, dragged, target, container, fraction, position) => {
    const drop = resolveDrop(design(), dragged, { id: target, container }, fraction);
    expect(drop?.position ?? null).toBe(position);
  });

  it("records nothing for a drop that leaves the layer where it is", () => {
    const ctx = tab();
    expect(dropRow(ctx, "note", { id: "title", container: false }, 0.1)).toBe(false);
    expect(labels(ctx)).toEqual([]);
  });
});

describe("type-ahead buffer", () => {
  it.each<[string, { text: string; time: number }, string, number, { text: string; time: number } | null]>([
    ["a first character starts a buffer", { text: "", time: 0 }, "c", 5000, { text: "c", time: 5000 }],
    ["within the time it appends", { text: "ca", time: 5000 }, "r", 5999, { text: "car", time: 5999 }],
    ["at the limit it still appends", { text: "ca", time: 5000 }, "r", 6000, { text: "car", time: 6000 }],
    ["after the time it starts again", { text: "ca", time: 5000 }, "r", 6001, { text: "r", time: 6001 }],
    ["a blank continuing a buffer is kept", { text: "my", time: 5000 }, " ", 5100, { text: "my ", time: 5100 }],
    ["a blank starting a buffer is ignored", { text: "my", time: 5000 }, " ", 9000, null],
  ])("%s", (_name, buffer, key, now, next) => {
    expect(feedTypeAhead(buffer, key, now, 1000)).toEqual(next);
  });
});

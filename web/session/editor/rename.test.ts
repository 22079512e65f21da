import { describe, expect, it } from "vitest";
import type { Attr, ElementNode } from "../../document/model";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { renameLayers, renameNotice } from "./rename";
import { editorTab } from "./tab.test-support";

const literal = (name: string, value: string): Attr => ({ name, value: { kind: "literal", value } });

function design() {
  const root = el("r", "Home", null, ["a", "b"]);
  const a: ElementNode = { ...el("a", "Home", "r"), attrs: [literal("id", "x"), literal("data-name", "Old"), literal("title", "t")] };
  return makeDoc(
    [comp("Home", "r"), comp("Card", "cr")],
    [root, a, el("b", "Home", "r"), el("cr", "Card", null)],
    [page("p1", [item("f1", "Home"), item("f2", "Card")])],
  );
}

describe("renaming a frame", () => {
  it.each([
    ["my card 2", "MyCard2", "Renamed to MyCard2: a frame's name is a component name."],
    ["2up", "Frame2up", "Renamed to Frame2up: a frame's name is a component name."],
    ["  Landing  ", "Landing", null],
    ["Landing", "Landing", null],
  ])("%s becomes %s", (typed, name, notice) => {
    const ctx = editorTab(design());
    expect(renameNotice(ctx.session.store.document(), "f1", typed)).toBe(notice);
    expect(renameLayers(ctx, [{ id: "f1", name: typed }], "Rename")).toBe(true);
    const doc = ctx.session.store.document();
    expect(doc.components.has(name)).toBe(true);
    expect(doc.components.has("Home")).toBe(false);
    expect(ctx.session.history.steps().done.map((s) => s.label)).toEqual(["Rename"]);
  });

  it("a name another component has: nothing changes and the notice says so", () => {
    const ctx = editorTab(design());
    expect(renameNotice(ctx.session.store.document(), "f1", "card")).toBe("Another component has the name Card. The frame keeps its name.");
    expect(renameLayers(ctx, [{ id: "f1", name: "card" }], "Rename")).toBe(false);
    expect(ctx.session.store.document().components.has("Home")).toBe(true);
  });

  it("two frames given one name in one batch: only the first takes it", () => {
    const ctx = editorTab(design());
    expect(renameLayers(ctx, [{ id: "f1", name: "Hero" }, { id: "f2", name: "hero" }], "Rename 2 layers")).toBe(true);
    const doc = ctx.session.store.document();
    expect(doc.components.has("Hero")).toBe(true);
    expect(doc.components.has("Card")).toBe(true);
  });
});

describe("renaming an element", () => {
  const attrsOf = (ctx: ReturnType<typeof editorTab>, id: string) =>
    (ctx.session.store.document().nodes.get(id) as ElementNode).attrs.map((a) => `${a.name}=${a.value.kind === "literal" ? a.value.value : "?"}`);

  it("keeps data-name where it stood, appends a new one, removes it for a blank name", () => {
    const ctx = editorTab(design());
    expect(renameLayers(ctx, [{ id: "a", name: " New " }, { id: "b", name: "Fresh" }], "Rename 2 layers")).toBe(true);
    expect(attrsOf(ctx, "a")).toEqual(["id=x", "data-name=New", "title=t"]);
    expect(attrsOf(ctx, "b")).toEqual(["data-name=Fresh"]);
    expect(renameLayers(ctx, [{ id: "a", name: "   " }], "Rename")).toBe(true);
    expect(attrsOf(ctx, "a")).toEqual(["id=x", "title=t"]);
    expect(ctx.session.history.steps().done.map((s) => s.label)).toEqual(["Rename 2 layers", "Rename"]);
  });

  it("the same name again records nothing", () => {
    const ctx = editorTab(design());
    expect(renameLayers(ctx, [{ id: "a", name: "Old" }, { id: "missing", name: "x" }], "Rename")).toBe(false);
    expect(ctx.session.history.steps().done).toEqual([]);
  });
});

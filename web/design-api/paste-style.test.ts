// Paste Style runs the design API's CopyStyle on the tab it acts in, through the service the design API provides.
import { afterEach, describe, expect, it } from "vitest";
import type { ElementNode } from "../document/model";
import { comp, el, item, makeDoc, page } from "../document/test-docs";
import { copyStyle, forgetCopiedStyle, pasteStyle } from "../session/clipboard/style";
import { editorTab } from "../session/editor/tab.test-support";
import { installDesignApi } from "./install";

const styled = (node: ElementNode, classes: string[]): ElementNode => ({ ...node, className: { classes, parts: [] } });
const classesOf = (ctx: ReturnType<typeof editorTab>, id: string) => (ctx.session.store.document().nodes.get(id) as ElementNode).className.classes;

afterEach(() => forgetCopiedStyle());

describe("Paste Style", () => {
  it("gives the copied fill and radius to the selected layers in one entry, keeping their own layout", async () => {
    installDesignApi();
    const ctx = editorTab(
      makeDoc(
        [comp("Home", "r")],
        [
          el("r", "Home", null, ["a", "b"]),
          styled(el("a", "Home", "r"), ["bg-red-500", "rounded-lg", "p-4"]),
          styled(el("b", "Home", "r"), ["bg-white", "flex", "gap-2"]),
        ],
        [page("p1", [item("f1", "Home", 0, 0)])],
      ),
    );
    ctx.ui.setState({ selection: ["a"] });
    expect(copyStyle(ctx)).toBe(true);
    ctx.ui.setState({ selection: ["b"] });
    expect(await pasteStyle(ctx, "Paste Style")).toBe(true);
    const classes = classesOf(ctx, "b");
    expect(classes).toEqual(expect.arrayContaining(["bg-red-500", "rounded-lg", "flex", "gap-2"]));
    expect(classes).not.toContain("bg-white");
    expect(ctx.session.history.steps().done.map((s) => s.label)).toEqual(["Paste style"]);
    ctx.session.history.undo();
    expect(classesOf(ctx, "b")).toEqual(["bg-white", "flex", "gap-2"]);
  });
});

// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { ElementNode, Node } from "../../document/model";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { editorTab } from "../../session/editor/tab.test-support";
import { BulkRenameDialog } from "./bulk-rename-dialog";

afterEach(cleanup);

// Seven layers a–g under one frame's root, and the frame itself.
function tab() {
  const ids = ["a", "b", "c", "d", "e", "f", "g"];
  const nodes: Node[] = [el("r", "Home", null, ids), ...ids.map((id) => el(id, "Home", "r"))];
  return editorTab(makeDoc([comp("Home", "r"), comp("Item07", null)], nodes, [page("p", [item("f1", "Home")])]));
}

const nameOf = (ctx: ReturnType<typeof tab>, id: string) =>
  (ctx.session.store.document().nodes.get(id) as ElementNode).attrs.find((a) => a.name === "data-name")?.value;

describe("the bulk rename dialog", () => {
  it("previews five renames, then renames every layer in one entry and closes", () => {
    const ctx = tab();
    render(<BulkRenameDialog ctx={ctx} />);
    act(() => ctx.ui.setState({ bulkRenaming: ["g", "f", "e", "d", "c", "b", "a"] }));
    const dialog = screen.getByRole("dialog", { name: "Rename 7 layers" });
    const to = within(dialog).getByRole("textbox", { name: "Rename to" });
    expect(document.activeElement).toBe(to);
    expect(to.getAttribute("placeholder")).toBe("$& $n");
    fireEvent.change(to, { target: { value: "Item $nn" } });
    const preview = within(dialog).getAllByRole("listitem").map((li) => li.textContent);
    expect(preview).toEqual(["divtoItem 01", "divtoItem 02", "divtoItem 03", "divtoItem 04", "divtoItem 05", "and 2 more"]);
    fireEvent.click(within(dialog).getByRole("button", { name: "Rename" }));
    expect(["a", "b", "g"].map((id) => nameOf(ctx, id))).toEqual([
      { kind: "literal", value: "Item 01" }, { kind: "literal", value: "Item 02" }, { kind: "literal", value: "Item 07" },
    ]);
    expect(ctx.session.history.steps().done.map((s) => s.label)).toEqual(["Rename"]);
    expect(ctx.ui.getState().bulkRenaming).toBeNull();
  });

  it("skips a frame whose new name is taken and records nothing when nothing changes", () => {
    const ctx = tab();
    render(<BulkRenameDialog ctx={ctx} />);
    act(() => ctx.ui.setState({ bulkRenaming: ["f1"] }));
    const dialog = screen.getByRole("dialog", { name: "Rename 1 layers" });
    fireEvent.change(within(dialog).getByRole("textbox", { name: "Rename to" }), { target: { value: "Item $nn" } });
    // A frame's name is a component name: "Item 01" becomes Item01, which is free.
    fireEvent.click(within(dialog).getByRole("button", { name: "Rename" }));
    expect(ctx.session.store.document().pages[0].items[0].component).toBe("Item01");
    act(() => ctx.ui.setState({ bulkRenaming: ["f1"] }));
    const again = screen.getByRole("dialog", { name: "Rename 1 layers" });
    fireEvent.change(within(again).getByRole("textbox", { name: "Rename to" }), { target: { value: "Item 07" } });
    fireEvent.click(within(again).getByRole("button", { name: "Rename" }));
    expect(ctx.session.store.document().pages[0].items[0].component).toBe("Item01");
    // Item07 is taken: the frame keeps its name and no second entry is recorded.
    expect(ctx.session.history.steps().done.map((s) => s.label)).toEqual(["Rename"]);
    expect(ctx.ui.getState().bulkRenaming).toBeNull();
  });
});

// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { DesignDocument, ElementNode } from "../../document/model";
import { comp, el, item, makeDoc, page, text } from "../../document/test-docs";
import { editorTab } from "../../session/editor/tab.test-support";
import { readIconSet, type IconSet } from "../../session/quick-insert/icons";
import { toastStore } from "../../shell/kit/toasts";
import { IconsPanel } from "./icons-panel";
import { insertIcon } from "./insert-icon";

const SET: IconSet = readIconSet({
  icons: {
    "arrow-right": { body: "<path fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" d=\"M5 12h14\"/>" },
    "house": { body: "<path d=\"M4 4h4\"/>" },
  },
});
const ARROW = SET.icons[0];

// Each load waits for the test to settle it, so loading, failure and retry are seen in order.
const loads = vi.hoisted(() => ({ pending: [] as Array<{ resolve: (v: unknown) => void; reject: (e: unknown) => void }> }));
vi.mock("../../session/quick-insert/icons", async (actual) => {
  const real = await actual<typeof import("../../session/quick-insert/icons")>();
  return { ...real, loadIconSet: () => new Promise((resolve, reject) => loads.pending.push({ resolve, reject })) };
});

afterEach(() => {
  cleanup();
  loads.pending.length = 0;
  toastStore.setState({ toasts: [] });
});

function cardDoc(): DesignDocument {
  return makeDoc(
    [comp("Card", "r"), comp("Icon", null)],
    [el("r", "Card", null, ["p"]), el("p", "Card", "r", ["t"], "p"), text("t", "Card", "p", "Hello")],
    [page("p1", [item("i1", "Card", 10, 20, { width: 300 })])],
  );
}

const child = (doc: DesignDocument, id: string) => doc.nodes.get(id) as ElementNode;

describe("adding an icon", () => {
  it("goes into a selected frame as its last child, and right after a selected text", () => {
    const ctx = editorTab(cardDoc());
    ctx.ui.setState({ selection: ["i1"], pageId: "p1" });
    expect(insertIcon(ctx, SET, ARROW)).toBe(true);
    let doc = ctx.session.store.document();
    const inFrame = child(doc, child(doc, "r").childIds[1]);
    expect([inFrame.tag, inFrame.className.classes, child(doc, inFrame.childIds[0]).attrs.map((a) => a.name)]).toEqual([
      "svg", ["size-6"], ["fill", "stroke", "strokeWidth", "d"],
    ]);
    expect(ctx.ui.getState().selection).toEqual([inFrame.id]);

    ctx.ui.setState({ selection: ["p"] });
    insertIcon(ctx, SET, ARROW);
    doc = ctx.session.store.document();
    expect(child(doc, "r").childIds.map((id) => child(doc, id).tag)).toEqual(["p", "svg", "svg"]);
    expect(ctx.session.history.steps().done.map((s) => s.label)).toEqual(["Add arrow-right icon", "Add arrow-right icon"]);
  });

  it("with nothing selected makes new 24 by 24 components in the middle of the view, skipping taken names, and again beside a new icon", () => {
    const ctx = editorTab(cardDoc(), { size: { width: 1000, height: 800 }, area: { x: 100, y: 0, width: 900, height: 800 } });
    ctx.ui.setState({ selection: [], pageId: "p1", viewport: { x: 0, y: 0, scale: 2 } });
    insertIcon(ctx, SET, ARROW);
    insertIcon(ctx, SET, SET.icons[1]);
    const items = ctx.session.store.document().pages[0].items.slice(1);
    expect(items.map(({ component, x, y, width, height }) => ({ component, x, y, width, height }))).toEqual([
      { component: "Icon2", x: 263, y: 188, width: 24, height: 24 },
      { component: "Icon3", x: 263, y: 188, width: 24, height: 24 },
    ]);
    expect(ctx.ui.getState().selection).toEqual([items[1].id]);
  });

  it("says it could not add the icon and changes nothing without a page", () => {
    const ctx = editorTab({ ...cardDoc(), pages: [] });
    ctx.ui.setState({ selection: [], pageId: null });
    const before = ctx.session.store.document();
    expect(insertIcon(ctx, SET, ARROW)).toBe(false);
    expect(ctx.session.store.document()).toBe(before);
    expect(toastStore.getState().toasts.map((t) => [t.title, t.detail])).toEqual([["Could not add the icon", "There is no page to put the icon on"]]);
  });
});

describe("the Icons panel", () => {
  it("retries a failed load, searches, and adds only in design mode", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const ctx = editorTab(cardDoc());
    ctx.ui.setState({ selection: ["i1"], pageId: "p1" });
    render(<IconsPanel ctx={ctx} />);
    expect(await screen.findByText("Loading icons…")).toBeTruthy();
    await act(async () => loads.pending[0].reject(new Error("offline")));
    expect(screen.getByText("The icons could not load.")).toBeTruthy();
    expect(warn.mock.calls.some((c) => String(c[0]).includes("Could not load the icons:"))).toBe(true);

    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(await screen.findByText("Loading icons…")).toBeTruthy();
    await act(async () => loads.pending[1].resolve(SET));
    expect(screen.getAllByRole("button", { name: /^Add .* icon$/ }).map((b) => b.getAttribute("title"))).toEqual(["arrow-right", "house"]);

    fireEvent.change(screen.getByRole("searchbox", { name: "Search icons" }), { target: { value: "castle" } });
    expect(screen.getByText("No icon matches “castle”.")).toBeTruthy();
    fireEvent.change(screen.getByRole("searchbox", { name: "Search icons" }), { target: { value: "hou" } });
    const house = screen.getByRole("button", { name: "Add house icon" });
    expect(house.querySelector("img")?.getAttribute("src")).toMatch(/^data:image\/svg\+xml,/);

    act(() => ctx.ui.setState({ mode: "preview" }));
    expect(house.hasAttribute("disabled")).toBe(true);
    expect(house.getAttribute("title")).toBe("Leave preview to add icons");
    act(() => ctx.ui.setState({ mode: "design" }));
    fireEvent.click(house);
    expect(ctx.session.history.steps().done.map((s) => s.label)).toEqual(["Add house icon"]);
    warn.mockRestore();
  });
});

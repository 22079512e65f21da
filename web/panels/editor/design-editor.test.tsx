// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { cardDoc } from "../../document/test-docs";
import { editorTab } from "../../session/editor/tab.test-support";
import { lastShape } from "../../session/editor/actions";
import type { TabContext } from "../../session/design/context";
import { registerMenuActions } from "../../shell/menus/actions";
import { propertiesWidth } from "../../shell/preferences";
import { DesignEditor } from "./design-editor";
import { SHAPES_HOLD_MS } from "./shapes-button";

let ctx: TabContext;
beforeEach(() => {
  ctx = editorTab(cardDoc());
  propertiesWidth.setState(240, true);
  lastShape.setState("rectangle", true);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  localStorage.clear();
});

const show = () => render(<DesignEditor ctx={ctx} extras={{ canvas: <div data-testid="canvas" /> }} />);
const editor = () => screen.getByRole("region", { name: "Design editor" });
const rail = () => within(screen.getByRole("toolbar", { name: "Tools" }));
const handle = () => screen.getByRole("separator", { name: "Resize the properties panel" });
const TOOL_NAMES = ["Move", "Frame", "Rectangle", "Pen", "Pencil", "Text", "Image", "Hand", "Comment"];

describe("the design editor frame", () => {
  it("lays out canvas, sidebar, rail and properties in order, with the sides' state and variables on the root", () => {
    show();
    const root = editor();
    expect(root.hasAttribute("data-plovik-keep")).toBe(true);
    expect([root.dataset.left, root.dataset.right]).toEqual(["open", "open"]);
    const kids = [...root.children];
    expect(kids[0].querySelector('[data-testid="canvas"]') ?? kids[0]).toBeTruthy();
    const sidebar = kids.findIndex((k) => k.querySelector('[role="tree"][aria-label="Layers"]'));
    expect(sidebar).toBeGreaterThanOrEqual(0);
    expect(kids.indexOf(screen.getByRole("toolbar", { name: "Tools" }))).toBeGreaterThan(sidebar);
    expect(kids[kids.length - 1]).toBe(screen.getByRole("complementary", { name: "Design properties" }));
    for (const cover of [screen.getByRole("toolbar", { name: "Tools" }), screen.getByRole("complementary", { name: "Design properties" })]) {
      expect(cover.hasAttribute("data-canvas-cover")).toBe(true);
    }
    expect(root.style.getPropertyValue("--rail-left")).toBe("calc(var(--sidebar-w) + var(--gap))");
    expect(root.style.getPropertyValue("--props-w")).toBe("240px");

    act(() => ctx.ui.setState({ sidebarHidden: true, inspectorHidden: true }));
    expect([root.dataset.left, root.dataset.right]).toEqual(["closed", "closed"]);
    expect(root.style.getPropertyValue("--rail-left")).toBe("var(--gap)");
    expect(root.style.getPropertyValue("--right-slot")).toBe("var(--edge)");
    expect(screen.queryByRole("complementary", { name: "Design properties" })).toBeNull();
    // The sidebar is only hidden: its content stays mounted.
    expect(screen.getByRole("tree", { name: "Layers", hidden: true }).closest("[hidden]")).not.toBeNull();
  });

  it("lists the rail's buttons in order, the tools named by their commands", () => {
    show();
    const names = rail().getAllByRole("button").map((b) => b.getAttribute("aria-label"));
    expect(names).toEqual([
      "Open design", "Save design", "Undo", "Redo", ...TOOL_NAMES.slice(0, 3), "More shapes", ...TOOL_NAMES.slice(3), "Components", "Icons",
      "Preview", "Code", "Present", "Zoom 45%, click to type a zoom level",
    ]);
    // Nothing to undo or redo yet.
    expect(rail().getByRole("button", { name: "Undo" }).getAttribute("aria-disabled")).toBe("true");
  });

  it("presses the current tool, chooses another, and disables every tool in preview while the rest stays usable", () => {
    const ran: string[] = [];
    const stop = registerMenuActions({ "start-presentation": () => ran.push("present") });
    show();
    const button = (name: string) => rail().getByRole("button", { name });
    expect(button("Move").getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(button("Frame"));
    expect(ctx.ui.getState().tool).toBe("frame");
    expect(button("Frame").getAttribute("aria-pressed")).toBe("true");
    expect(button("Move").getAttribute("aria-pressed")).toBe("false");

    fireEvent.click(button("Preview"));
    expect(ctx.ui.getState().mode).toBe("preview");
    for (const name of TOOL_NAMES) {
      expect(button(name).getAttribute("aria-disabled")).toBe("true");
      expect(button(name).getAttribute("aria-pressed")).toBe("false");
    }
    fireEvent.click(button("Pen"));
    expect(ctx.ui.getState().tool).toBe("select");
    for (const name of ["Preview", "Code", "Present"]) expect(button(name).hasAttribute("aria-disabled")).toBe(false);
    expect(button("Preview").getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(button("Present"));
    expect(ran).toEqual(["present"]);
    fireEvent.click(button("Code"));
    expect(screen.getByRole("complementary", { name: "Code" }).textContent).toBe("Code is not available yet.");
    stop();
  });

  it("opens the shapes menu on a hold of 400 ms without also choosing the shown shape, and on a right click", () => {
    vi.useFakeTimers();
    show();
    const shapes = () => rail().getByRole("button", { name: "Rectangle" });
    fireEvent.pointerDown(shapes(), { button: 0 });
    act(() => vi.advanceTimersByTime(SHAPES_HOLD_MS - 50));
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.pointerUp(shapes());
    fireEvent.click(shapes());
    expect(ctx.ui.getState().tool).toBe("rectangle");

    act(() => ctx.ui.setState({ tool: "select" }));
    fireEvent.pointerDown(shapes(), { button: 0 });
    act(() => vi.advanceTimersByTime(SHAPES_HOLD_MS));
    expect(screen.getByRole("menu")).toBeTruthy();
    fireEvent.pointerUp(shapes());
    fireEvent.click(shapes());
    expect(ctx.ui.getState().tool).toBe("select");
    vi.useRealTimers();
  });

  it("chooses a shape from the menu a right click opens, and shows it after", async () => {
    show();
    fireEvent.contextMenu(rail().getByRole("button", { name: "Rectangle" }));
    const menu = await screen.findByRole("menu");
    expect(within(menu).getAllByRole("menuitem").map((i) => i.textContent)).toEqual(["RectangleR", "EllipseO", "LineL", "ArrowShift+L", "Polygon", "Star"]);
    fireEvent.click(within(menu).getByRole("menuitem", { name: /Ellipse/ }));
    expect(ctx.ui.getState().tool).toBe("ellipse");
    expect(lastShape.getState()).toBe("ellipse");
    act(() => ctx.ui.setState({ tool: "select" }));
    expect(rail().getByRole("button", { name: "Ellipse" })).toBeTruthy();
  });

  it("takes a typed zoom level, refuses what is no zoom with a hint until the next input, and cancels on Escape", () => {
    ctx.ui.setState({ viewport: { x: 0, y: 0, scale: 0.45 } });
    show();
    fireEvent.click(rail().getByRole("button", { name: "Zoom 45%, click to type a zoom level" }));
    const field = () => screen.getByRole("textbox", { name: "Zoom level" }) as HTMLInputElement;
    expect(field().value).toBe("45%");
    expect(document.activeElement).toBe(field());
    for (const bad of ["0", "-20%"]) {
      fireEvent.change(field(), { target: { value: bad } });
      expect(screen.queryByRole("tooltip")).toBeNull();
      fireEvent.keyDown(field(), { key: "Enter" });
      expect(screen.getByRole("tooltip").textContent).toBe("Type a zoom level, such as 150%");
    }
    expect(ctx.ui.getState().viewport.scale).toBe(0.45);
    fireEvent.change(field(), { target: { value: "2x" } });
    expect(screen.queryByRole("tooltip")).toBeNull();
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(ctx.ui.getState().viewport.scale).toBe(2);
    // About the centre of the 1000 × 800 canvas.
    expect(ctx.ui.getState().viewport.x).toBeCloseTo(500 - (500 / 0.45) * 2, 6);
    expect(ctx.ui.getState().viewport.y).toBeCloseTo(400 - (400 / 0.45) * 2, 6);
    expect(screen.queryByRole("textbox", { name: "Zoom level" })).toBeNull();

    fireEvent.click(rail().getByRole("button", { name: "Zoom 200%, click to type a zoom level" }));
    fireEvent.change(field(), { target: { value: "50" } });
    fireEvent.keyDown(field(), { key: "Escape" });
    expect(ctx.ui.getState().viewport.scale).toBe(2);
    fireEvent.click(rail().getByRole("button", { name: "Zoom 200%, click to type a zoom level" }));
    fireEvent.change(field(), { target: { value: "50" } });
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(ctx.ui.getState().viewport.scale).toBe(0.5);
  });

  it("toggles the insert panel from the rail and closes it by its button or an Escape nothing inside took", { timeout: 30_000 }, async () => {
    show();
    fireEvent.click(rail().getByRole("button", { name: "Components" }));
    const panel = screen.getByRole("complementary", { name: "Components" });
    expect(panel.hasAttribute("data-canvas-cover")).toBe(true);
    // A design whose one component is a screen has none to insert.
    expect(await within(panel).findByText("No components yet. Select a layer and make it a component.", {}, { timeout: 15_000 })).toBeTruthy();
    expect(rail().getByRole("button", { name: "Components" }).getAttribute("aria-pressed")).toBe("true");

    const inner = document.createElement("button");
    panel.append(inner);
    inner.addEventListener("keydown", (e) => e.preventDefault());
    fireEvent.keyDown(inner, { key: "Escape" });
    expect(ctx.ui.getState().insertPanel).toBe("components");
    fireEvent.keyDown(screen.getByRole("button", { name: "Close Components" }), { key: "Escape" });
    expect(ctx.ui.getState().insertPanel).toBeNull();

    fireEvent.click(rail().getByRole("button", { name: "Icons" }));
    fireEvent.click(rail().getByRole("button", { name: "Icons" }));
    expect(ctx.ui.getState().insertPanel).toBeNull();
    fireEvent.click(rail().getByRole("button", { name: "Icons" }));
    fireEvent.click(screen.getByRole("button", { name: "Close Icons" }));
    expect(screen.queryByRole("complementary", { name: "Icons" })).toBeNull();
  });

  it("locks the properties while a version is previewed, and disables undo and redo", () => {
    ctx.session.history.apply({ label: "x", ops: [] } as never);
    show();
    act(() => ctx.ui.setState({ readOnly: { title: "v1", exit: () => {} } }));
    const body = screen.getByRole("complementary", { name: "Design properties" }).querySelector("[data-locked]") as HTMLElement;
    expect(body).not.toBeNull();
    expect(body.hasAttribute("inert")).toBe(true);
    expect(rail().getByRole("button", { name: "Undo" }).getAttribute("aria-disabled")).toBe("true");
  });
});

describe("the frame's extensions", () => {
  it("adds left tabs with a strip, right sections after the built-in ones (one named Proposals replacing that one) and the top slot", () => {
    render(
      <DesignEditor
        ctx={ctx}
        extras={{
          canvas: <div />,
          leftTabs: [{ value: "files", label: "Files", content: <p>file list</p> }],
          rightSections: [
            { value: "project-proposals", label: "Proposals", content: <p>project rounds</p> },
            { value: "notes", label: "Notes", content: <p>notes</p> },
          ],
          top: <p>project bar</p>,
        }}
      />,
    );
    const tabs = screen.getAllByRole("tab");
    expect(tabs.map((t) => [t.textContent, t.getAttribute("aria-selected")])).toEqual([["Layers", "true"], ["Files", "false"]]);
    expect(screen.getByText("file list").closest("[hidden]")).not.toBeNull();
    fireEvent.click(tabs[1]);
    expect(screen.getByText("file list").closest("[hidden]")).toBeNull();
    const aside = within(screen.getByRole("complementary", { name: "Design properties" }));
    expect(aside.getAllByRole("button", { expanded: false }).map((b) => b.textContent)).toEqual(["Tokens", "Export", "PNG▾", "2x▾", "Proposals", "Notes"]);
    fireEvent.click(aside.getByRole("button", { name: "Proposals" }));
    expect(screen.getByText("project rounds")).toBeTruthy();
    expect(screen.getByText("project bar")).toBeTruthy();
  });

  it("while a version is previewed shows the version's place in the top slot and starts the code aside below it, locked", () => {
    render(<DesignEditor ctx={ctx} extras={{ canvas: <div />, top: <p>project bar</p> }} />);
    fireEvent.click(rail().getByRole("button", { name: "Code" }));
    act(() => ctx.ui.setState({ readOnly: { title: "v1", exit: () => {} } }));
    expect(screen.queryByText("project bar")).toBeNull();
    expect(screen.getByText("Versions is not available yet.")).toBeTruthy();
    const code = screen.getByRole("complementary", { name: "Code" });
    expect([code.style.top, code.hasAttribute("data-locked"), code.hasAttribute("inert")]).toEqual(["var(--below-bar)", true, true]);
    expect(screen.getByRole("tree", { name: "Layers", hidden: true }).closest("[inert]")).not.toBeNull();
  });
});

describe("the properties width", () => {
  it("follows the handle's arrows and double click, and reads stored widths of any shape within bounds", () => {
    show();
    const aside = () => editor().style.getPropertyValue("--props-w");
    fireEvent.keyDown(handle(), { key: "ArrowLeft" });
    expect(propertiesWidth.getState()).toBe(248);
    fireEvent.keyDown(handle(), { key: "ArrowLeft", shiftKey: true });
    expect(aside()).toBe("280px");
    fireEvent.keyDown(handle(), { key: "ArrowRight" });
    expect(handle().getAttribute("aria-valuenow")).toBe("272");
    fireEvent.doubleClick(handle());
    expect(aside()).toBe("240px");
    expect(localStorage.getItem("plovik:properties-width")).toBe("240");
    act(() => propertiesWidth.setState(1000, true));
    expect(aside()).toBe("420px");
    act(() => propertiesWidth.setState("wide" as unknown as number, true));
    expect(aside()).toBe("240px");
    expect([handle().getAttribute("aria-valuemin"), handle().getAttribute("aria-valuemax")]).toEqual(["200", "420"]);
  });
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useStore } from "zustand";
import { hasMenuAction, runMenuAction } from "../../shell/menus/actions";
import { skeletonDocument, skeletonPage } from "../design";
import { configureDesignServices } from "../design/services";
import { edit, setUpWorld, type TestWorld } from "../design/testing";
import { activateTab, addDesignTab, findDesignTab, HOME_TAB, openCloudDesign, openDesign, setTabProblem, tabProblems, tabStore } from "../tabs";
import type { DesignDocument } from "../../document/model";
import { resetTabs } from "../tabs/testing";
import { DesignView, PROBLEM_TEXTS } from "./design-view";
import { fitPage, pageBounds, zoomToSelection } from "./fit";

let world: TestWorld;
const page = (title: string) => skeletonPage({ ...skeletonDocument(), head: { ...skeletonDocument().head, title } });

beforeEach(() => {
  world = setUpWorld({ autosave: false });
});
afterEach(() => {
  cleanup();
  resetTabs();
  world.restore();
});

// The canvas stays hidden until its frame is ready, which a page without layout never is.
const canvasRegion = () => document.querySelector('[role="region"][aria-label="Canvas"]');

/** What the shell does: the view of whichever tab is active. */
function ActiveDesign() {
  const id = useStore(tabStore, (s) => s.activeId);
  return id === "home" ? null : <DesignView tabId={id} />;
}

async function openFile(path: string, title: string): Promise<string> {
  world.files.set(path, page(title));
  let id: string | null = null;
  await act(async () => {
    id = await openDesign({ kind: "file", file: path });
  });
  return id!;
}

describe("the design tab view", () => {
  it("shows the canvas of the tab and nothing for a tab that is not open", async () => {
    const id = await openFile("/d/a.html", "Alpha");
    const { unmount } = render(<DesignView tabId={id} />);
    expect(canvasRegion()).not.toBeNull();
    expect(screen.getByTitle("Design canvas")).toBeTruthy();
    unmount();
    render(<DesignView tabId="no-such-tab" />);
    expect(canvasRegion()).toBeNull();
  });

  it("draws no editor while the tab's file is still being read, and the editor with the design once it is", async () => {
    world.files.set("/d/slow.html", page("Slow"));
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const readText = world.services.readText;
    const restore = configureDesignServices({ readText: async (path) => (await gate, readText(path)) });
    try {
      let opened!: Promise<string | null>;
      act(() => void (opened = openDesign({ kind: "file", file: "/d/slow.html" })));
      render(<ActiveDesign />);
      expect(canvasRegion()).toBeNull();
      expect(document.querySelector('[aria-busy="true"]')).not.toBeNull();
      expect(hasMenuAction("save")).toBe(false);
      await act(async () => {
        release();
        await opened;
      });
      expect(canvasRegion()).not.toBeNull();
      expect(document.querySelector('[aria-busy="true"]')).toBeNull();
      expect(findDesignTab((await opened)!)!.session.store.document().head.title).toBe("Slow");
    } finally {
      restore();
    }
  });

  it("Save acts on the active tab's design, follows tab switches and goes with the view", async () => {
    const a = await openFile("/d/a.html", "Alpha");
    const b = await openFile("/d/b.html", "Beta");
    expect(hasMenuAction("save")).toBe(false);
    const { unmount } = render(<ActiveDesign />);
    act(() => edit(findDesignTab(a)!.session, "Alpha changed"));
    act(() => edit(findDesignTab(b)!.session, "Beta changed"));
    await act(async () => void runMenuAction("save"));
    await vi.waitFor(() => expect(world.files.get("/d/b.html")).toContain("<title>Beta changed</title>"));
    expect(world.files.get("/d/a.html")).toContain("<title>Alpha</title>");

    act(() => activateTab(a));
    await act(async () => void runMenuAction("save"));
    await vi.waitFor(() => expect(world.files.get("/d/a.html")).toContain("<title>Alpha changed</title>"));
    expect(findDesignTab(a)!.session.status.getState().dirty).toBe(false);

    act(() => activateTab(HOME_TAB.id));
    expect(hasMenuAction("save")).toBe(false);
    act(() => activateTab(b));
    expect(hasMenuAction("save")).toBe(true);
    unmount();
    expect(hasMenuAction("save")).toBe(false);
  });

  it("registers nothing for a tab it shows while another tab is active", async () => {
    const a = await openFile("/d/a.html", "Alpha");
    await openFile("/d/b.html", "Beta");
    render(<DesignView tabId={a} />);
    expect(hasMenuAction("save")).toBe(false);
  });

  it.each(Object.entries(PROBLEM_TEXTS))("a cloud design marked %s shows why instead of the canvas", (problem, { title, text }) => {
    const tab = addDesignTab("cloud-x");
    setTabProblem(tab.id, problem as keyof typeof PROBLEM_TEXTS);
    render(<DesignView tabId={tab.id} />);
    expect(screen.getByRole("heading", { name: title })).toBeTruthy();
    expect(screen.getByText(text)).toBeTruthy();
    expect(canvasRegion()).toBeNull();
    expect(hasMenuAction("save")).toBe(false);
    expect(!!screen.queryByRole("button", { name: "Switch account" })).toBe(problem === "other");
  });

  it("Try again opens the design once it can be read and shows its canvas", async () => {
    const restore = configureDesignServices({ backend: { access: async () => "sign-in", archivedBeforeFolders: async () => null } });
    try {
      let id = "";
      await act(async () => {
        id = await openCloudDesign("cloud-1");
      });
      expect(tabProblems.getState()[id]).toBe("sign-in");
      render(<ActiveDesign />);
      expect(screen.getByRole("heading", { name: "Sign in to open this design" })).toBeTruthy();
      world.stored.set("cloud-1", { name: "Pricing.html", text: page("Pricing") });
      await act(async () => fireEvent.click(screen.getByRole("button", { name: "Try again" })));
      await vi.waitFor(() => expect(canvasRegion()).not.toBeNull());
      expect(findDesignTab(id)!.session.store.document().head.title).toBe("Pricing");
    } finally {
      restore();
    }
  });

  it("asks the canvas to show fitted once for every design loaded into the session, also one loaded in the background", async () => {
    world.files.set("/d/a.html", page("Alpha"));
    const tab = addDesignTab();
    const show = vi.spyOn(tab.ctx.surface, "showWhenReady").mockImplementation((fit) => fit?.());
    const { unmount } = render(<DesignView tabId={tab.id} />);
    const fits = () => show.mock.calls.filter(([callback]) => callback).length;
    expect(fits()).toBe(0);
    await act(async () => {
      const { loadIntoSession } = await import("../design");
      loadIntoSession(tab.session, { html: page("Alpha"), file: "/d/a.html" });
    });
    expect(fits()).toBe(1);
    unmount();
    // Shown again without a new load: the view it had stays.
    render(<DesignView tabId={tab.id} />);
    expect(fits()).toBe(1);
  });
});

describe("fitting the page", () => {
  const withItems = (items: Array<{ x: number; y: number; width?: number; height?: number }>): DesignDocument => {
    const doc = skeletonDocument();
    const [first, ...rest] = doc.pages;
    return { ...doc, pages: [{ ...first, items: items.map((it, i) => ({ id: `item${i}`, component: "App", props: {}, ...it })) }, ...rest] };
  };

  it.each([
    { name: "frames as placed, at most at 100 %", items: [{ x: 0, y: 0, width: 200, height: 100 }, { x: 300, y: 0, width: 100, height: 100 }], area: { x: 0, y: 0, width: 1000, height: 600 }, expected: { x: 300, y: 250, scale: 1 } },
    { name: "a large frame is scaled down into the area left free by side panels", items: [{ x: 0, y: 0, width: 1744, height: 872 }], area: { x: 100, y: 0, width: 1000, height: 600 }, expected: { x: 164, y: 300 - 436 * 0.5, scale: 0.5 } },
    { name: "a frame that sizes itself counts as 400 × 400 until drawn", items: [{ x: 0, y: 0 }], area: { x: 0, y: 0, width: 1000, height: 600 }, expected: { x: 300, y: 100, scale: 1 } },
  ])("$name", ({ items, area, expected }) => {
    const tab = addDesignTab();
    tab.session.store.replace(withItems(items), "disk");
    vi.spyOn(tab.ctx.surface, "visibleArea").mockReturnValue(area);
    expect(fitPage(tab.ctx)).toBe(true);
    expect(tab.ctx.ui.getState().viewport).toEqual(expected);
  });

  it("uses the drawn box of a frame and leaves an empty page as it is", () => {
    const tab = addDesignTab();
    expect(pageBounds(tab.ctx)).toBeNull();
    const before = tab.ctx.ui.getState().viewport;
    expect(fitPage(tab.ctx)).toBe(false);
    expect(tab.ctx.ui.getState().viewport).toBe(before);
    tab.session.store.replace(withItems([{ x: 0, y: 0 }]), "disk");
    tab.ctx.ui.setState({ viewport: { x: 10, y: 20, scale: 0.5 } });
    vi.spyOn(tab.ctx.surface, "hostBoxOf").mockReturnValue({ x: 10, y: 20, width: 300, height: 150 });
    expect(pageBounds(tab.ctx)).toEqual({ x: 0, y: 0, width: 600, height: 300 });
  });
});

describe("zooming to the selection", () => {
  const area = { x: 0, y: 0, width: 1000, height: 600 };
  it("fits the selected layers' drawn box at most at 400 %, and the page when nothing is selected", () => {
    const tab = addDesignTab();
    const doc = skeletonDocument();
    const [first, ...rest] = doc.pages;
    tab.session.store.replace({ ...doc, pages: [{ ...first, items: [{ id: "f", component: "App", props: {}, x: 0, y: 0, width: 400, height: 200 }] }, ...rest] }, "disk");
    vi.spyOn(tab.ctx.surface, "visibleArea").mockReturnValue(area);
    tab.ctx.ui.setState({ viewport: { x: 10, y: 20, scale: 0.5 }, selection: ["button"] });
    // The button is drawn at host (110, 70), 50 × 20: world (200, 100), 100 × 40.
    const boxOf = vi.spyOn(tab.ctx.surface, "hostBoxOf").mockImplementation((id) => (id === "button" ? { x: 110, y: 70, width: 50, height: 20 } : null));
    expect(zoomToSelection(tab.ctx)).toBe(true);
    expect(tab.ctx.ui.getState().viewport).toEqual({ x: 500 - 250 * 4, y: 300 - 120 * 4, scale: 4 });
    // A selected layer that is not drawn cannot be measured: the page is fitted, at most at 100 %.
    boxOf.mockReturnValue(null);
    expect(zoomToSelection(tab.ctx)).toBe(true);
    expect(tab.ctx.ui.getState().viewport).toEqual({ x: 300, y: 200, scale: 1 });
  });
});

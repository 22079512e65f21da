// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { skeletonDocument, skeletonPage } from "../session/design";
import { edit, setUpWorld, type TestWorld } from "../session/design/testing";
import { installTabs } from "../session/tabs/install";
import { resetTabs } from "../session/tabs/testing";
import { addDesignTab, designTabs, findDesignTab, openDesign, tabStore } from "../session/tabs";
import type { PopupMenuItem } from "./bridge";
import { savedAt } from "../session/design/save";
import { closeTabs, SAVED_NOTICE_MS, tabMenu, TopBar } from "./top-bar";

let world: TestWorld;
const page = (title: string) => skeletonPage({ ...skeletonDocument(), head: { ...skeletonDocument().head, title } });

async function openFile(path: string, title: string): Promise<string> {
  world.files.set(path, page(title));
  let id: string | null = null;
  await act(async () => {
    id = await openDesign({ kind: "file", file: path });
  });
  return id!;
}

const tabNames = () => within(screen.getByRole("tablist", { name: "Tabs" })).getAllByRole("tab").map((t) => t.getAttribute("aria-label"));
const selected = () => screen.getAllByRole("tab").find((t) => t.getAttribute("aria-selected") === "true")?.getAttribute("aria-label");

beforeAll(() => installTabs());
beforeEach(() => {
  world = setUpWorld({ autosave: false });
});
afterEach(() => {
  cleanup();
  resetTabs();
  world.restore();
});

describe("the tab strip", () => {
  it("names every open design, also those opened while it is shown, and follows renames", async () => {
    render(<TopBar />);
    expect(tabNames()).toEqual(["Home"]);
    const a = await openFile("/d/a.html", "Alpha");
    await openFile("/d/b.html", "Beta");
    expect(tabNames()).toEqual(["Home", "a.html", "b.html"]);
    expect(selected()).toBe("b.html");
    act(() => findDesignTab(a)!.session.status.setState({ name: "Renamed" }));
    expect(tabNames()).toEqual(["Home", "Renamed.html", "b.html"]);
  });

  it("marks unsaved changes with a dot and in the tab's accessible name", async () => {
    render(<TopBar />);
    const a = await openFile("/d/a.html", "Alpha");
    expect(screen.queryByRole("img", { name: "Unsaved changes" })).toBeNull();
    act(() => edit(findDesignTab(a)!.session, "Changed"));
    expect(tabNames()).toEqual(["Home", "a.html, unsaved changes"]);
    expect(screen.getByRole("img", { name: "Unsaved changes" })).toBeTruthy();
  });

  it("activates a tab by click, Enter or Space, and moves the focus with the arrows, Home and End", async () => {
    render(<TopBar />);
    await openFile("/d/a.html", "Alpha");
    await openFile("/d/b.html", "Beta");
    fireEvent.click(screen.getByRole("tab", { name: "a.html" }));
    expect(selected()).toBe("a.html");
    // Only the active tab is in the tab order.
    expect(screen.getAllByRole("tab").map((t) => t.tabIndex)).toEqual([-1, 0, -1]);
    const a = screen.getByRole("tab", { name: "a.html" });
    a.focus();
    fireEvent.keyDown(a, { key: "ArrowRight" });
    expect(document.activeElement?.getAttribute("aria-label")).toBe("b.html");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowRight" });
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Home");
    fireEvent.keyDown(document.activeElement!, { key: "ArrowLeft" });
    expect(document.activeElement?.getAttribute("aria-label")).toBe("b.html");
    fireEvent.keyDown(document.activeElement!, { key: "Home" });
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Home");
    fireEvent.keyDown(document.activeElement!, { key: "End" });
    fireEvent.keyDown(document.activeElement!, { key: " " });
    expect(selected()).toBe("b.html");
    fireEvent.keyDown(screen.getByRole("tab", { name: "Home" }), { key: "Enter" });
    expect(selected()).toBe("Home");
  });

  it("closes a tab by its close button without activating it, and by a middle click", async () => {
    render(<TopBar />);
    await openFile("/d/a.html", "Alpha");
    await openFile("/d/b.html", "Beta");
    await openFile("/d/c.html", "Gamma");
    const close = screen.getByRole("button", { name: "Close a.html" });
    // Resting on the button shows its label; the label goes with the closed tab.
    fireEvent.pointerEnter(close, { pointerType: "mouse" });
    fireEvent.mouseEnter(close);
    fireEvent.mouseMove(close);
    await waitFor(() => expect(screen.getByText("Close a.html")).toBeTruthy(), { timeout: 3000 });
    await act(async () => fireEvent.click(close));
    expect(tabNames()).toEqual(["Home", "b.html", "c.html"]);
    await waitFor(() => expect(screen.queryByText("Close a.html")).toBeNull());
    expect(selected()).toBe("c.html");
    await act(async () => fireEvent(screen.getByRole("tab", { name: "b.html" }), new MouseEvent("auxclick", { bubbles: true, button: 1 })));
    expect(tabNames()).toEqual(["Home", "c.html"]);
    expect(screen.queryByRole("button", { name: "Close Home" })).toBeNull();
  });

  it("asks before closing a design with unsaved changes, and keeps it when the answer is Cancel", async () => {
    render(<TopBar />);
    const a = await openFile("/d/a.html", "Alpha");
    act(() => edit(findDesignTab(a)!.session, "Changed"));
    world.answers.push("cancel");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Close a.html" })));
    expect(world.prompts).toEqual(["a.html"]);
    expect(tabNames()).toEqual(["Home", "a.html, unsaved changes"]);
  });

  it("New tab opens a new design from Home and goes back Home from a design", async () => {
    render(<TopBar />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "New tab" })));
    expect(designTabs()).toHaveLength(1);
    expect(selected()).toBe(tabNames()[1]);
    fireEvent.click(screen.getByRole("button", { name: "New tab" }));
    expect(selected()).toBe("Home");
    expect(designTabs()).toHaveLength(1);
  });
});

describe("the menu of a tab", () => {
  const items = (menu: PopupMenuItem[]) => menu.map((m) => (m.type === "separator" ? "—" : `${m.label}${m.enabled === false ? " (disabled)" : ""}`));
  const run = async (menu: PopupMenuItem[], label: string) => {
    const item = menu.find((m) => m.type !== "separator" && m.label === label);
    if (!item || item.type === "separator") throw new Error(`no item ${label}`);
    item.run();
    await vi.waitFor(() => undefined);
  };

  it("offers renaming and duplicating a design, Show in Finder for a file, and the close items enabled as tabs allow", async () => {
    const fresh = addDesignTab();
    expect(items(tabMenu(fresh as never))).toEqual(["Rename…", "Duplicate", "—", "Close Tab", "Close Other Tabs (disabled)", "Close Tabs to the Right (disabled)"]);
    const a = await openFile("/d/a.html", "Alpha");
    const tab = tabStore.getState().tabs.find((t) => t.id === a)!;
    expect(items(tabMenu(tab))).toEqual(["Rename…", "Duplicate", "—", "Show in Finder", "—", "Close Tab", "Close Other Tabs", "Close Tabs to the Right (disabled)"]);
    expect(items(tabMenu(tabStore.getState().tabs[1]))).toContain("Close Tabs to the Right");
  });

  it("closes the other tabs or those to the right one after another, and stops where a design stays open", async () => {
    const a = await openFile("/d/a.html", "Alpha");
    const b = await openFile("/d/b.html", "Beta");
    const c = await openFile("/d/c.html", "Gamma");
    const d = await openFile("/d/d.html", "Delta");
    act(() => edit(findDesignTab(c)!.session, "Changed"));
    world.answers.push("cancel");
    await act(() => closeTabs([b, c, d]));
    expect(tabStore.getState().tabs.map((t) => t.id)).toEqual(["home", a, c, d]);
    world.answers.push("discard");
    await act(async () => run(tabMenu(tabStore.getState().tabs.find((t) => t.id === a)!), "Close Tabs to the Right"));
    await vi.waitFor(() => expect(tabStore.getState().tabs.map((t) => t.id)).toEqual(["home", a]));
    const e = await openFile("/d/e.html", "Epsilon");
    await act(async () => run(tabMenu(tabStore.getState().tabs.find((t) => t.id === e)!), "Close Other Tabs"));
    await vi.waitFor(() => expect(tabStore.getState().tabs.map((t) => t.id)).toEqual(["home", e]));
    expect(world.prompts).toEqual(["c.html", "c.html"]);
  });
});

describe("the Saved notice", () => {
  afterEach(() => vi.useRealTimers());

  it("shows after a save and stays until 1600 ms after the last of two saves 1 s apart", () => {
    vi.useFakeTimers();
    savedAt.setState({ at: 1 });
    render(<TopBar />);
    // A save from before the strip was drawn is not announced.
    expect(screen.queryByRole("status")).toBeNull();
    act(() => savedAt.setState({ at: 1000 }));
    expect(screen.getByRole("status").textContent).toBe("Saved");
    act(() => vi.advanceTimersByTime(1000));
    act(() => savedAt.setState({ at: 2000 }));
    act(() => vi.advanceTimersByTime(SAVED_NOTICE_MS - 1));
    expect(screen.getByRole("status").textContent).toBe("Saved");
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("follows Save of a design", async () => {
    render(<TopBar />);
    const a = await openFile("/d/a.html", "Alpha");
    act(() => edit(findDesignTab(a)!.session, "Changed"));
    const { saveDesign } = await import("../session/design/save");
    await act(async () => void (await saveDesign(findDesignTab(a)!.session)));
    expect(screen.getByRole("status").textContent).toBe("Saved");
  });
});

// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { preferences, setView } from "../preferences";
import { tabStore } from "../tabs";
import { registerMenuActions, setMenuText } from "./actions";
import { browserEntries, browserGroups, indentsItems, itemRightText, MenuBar } from "./menu-bar";
import { findMenuItem, isMenuItem, menuGroups, type MenuEntry } from "./model";

const undo: Array<() => void> = [];
afterEach(() => {
  cleanup();
  undo.splice(0).reverse().forEach((u) => u());
  setMenuText({});
  tabStore.setState({ tabs: [{ id: "home", kind: "home" }], activeId: "home" });
});

const sep = (target?: "native" | "browser"): MenuEntry => ({ type: "separator", ...(target ? { target } : {}) }) as MenuEntry;
const item = (id: string, more: object = {}): MenuEntry => ({ id, label: id, ...more }) as MenuEntry;
const ids = (entries: MenuEntry[]) => entries.map((e) => (isMenuItem(e) ? e.id : "—"));

describe("what the browser menu bar shows", () => {
  it("keeps the entries visible in a browser and drops a separator that follows another", () => {
    const entries = [item("a"), sep(), item("desktop", { target: "native" }), sep(), item("b", { target: "browser" }), sep("native"), sep(), item("c", { target: "all" })];
    expect(ids(browserEntries(entries))).toEqual(["a", "—", "b", "—", "c"]);
    const help = menuGroups.find((g) => g.label === "Help")!;
    expect(ids(browserEntries(help.items))).toEqual(["help", "—", "keyboard-shortcuts", "whats-new", "get-started"]);
  });

  it("shows the Project group only while a project tab is active", () => {
    expect(browserGroups(false).map((g) => g.label)).toEqual(["File", "Edit", "View", "Object", "Help"]);
    expect(browserGroups(true).map((g) => g.label)).toEqual(["File", "Edit", "View", "Object", "Project", "Help"]);
  });

  it("indents a menu that holds a checkbox item, and says Coming soon for soon items", () => {
    const view = menuGroups.find((g) => g.label === "View")!;
    const edit = menuGroups.find((g) => g.label === "Edit")!;
    expect([indentsItems(browserEntries(view.items)), indentsItems(browserEntries(edit.items))]).toEqual([true, false]);
    expect(itemRightText(findMenuItem("view-split-right")!)).toBe("Coming soon");
    expect(itemRightText(findMenuItem("save-as")!)).toBe("Ctrl+Alt+Shift+S");
    expect(itemRightText(findMenuItem("view.zoomFit")!)).toBeUndefined();
  });
});

describe("the browser menu bar", () => {
  async function openMenu(label: string) {
    fireEvent.click(screen.getByRole("menuitem", { name: label }));
    await waitFor(() => expect(screen.getByRole("menu")).toBeTruthy());
  }
  const row = (id: string) => document.querySelector(`[data-menu-id="${id}"]`) as HTMLElement | null;

  it("enables the items that have a handler, runs them, and leaves desktop-only items out", async () => {
    const ran: string[] = [];
    undo.push(registerMenuActions({ new: () => ran.push("new") }));
    render(<MenuBar />);
    await openMenu("File");
    expect(row("new-window")).toBeNull();
    expect(row("open-recent")).toBeNull();
    expect(row("new")!.hasAttribute("data-disabled")).toBe(false);
    expect(row("open")!.hasAttribute("data-disabled")).toBe(true);
    expect(row("new")!.textContent).toBe("NewCtrl+N");
    expect(row("close")!.textContent).toBe("Close TabCtrl+W");
    fireEvent.click(row("new")!);
    expect(ran).toEqual(["new"]);
  });

  it("shows the label overrides and each checkbox item's preference, which choosing it flips", async () => {
    const before = preferences.getState().view.pixelPreview;
    undo.push(() => setView({ pixelPreview: before }));
    undo.push(registerMenuActions({ "pixel-preview": () => setView({ pixelPreview: !preferences.getState().view.pixelPreview }), "toggle-sidebar": () => 0, "view-split-right": () => 0 }));
    act(() => setMenuText({ "toggle-sidebar": "Show Sidebar" }));
    render(<MenuBar />);
    await openMenu("View");
    expect(row("toggle-sidebar")!.textContent).toContain("Show Sidebar");
    // A soon item stays off though something answers it.
    expect(row("view-split-right")!.hasAttribute("data-disabled")).toBe(true);
    expect(row("view-split-right")!.textContent).toContain("Coming soon");
    expect(row("dev-tools")).toBeNull();
    expect(row("pixel-preview")!.getAttribute("aria-checked")).toBe(String(before));
    fireEvent.click(row("pixel-preview")!);
    expect(preferences.getState().view.pixelPreview).toBe(!before);
    expect(screen.queryByRole("menuitem", { name: "Project" })).toBeNull();
    act(() => tabStore.setState({ tabs: [{ id: "home", kind: "home" }, { id: "p1", kind: "project" }], activeId: "p1" }));
    expect(screen.getByRole("menuitem", { name: "Project" })).toBeTruthy();
  });
});

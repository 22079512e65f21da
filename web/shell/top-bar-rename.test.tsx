// @vitest-environment jsdom
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { skeletonDocument, skeletonPage } from "../session/design";
import { setUpWorld, type TestWorld } from "../session/design/testing";
import { installTabs } from "../session/tabs/install";
import { resetTabs } from "../session/tabs/testing";
import { findDesignTab, openDesign } from "../session/tabs";
import { closeToast, toastStore } from "./kit/toasts";
import { preferences, setAutosave } from "./preferences";
import { TopBar } from "./top-bar";
import { renameAfterMenus, renameState } from "./top-bar-rename";

let world: TestWorld;
const page = (title: string) => skeletonPage({ ...skeletonDocument(), head: { ...skeletonDocument().head, title } });

async function openFile(path: string): Promise<string> {
  world.files.set(path, page("Alpha"));
  let id: string | null = null;
  await act(async () => {
    id = await openDesign({ kind: "file", file: path });
  });
  return id!;
}

const field = () => screen.getByRole("textbox", { name: "Design name" }) as HTMLInputElement;

beforeAll(() => installTabs());
beforeEach(() => {
  world = setUpWorld({ autosave: false });
});
afterEach(() => {
  cleanup();
  resetTabs();
  renameState.setState(null, true);
  world.restore();
  for (const t of toastStore.getState().toasts) closeToast(t.id);
});

describe("renaming a tab in place", () => {
  it("opens on a double click with the name before .html selected, and Enter renames the file in its folder", async () => {
    render(<TopBar />);
    const id = await openFile("/d/Home page.html");
    fireEvent.doubleClick(screen.getByRole("tab", { name: "Home page.html" }));
    expect(document.activeElement).toBe(field());
    expect([field().selectionStart, field().selectionEnd]).toEqual([0, "Home page".length]);
    fireEvent.change(field(), { target: { value: "  Landing  " } });
    await act(async () => fireEvent.keyDown(field(), { key: "Enter" }));
    expect(screen.queryByRole("textbox", { name: "Design name" })).toBeNull();
    expect(findDesignTab(id)!.session.base.path).toBe("/d/Landing.html");
    expect([...world.files.keys()]).toEqual(["/d/Landing.html"]);
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Landing.html");
  });

  it("keeps a blank name open and invalid on Enter; leaving it then cancels", async () => {
    render(<TopBar />);
    await openFile("/d/a.html");
    fireEvent.doubleClick(screen.getByRole("tab", { name: "a.html" }));
    fireEvent.change(field(), { target: { value: "   " } });
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(field().getAttribute("aria-invalid")).toBe("true");
    await act(async () => fireEvent.blur(field()));
    expect(screen.queryByRole("textbox")).toBeNull();
    expect([...world.files.keys()]).toEqual(["/d/a.html"]);
  });

  it("Escape cancels once: the blur that follows does not rename", async () => {
    render(<TopBar />);
    await openFile("/d/a.html");
    fireEvent.doubleClick(screen.getByRole("tab", { name: "a.html" }));
    fireEvent.change(field(), { target: { value: "b" } });
    const input = field();
    await act(async () => {
      fireEvent.keyDown(input, { key: "Escape" });
      fireEvent.blur(input);
    });
    expect([...world.files.keys()]).toEqual(["/d/a.html"]);
  });

  it("says why when another file has the name, and leaves the file where it was", async () => {
    render(<TopBar />);
    await openFile("/d/a.html");
    world.files.set("/d/b.html", page("B"));
    fireEvent.doubleClick(screen.getByRole("tab", { name: "a.html" }));
    fireEvent.change(field(), { target: { value: "b" } });
    await act(async () => fireEvent.keyDown(field(), { key: "Enter" }));
    expect(toastStore.getState().toasts.map((t) => [t.title, t.detail])).toEqual([["Could not rename the design", "There is already a file called “b.html” there."]]);
    expect(world.files.get("/d/a.html")).toBeDefined();
  });

  it("from a menu, waits for the open menu to close, at most 60 frames", async () => {
    render(<TopBar />);
    const id = await openFile("/d/a.html");
    const menu = document.createElement("div");
    menu.setAttribute("role", "menu");
    document.body.append(menu);
    const frames: Array<() => void> = [];
    renameAfterMenus(id, (run) => void frames.push(run));
    for (let i = 0; i < 3; i++) frames.shift()!();
    expect(renameState.getState()).toBeNull();
    menu.remove();
    act(() => frames.shift()!());
    expect(renameState.getState()).toEqual({ tabId: id });
    // A menu that never closes still lets the rename start after 60 frames.
    act(() => renameState.setState(null, true));
    document.body.append(menu);
    let waited = 0;
    act(() => renameAfterMenus(id, (run) => (waited++, run())));
    expect([waited, renameState.getState()]).toEqual([60, { tabId: id }]);
    menu.remove();
  });
});

describe("the Autosave switch", () => {
  afterEach(() => setAutosave(true));

  it("shows only for a design tab, follows the preference, and says what it does", async () => {
    render(<TopBar />);
    expect(screen.queryByRole("switch", { name: "Autosave" })).toBeNull();
    await openFile("/d/a.html");
    act(() => setAutosave(true));
    const toggle = screen.getByRole("switch", { name: "Autosave" });
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(toggle);
    expect(preferences.getState().autosave.enabled).toBe(false);
    fireEvent.mouseMove(toggle.closest("label")!);
    fireEvent.pointerEnter(toggle.closest("label")!, { pointerType: "mouse" });
    fireEvent.mouseEnter(toggle.closest("label")!);
    expect(await screen.findByText("Autosave is off. Save a design yourself.", {}, { timeout: 3000 })).toBeTruthy();
  });
});

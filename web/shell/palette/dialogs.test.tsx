// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { LazyDialogs } from "../dialogs";
import { registerMenuActions, runMenuAction } from "../menus/actions";
import { provideShellServices } from "../services";
import { tabStore } from "../tabs";
import { DESIGN_PLACEHOLDER, HOME_PLACEHOLDER } from "./content";
import { installPalette } from "./install";
import { registerPaletteSections } from "./providers";
import { paletteOpen, shortcutsOpen } from "./stores";

const undo: Array<() => void> = [];
const ran: string[] = [];

beforeEach(() => {
  ran.length = 0;
  undo.push(installPalette());
  undo.push(provideShellServices({ tabName: (tab) => `Design ${tab.id}` }));
  undo.push(registerMenuActions({ "view.zoomFit": () => ran.push("fit"), "export-png": () => ran.push("png"), "paste": () => ran.push("paste") }));
  tabStore.setState({ tabs: [{ id: "home", kind: "home" }, { id: "d1", kind: "design" }, { id: "d2", kind: "design" }], activeId: "d1" });
});

afterEach(async () => {
  await act(async () => {
    paletteOpen.setState({ open: false });
    shortcutsOpen.setState({ open: false });
  });
  cleanup();
  while (undo.length) undo.pop()!();
  tabStore.setState({ tabs: [{ id: "home", kind: "home" }], activeId: "home" });
});

const groups = (dialog: HTMLElement) => within(dialog).getAllByRole("group").map((g) => document.getElementById(g.getAttribute("aria-labelledby")!)!.textContent);

describe("the command palette", () => {
  it("command-palette flips it; in a design tab it lists the idle sections in order and skips the unregistered and itself", async () => {
    undo.push(
      registerPaletteSections(() => [
        { title: "Pages", entries: [{ id: "page:p1", label: "Page 1", run: () => ran.push("page") }], limit: 6, idle: true },
        { title: "Layers", entries: [{ id: "layer:a", label: "Hero", run: () => undefined }], limit: 12, idle: false },
        { title: "Tools", entries: [{ id: "tool:select", label: "Move tool", run: () => undefined }], limit: 6, idle: true },
      ]),
    );
    render(<LazyDialogs />);
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => void runMenuAction("command-palette"));
    const dialog = await screen.findByRole("dialog", { name: "Command palette" }, { timeout: 20_000 });
    expect(groups(dialog)).toEqual(["Commands", "Tools", "Pages", "Open tabs"]);
    const labels = within(dialog).getAllByRole("option").map((o) => o.textContent);
    expect(labels).toEqual(expect.arrayContaining(["Zoom to FitView", "Export Selection: PNGFileCtrl+Shift+E", "Design d2"]));
    expect(labels.some((l) => l!.includes("Command Palette") || l!.includes("Paste to replace") || l!.includes("Design d1"))).toBe(false);
    const box = within(dialog).getByRole("combobox", { name: DESIGN_PLACEHOLDER });
    expect(document.activeElement).toBe(box);
    fireEvent.change(box, { target: { value: "hero" } });
    expect(groups(dialog)[0]).toBe("Layers");
    await act(async () => void runMenuAction("command-palette"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("choosing an entry closes the palette first, then runs it; opened again it starts afresh", async () => {
    let openWhenRun: boolean | null = null;
    undo.push(registerMenuActions({ "view.zoomFit": () => (openWhenRun = paletteOpen.getState().open) }));
    render(<LazyDialogs />);
    await act(async () => paletteOpen.setState({ open: true }));
    const box = await screen.findByRole("combobox", { name: DESIGN_PLACEHOLDER }, { timeout: 20_000 });
    fireEvent.change(box, { target: { value: "zoom fit" } });
    await act(async () => void fireEvent.keyDown(box, { key: "Enter" }));
    expect(openWhenRun).toBe(false);
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(async () => paletteOpen.setState({ open: true }));
    expect((await screen.findByRole("combobox", { name: DESIGN_PLACEHOLDER }) as HTMLInputElement).value).toBe("");
  });

  it("outside a design tab it has the other placeholder and no design sections; Escape closes it", async () => {
    undo.push(registerPaletteSections(() => [{ title: "Tools", entries: [{ id: "tool:select", label: "Move tool", run: () => undefined }], limit: 6, idle: true }]));
    tabStore.setState({ activeId: "home" });
    render(<LazyDialogs />);
    await act(async () => paletteOpen.setState({ open: true }));
    const dialog = await screen.findByRole("dialog", { name: "Command palette" }, { timeout: 20_000 });
    expect(within(dialog).getByRole("combobox", { name: HOME_PLACEHOLDER })).toBeTruthy();
    expect(groups(dialog)).toEqual(["Commands", "Open tabs"]);
    await act(async () => void fireEvent.keyDown(document.activeElement!, { key: "Escape" }));
    expect(paletteOpen.getState().open).toBe(false);
  });
});

describe("the keyboard shortcuts dialog", () => {
  it("keyboard-shortcuts opens it with the search focused; words filter the rows; nothing left says so", async () => {
    render(<LazyDialogs />);
    await act(async () => void runMenuAction("keyboard-shortcuts"));
    const dialog = await screen.findByRole("dialog", { name: "Keyboard shortcuts" }, { timeout: 20_000 });
    const search = within(dialog).getByRole("searchbox", { name: "Search shortcuts" });
    expect(document.activeElement).toBe(search);
    expect(within(dialog).getByRole("region", { name: "Tools" })).toBeTruthy();
    fireEvent.change(search, { target: { value: "canvas delete" } });
    const canvas = within(dialog).getByRole("region", { name: "Canvas" });
    expect(within(dialog).getAllByRole("region")).toEqual([canvas]);
    expect(within(canvas).getAllByRole("term").map((t) => t.textContent)).toEqual(["Delete"]);
    fireEvent.change(search, { target: { value: "redo" } });
    const edit = within(dialog).getByRole("region", { name: "Edit" });
    expect(within(edit).getAllByRole("definition")[0].querySelectorAll("kbd").length).toBeGreaterThan(1);
    fireEvent.change(search, { target: { value: "nothing like this" } });
    expect(within(dialog).getByText("No shortcut matches your search")).toBeTruthy();
    // Running it again while open leaves it open.
    await act(async () => void runMenuAction("keyboard-shortcuts"));
    expect(shortcutsOpen.getState().open).toBe(true);
  });
});

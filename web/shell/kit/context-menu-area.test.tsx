// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { menuEntriesFor, type ContextMenuEntry } from "../context-menu";

const where = vi.hoisted(() => ({ host: false }));
vi.mock("../env", async (original) => ({
  ...(await original<typeof import("../env")>()),
  get hostPresent() {
    return where.host;
  },
}));
const { ContextMenuArea } = await import("./context-menu-area");

afterEach(() => {
  cleanup();
  where.host = false;
});

const ran: string[] = [];
const entries = (): ContextMenuEntry[] => [
  { label: "Rename", run: () => ran.push("rename"), shortcut: "F2" },
  { type: "separator" },
  { label: "Duplicate", run: () => ran.push("duplicate"), enabled: false },
  { label: "Delete", run: () => ran.push("delete") },
];

describe("a context-menu area in a browser", () => {
  it("opens its own menu on a right click with the entries of that moment, and runs the chosen one", async () => {
    render(
      <ContextMenuArea entries={entries} dangerous="Delete">
        <p>row</p>
      </ContextMenuArea>,
    );
    const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: 10, clientY: 10 });
    fireEvent(screen.getByText("row"), event);
    expect(event.defaultPrevented).toBe(true);
    const menu = await screen.findByRole("menu");
    const items = within(menu).getAllByRole("menuitem");
    expect(items.map((i) => i.textContent)).toEqual(["RenameF2", "Duplicate", "Delete"]);
    expect(within(menu).getAllByRole("separator")).toHaveLength(1);
    expect(items[1].getAttribute("aria-disabled")).toBe("true");
    expect(items[2].className).toContain("text-red-400");
    fireEvent.click(items[2]);
    expect(ran).toEqual(["delete"]);
  });

  it("opens nothing when there are no entries", () => {
    render(
      <ContextMenuArea entries={() => []}>
        <p>row</p>
      </ContextMenuArea>,
    );
    fireEvent.contextMenu(screen.getByText("row"));
    expect(screen.queryByRole("menu")).toBeNull();
  });
});

describe("a context-menu area inside the host", () => {
  it("registers its entries under the id it marks its element with, until it goes", () => {
    where.host = true;
    const { container, unmount } = render(
      <ContextMenuArea entries={entries}>
        <p>row</p>
      </ContextMenuArea>,
    );
    const area = container.querySelector("[data-context-menu]")!;
    const id = area.getAttribute("data-context-menu")!;
    expect(id).not.toBe("");
    expect(menuEntriesFor(id, area).map((e) => (e.type === "separator" ? "—" : e.label))).toEqual(["Rename", "—", "Duplicate", "Delete"]);
    // Its own menu is not drawn: the routing shows the native one.
    fireEvent.contextMenu(screen.getByText("row"));
    expect(screen.queryByRole("menu")).toBeNull();
    unmount();
    expect(menuEntriesFor(id, area)).toEqual([]);
  });
});

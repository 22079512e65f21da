// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { Mirror, Outbox, ProviderRegistry, SyncEngine, type StorageAdapter } from "../../document/storage";
import { closeToast, toastStore } from "../kit/toasts";
import { provideShellServices, type RecentDesign, type RecentDesigns } from "../services";
import { HomeScreen } from "./home-screen";
import { homeListing } from "./listing";
import { homeSearch, hiddenTemplates, showArchived } from "./state";
import { columnsFor, visibleTemplates } from "./templates-section";
import { DELETE_UNDO_MS } from "./actions";

function storageWorld(listed: Array<{ id: string; name: string; updatedAt: string }>) {
  const deleted: string[] = [];
  const adapter: StorageAdapter = {
    testConnection: async () => ({ ok: true, message: "" }),
    listDocuments: async () => listed.filter((d) => !deleted.includes(d.id)).map((d) => ({ ...d, metadataAuthoritative: true as const })),
    getDocument: async () => new Uint8Array(),
    putDocument: async () => undefined,
    deleteDocument: async (id) => void deleted.push(id),
    getUsage: async () => ({ bytesUsed: 0, objectCount: 0, documentCount: 0 }),
  };
  const engine = new SyncEngine({
    mirror: new Mirror({ memoryOnly: true }),
    outbox: new Outbox({ memoryOnly: true }),
    providers: new ProviderRegistry([{ id: "plovik-cloud", label: "Plovik", createAdapter: () => adapter }]),
    preferred: () => "plovik-cloud",
    warn: () => undefined,
  });
  return { engine, deleted };
}

function recentList(entries: RecentDesign[]): RecentDesigns & { entries: RecentDesign[] } {
  const listeners = new Set<() => void>();
  const list = {
    entries,
    getState: () => list.entries,
    subscribe: (l: () => void) => (listeners.add(l), () => void listeners.delete(l)),
    set(next: RecentDesign[]) {
      list.entries = next;
      for (const l of listeners) l();
    },
    forget: (id: string) => list.set(list.entries.filter((e) => e.id !== id)),
    clear: () => {
      const before = list.entries;
      list.set([]);
      return () => list.set(before);
    },
    rename: () => undefined,
  };
  return list;
}

let withdraw: () => void = () => undefined;
afterEach(() => {
  cleanup();
  withdraw();
  vi.useRealTimers();
  homeListing.setState({ state: "loading" }, true);
  homeSearch.setState("", true);
  showArchived.setState(false, true);
  for (const t of toastStore.getState().toasts) closeToast(t.id);
});
beforeEach(() => hiddenTemplates.setState(["portfolio", "pricing", "blog-post"], true));

const cardNames = (section: string) => within(screen.getByRole("region", { name: section })).queryAllByRole("listitem").map((c) => c.getAttribute("aria-label"));

function show(world: ReturnType<typeof storageWorld>, recent = recentList([])) {
  withdraw = provideShellServices({
    designStorage: () => ({ engine: world.engine, preferredProvider: () => "plovik-cloud", recentDesignNames: () => [], noteStored: () => undefined, bundledInter: { family: "Inter", weights: [400], italic: false, source: "google" } }),
    recentDesigns: recent,
  });
  render(<HomeScreen />);
  return recent;
}

describe("Home", () => {
  it("lists the provider's designs newest first, filters them by the search, and says when nothing matches", async () => {
    show(storageWorld([{ id: "a", name: "Alpha.html", updatedAt: "2026-01-01T00:00:00Z" }, { id: "b", name: "Beta.html", updatedAt: "2026-02-01T00:00:00Z" }]));
    await waitFor(() => expect(cardNames("Recent designs")).toEqual(["Beta.html", "Alpha.html"]));
    const search = screen.getByRole("searchbox", { name: "Search" });
    fireEvent.change(search, { target: { value: "ALP" } });
    expect(cardNames("Recent designs")).toEqual(["Alpha.html"]);
    // The templates row goes while searching.
    expect(screen.queryByRole("region", { name: "Templates" })).toBeNull();
    fireEvent.change(search, { target: { value: "   " } });
    expect(cardNames("Recent designs")).toEqual(["Beta.html", "Alpha.html"]);
    fireEvent.change(search, { target: { value: "zebra" } });
    expect(screen.getByText("No files match “zebra”.")).toBeTruthy();
  });

  it("Control+F focuses the search and selects its text", async () => {
    show(storageWorld([]));
    const search = screen.getByRole("searchbox", { name: "Search" }) as HTMLInputElement;
    fireEvent.change(search, { target: { value: "abc" } });
    fireEvent.keyDown(window, { key: "f", ctrlKey: true, shiftKey: true });
    expect(document.activeElement).not.toBe(search);
    fireEvent.keyDown(window, { key: "f", ctrlKey: true });
    expect(document.activeElement).toBe(search);
    expect([search.selectionStart, search.selectionEnd]).toEqual([0, 3]);
  });

  it("a deleted design comes back with Undo; without it, it is deleted at the provider after 6 s", async () => {
    const world = storageWorld([{ id: "a", name: "Alpha.html", updatedAt: "2026-01-01T00:00:00Z" }, { id: "b", name: "Beta.html", updatedAt: "2026-02-01T00:00:00Z" }]);
    show(world);
    await waitFor(() => expect(cardNames("Recent designs")).toEqual(["Beta.html", "Alpha.html"]));
    const { deleteDesign } = await import("./actions");
    vi.useFakeTimers({ shouldAdvanceTime: true });
    await act(() => deleteDesign({ id: "a", providerId: "plovik-cloud", name: "Alpha.html", updatedAt: "2026-01-01T00:00:00Z" }));
    await waitFor(() => expect(cardNames("Recent designs")).toEqual(["Beta.html"]));
    const toast = toastStore.getState().toasts.find((t) => t.title === "Deleted “Alpha.html”.")!;
    expect(toast.action?.label).toBe("Undo");
    act(() => toast.action!.run());
    await waitFor(() => expect(cardNames("Recent designs")).toEqual(["Beta.html", "Alpha.html"]));
    await act(async () => vi.advanceTimersByTime(DELETE_UNDO_MS + 100));
    expect(world.deleted).toEqual([]);

    await act(() => deleteDesign({ id: "b", providerId: "plovik-cloud", name: "Beta.html", updatedAt: "2026-02-01T00:00:00Z" }));
    await act(async () => vi.advanceTimersByTime(DELETE_UNDO_MS - 100));
    expect(world.deleted).toEqual([]);
    await act(async () => vi.advanceTimersByTime(200));
    await act(() => world.engine.pump());
    await waitFor(() => expect(world.deleted).toEqual(["b"]));
    await waitFor(() => expect(cardNames("Recent designs")).toEqual(["Alpha.html"]));
  });

  it("shows local files with Clear list, whose Undo brings them back", async () => {
    const recent = show(storageWorld([]), recentList([{ id: "local:/d/x.html", kind: "local", path: "/d/x.html", name: "x.html", updatedAt: "2026-01-01T00:00:00Z" }]));
    await waitFor(() => expect(cardNames("Local files")).toEqual(["x.html"]));
    fireEvent.click(screen.getByRole("button", { name: "Clear list" }));
    expect(screen.queryByRole("region", { name: "Local files" })).toBeNull();
    const toast = toastStore.getState().toasts.find((t) => t.title === "Cleared the list of local files.")!;
    act(() => toast.action!.run());
    expect(recent.entries.map((e) => e.id)).toEqual(["local:/d/x.html"]);
    expect(cardNames("Local files")).toEqual(["x.html"]);
  });

  it("with nothing at all shows the first-run sentence; a failed listing offers Retry", async () => {
    show(storageWorld([]));
    expect(await screen.findByText("No designs yet. Make one with New design, or pick a template.")).toBeTruthy();
    act(() => homeListing.setState({ state: "failed", message: "Sign in to Plovik to sync designs", documents: [] }, true));
    const alert = screen.getByRole("alert");
    expect(alert.textContent).toContain("Could not load your designs");
    expect(alert.textContent).toContain("Sign in to Plovik to sync designs");
    await act(async () => fireEvent.click(within(alert).getByRole("button", { name: "Retry" })));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });

  it("shows the built-in templates that are not hidden, in catalogue order", async () => {
    show(storageWorld([]));
    const section = await screen.findByRole("region", { name: "Templates" });
    await waitFor(() => expect(within(section).getAllByRole("button").length).toBeGreaterThan(1));
    expect(within(section).queryByText("Pricing")).toBeNull();
    expect(within(section).getByText("Landing page")).toBeTruthy();
  });
});

describe("the templates row", () => {
  it.each<[number, number, boolean, number, boolean]>([
    // cards, columns, expanded → shown, "More…"
    [4, 3, false, 3, true],
    [4, 3, true, 4, true],
    [3, 3, false, 3, false],
    [0, 3, false, 0, false],
  ])("%i cards in %i columns (expanded %s) show %i, More… %s", (cards, columns, expanded, shown, more) => {
    const got = visibleTemplates([...Array(cards).keys()], columns, expanded);
    expect([got.shown.length, got.more]).toEqual([shown, more]);
  });

  it("fits as many columns as the width holds, at least one", () => {
    expect([columnsFor(0), columnsFor(188), columnsFor(387), columnsFor(388), columnsFor(1000)]).toEqual([1, 1, 1, 2, 5]);
  });
});

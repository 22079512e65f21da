// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import type { SnapshotOrigin } from "../../document/recovery";
import { closeToast, toastStore } from "../kit/toasts";
import { setLogSink, type LogEntry } from "../log";
import { discardRecovered, findRecoveredDesigns, openRecovered, provideRecoveryAccess, recoveredDesigns, type RecoveredDesign, type RecoveredPage, type RecoveryAccess } from "./recovered";
import { RecoveredDesigns } from "./recovered-designs";

const shop: RecoveredDesign = { id: "snap-shop", name: "shop.html", origin: { storage: null, path: "/designs/shop.html" } };
const notes: RecoveredDesign = { id: "snap-notes", name: "Notes", origin: { storage: { providerId: "plovik-cloud", documentId: "doc-7" }, path: null } };
const sketch: RecoveredDesign = { id: "snap-sketch", name: "Untitled", origin: { storage: null, path: null } };

const page = (d: RecoveredDesign): RecoveredPage => ({ ...d, updatedAt: "2026-12-15T10:00:00.000Z", html: `<html>${d.name}</html>` });

/** Crash recovery as a window reaches it, with the origins that tabs show kept in a set. */
function fakeAccess(found: RecoveredDesign[], over: Partial<RecoveryAccess> = {}) {
  const shownOrigins = new Set<string>();
  const listeners = new Set<() => void>();
  const key = (o: SnapshotOrigin) => o.path ?? o.storage?.documentId ?? "";
  const access = {
    find: vi.fn(async () => found),
    read: vi.fn(async (id: string) => {
      const d = found.find((x) => x.id === id);
      return d ? page(d) : null;
    }),
    readSaved: vi.fn(async (o: SnapshotOrigin) => (o.path || o.storage ? "<html>saved</html>" : null)),
    open: vi.fn(async () => "tab-1" as string | null),
    discard: vi.fn(async () => undefined),
    isOpen: (o: SnapshotOrigin) => shownOrigins.has(key(o)),
    watchOpen: (l: () => void) => (listeners.add(l), () => void listeners.delete(l)),
    ...over,
  };
  const showInTab = (o: SnapshotOrigin, shown: boolean) => {
    if (shown) shownOrigins.add(key(o));
    else shownOrigins.delete(key(o));
    for (const l of listeners) l();
  };
  return { access, showInTab, listeners };
}

let logs: LogEntry[] = [];
let withdraw: (() => void) | undefined;

async function start(found: RecoveredDesign[], over: Partial<RecoveryAccess> = {}) {
  const fake = fakeAccess(found, over);
  withdraw = provideRecoveryAccess(fake.access);
  await findRecoveredDesigns();
  render(<RecoveredDesigns />);
  return fake;
}

const block = () => screen.queryByRole("region", { name: "Recovered designs" });
const toastTitles = () => toastStore.getState().toasts.map((t) => [t.type, t.title]);

beforeEach(() => {
  logs = [];
  setLogSink((e) => void logs.push(e));
});

afterEach(() => {
  cleanup();
  withdraw?.();
  recoveredDesigns.setState({ designs: [], opening: [] });
  for (const t of toastStore.getState().toasts) closeToast(t.id);
  setLogSink(null);
});

describe("recovered designs on the Home screen", () => {
  it("offers one design by name, with Open and Discard", async () => {
    await start([shop]);
    const offer = block()!;
    expect(offer.textContent).toContain("Plovik closed before “shop.html” was saved. Open the recovered version?");
    expect(within(offer).getByRole("button", { name: "Open" })).toBeTruthy();
    expect(within(offer).getByRole("button", { name: "Discard" })).toBeTruthy();
    expect(within(offer).queryByRole("list")).toBeNull();
  });

  it("lists several designs under one sentence, each with its own Open and Discard", async () => {
    await start([shop, notes, sketch]);
    const offer = block()!;
    expect(offer.textContent).toContain("Plovik closed before these designs were saved. Open the recovered versions?");
    const items = within(offer).getAllByRole("listitem");
    expect(items.map((i) => i.getAttribute("aria-label"))).toEqual(["shop.html", "Notes", "Untitled"]);
    for (const item of items) {
      expect(within(item).getByRole("button", { name: "Open" })).toBeTruthy();
      expect(within(item).getByRole("button", { name: "Discard" })).toBeTruthy();
    }
  });

  it("shows nothing when nothing was recovered", async () => {
    const { access } = await start([]);
    expect(access.find).toHaveBeenCalledOnce();
    expect(block()).toBeNull();
  });

  it("hides a design while a tab shows its saved file or stored copy, and offers it again when that tab goes", async () => {
    const { showInTab } = await start([shop, notes]);
    act(() => showInTab(shop.origin, true));
    expect(block()!.textContent).toContain("Plovik closed before “Notes” was saved. Open the recovered version?");
    act(() => showInTab(notes.origin, true));
    expect(block()).toBeNull();
    act(() => showInTab(shop.origin, false));
    expect(block()!.textContent).toContain("Plovik closed before “shop.html” was saved.");
  });

  it("Open puts the recovered design in a tab over its saved design and drops it from the list", async () => {
    const { access } = await start([shop, notes]);
    const item = within(block()!).getByRole("listitem", { name: "shop.html" });
    await act(async () => fireEvent.click(within(item).getByRole("button", { name: "Open" })));
    expect(access.read).toHaveBeenCalledWith("snap-shop");
    expect(access.readSaved).toHaveBeenCalledWith(shop.origin);
    expect(access.open).toHaveBeenCalledWith(page(shop), "<html>saved</html>");
    expect(block()!.textContent).toContain("Plovik closed before “Notes” was saved.");
    expect(toastTitles()).toEqual([]);
  });

  it("Open keeps its buttons disabled while the design opens, so it opens once", async () => {
    let finish!: (id: string) => void;
    const { access } = await start([shop], { open: vi.fn(() => new Promise<string | null>((r) => (finish = r))) });
    const open = within(block()!).getByRole("button", { name: "Open" }) as HTMLButtonElement;
    await act(async () => fireEvent.click(open));
    expect(open.disabled).toBe(true);
    expect((within(block()!).getByRole("button", { name: "Discard" }) as HTMLButtonElement).disabled).toBe(true);
    await act(async () => void openRecovered(shop));
    expect(access.open).toHaveBeenCalledOnce();
    await act(async () => finish("tab-1"));
    expect(block()).toBeNull();
  });

  it("a recovered version that is gone says so and leaves the list", async () => {
    const { access } = await start([shop, notes], { read: vi.fn(async () => null) });
    const item = within(block()!).getByRole("listitem", { name: "Notes" });
    await act(async () => fireEvent.click(within(item).getByRole("button", { name: "Open" })));
    expect(toastTitles()).toEqual([["error", "The recovered version is no longer there."]]);
    expect(access.open).not.toHaveBeenCalled();
    expect(block()!.textContent).toContain("Plovik closed before “shop.html” was saved.");
  });

  it("opens bound to its origin without the saved design when that cannot be read", async () => {
    const unreadable = new Error("permission denied");
    const { access } = await start([shop], { readSaved: vi.fn(async () => Promise.reject(unreadable)) });
    await act(async () => fireEvent.click(within(block()!).getByRole("button", { name: "Open" })));
    expect(access.open).toHaveBeenCalledWith(page(shop), null);
    expect(logs).toEqual([expect.objectContaining({ level: "warn", scope: "Recovery", message: "Could not read the saved design:", detail: [unreadable] })]);
    expect(block()).toBeNull();
  });

  it.each([
    ["reading the snapshot fails", { read: vi.fn(async () => Promise.reject(new Error("IndexedDB is closed"))) }],
    ["the tab does not open", { open: vi.fn(async () => null) }],
    ["opening throws", { open: vi.fn(async () => Promise.reject(new Error("bad page"))) }],
  ] as const)("when %s, Open says it could not open the design by name and keeps the offer", async (_, over) => {
    await start([shop], over);
    await act(async () => fireEvent.click(within(block()!).getByRole("button", { name: "Open" })));
    expect(toastTitles()).toEqual([["error", "Could not open “shop.html”"]]);
    expect(block()!.textContent).toContain("Plovik closed before “shop.html” was saved.");
    expect((within(block()!).getByRole("button", { name: "Open" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("Discard asks first: Cancel keeps the design and its snapshot", async () => {
    const { access } = await start([shop]);
    fireEvent.click(within(block()!).getByRole("button", { name: "Discard" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(within(dialog).getByText("Discard “shop.html”?")).toBeTruthy();
    expect(within(dialog).getByText("This is the only copy of the changes that were not saved. You cannot get them back.")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await vi.waitFor(() => expect(screen.queryByRole("alertdialog")).toBeNull());
    expect(access.discard).not.toHaveBeenCalled();
    expect(block()!.textContent).toContain("“shop.html”");
  });

  it("Discard, once confirmed, drops the design and deletes its snapshot", async () => {
    const { access } = await start([shop, notes]);
    const item = within(block()!).getByRole("listitem", { name: "Notes" });
    fireEvent.click(within(item).getByRole("button", { name: "Discard" }));
    const dialog = await screen.findByRole("alertdialog");
    expect(within(dialog).getByText("Discard “Notes”?")).toBeTruthy();
    await act(async () => fireEvent.click(within(dialog).getByRole("button", { name: "Discard" })));
    expect(access.discard).toHaveBeenCalledWith("snap-notes");
    expect(block()!.textContent).toContain("Plovik closed before “shop.html” was saved.");
  });

  it("a snapshot that cannot be deleted still leaves the list, with a warning in the log", async () => {
    const failure = new Error("quota");
    const { access } = await start([shop], { discard: vi.fn(async () => Promise.reject(failure)) });
    await act(async () => discardRecovered(shop));
    expect(access.discard).toHaveBeenCalledWith("snap-shop");
    expect(block()).toBeNull();
    expect(logs).toEqual([expect.objectContaining({ level: "warn", scope: "Recovery", message: "Could not discard the recovered design:", detail: [failure] })]);
  });

  it("a failure to look for snapshots is logged and offers nothing", async () => {
    const failure = new Error("IndexedDB is broken");
    await start([shop], { find: vi.fn(async () => Promise.reject(failure)) });
    expect(block()).toBeNull();
    expect(logs).toEqual([expect.objectContaining({ level: "warn", scope: "Recovery", message: "Could not look for recovered designs:", detail: [failure] })]);
  });
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { closeToast, toastStore } from "../kit/toasts";
import { setLogSink, type LogEntry } from "../log";
import { registerMenuActions } from "./actions";
import { listenNativeMenu, nativeMenuIds, type NativeMenuHost } from "./native";

let logged: LogEntry[] = [];
const undo: Array<() => void> = [];
beforeEach(() => {
  logged = [];
  setLogSink((e) => logged.push(e));
});
afterEach(() => {
  undo.splice(0).reverse().forEach((u) => u());
  setLogSink(null);
  for (const t of toastStore.getState().toasts) closeToast(t.id);
});

const endOfTask = () => new Promise((r) => setTimeout(r, 0));

/** A host that records what the page sends and lets the test deliver events and focus. */
function fakeHost(options: { failInvoke?: unknown; failListen?: unknown } = {}) {
  const sent: Array<{ command: string; args: Record<string, unknown> }> = [];
  let deliver: ((payload: unknown) => void) | null = null;
  const focus = new Set<() => void>();
  let unlistened = 0;
  const host: NativeMenuHost = {
    invoke: async (command, args) => {
      sent.push({ command, args });
      if (options.failInvoke !== undefined) throw options.failInvoke;
      return null;
    },
    listen: async (_event, handler) => {
      if (options.failListen !== undefined) throw options.failListen;
      deliver = (payload) => handler({ payload });
      return () => void unlistened++;
    },
    onFocus: (handler) => {
      focus.add(handler);
      return () => focus.delete(handler);
    },
  };
  return {
    host,
    sent,
    event: (payload: unknown) => deliver!(payload),
    focus: () => focus.forEach((f) => f()),
    unlistened: () => unlistened,
    focusListeners: () => focus.size,
  };
}

const enabledOf = (sent: Array<{ args: Record<string, unknown> }>, at: number) => sent[at].args.items as Record<string, boolean>;

describe("the native menu ids", () => {
  it("are the desktop's leaf items, less the ones the host serves itself and the browser-only ones", () => {
    const ids = nativeMenuIds();
    expect(ids).toContain("selection.splitPath");
    expect(ids).toContain("open-recent");
    expect(ids).toContain("install-cli");
    for (const id of ["full-screen", "dev-tools", "new-window", "language", "profiler", "selection.moveToPage", "revert-to", "export-selection", "arrange"]) expect(ids).not.toContain(id);
    expect(new Set(ids).size).toBe(ids.length);
  });
});

describe("the desktop menu bridge", () => {
  it("runs the chosen id, ignores popup ids, and names what nothing answers", async () => {
    const fake = fakeHost();
    const ran: string[] = [];
    undo.push(registerMenuActions({ save: () => ran.push("save") }));
    undo.push(listenNativeMenu(fake.host));
    await endOfTask();
    fake.event("save");
    fake.event("popup:3");
    fake.event("selection.splitPath");
    fake.event("no-such-item");
    fake.event({ id: "save" });
    fake.event(42);
    fake.event(null);
    expect(ran).toEqual(["save", "save"]);
    expect(toastStore.getState().toasts.map((t) => [t.type, t.title])).toEqual([
      ["info", "Split path is not available yet."],
      ["info", "no-such-item is not available yet."],
    ]);
    expect(logged.map((e) => [e.level, e.message])).toEqual([
      ["warn", "Ignored a malformed menu event:"],
      ["warn", "Ignored a malformed menu event:"],
    ]);
  });

  it("sends the enabled states once per task however many triggers, again on focus, and none after stopping", async () => {
    const fake = fakeHost();
    const stop = listenNativeMenu(fake.host);
    const removeSave = registerMenuActions({ save: () => 0 });
    const removeUndo = registerMenuActions({ "edit.undo": () => 0 });
    fake.focus();
    await endOfTask();
    expect(fake.sent).toHaveLength(1);
    expect(fake.sent[0].command).toBe("set_native_menu_enabled");
    const first = enabledOf(fake.sent, 0);
    expect(Object.keys(first)).toEqual(nativeMenuIds());
    expect([first.save, first["edit.undo"], first["selection.splitPath"], first["export-pptx"]]).toEqual([true, true, false, false]);

    // Focus alone re-sends, though nothing changed.
    fake.focus();
    await endOfTask();
    expect(fake.sent).toHaveLength(2);
    expect(enabledOf(fake.sent, 1)).toEqual(first);

    removeUndo();
    await endOfTask();
    expect(enabledOf(fake.sent, 2)["edit.undo"]).toBe(false);

    stop();
    expect(fake.unlistened()).toBe(1);
    expect(fake.focusListeners()).toBe(0);
    removeSave();
    await endOfTask();
    expect(fake.sent).toHaveLength(3);
  });

  it("logs failures to listen and to send as warnings, never as notices", async () => {
    const fake = fakeHost({ failInvoke: "set_native_menu_enabled is not available yet.", failListen: new Error("no bridge") });
    undo.push(listenNativeMenu(fake.host));
    await endOfTask();
    expect(logged.map((e) => [e.level, e.scope, e.message]).sort()).toEqual([
      ["warn", "Menu", "Could not listen for native menu events:"],
      ["warn", "Menu", "Could not turn menu items on or off:"],
    ]);
    expect(toastStore.getState().toasts).toEqual([]);
  });

  it("drops a subscription that arrives after it was stopped", async () => {
    const fake = fakeHost();
    listenNativeMenu(fake.host)();
    await endOfTask();
    expect(fake.unlistened()).toBe(1);
    expect(fake.sent).toEqual([]);
  });
});

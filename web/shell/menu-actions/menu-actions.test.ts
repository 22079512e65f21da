// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeInternals } from "../host/fake-internals";
import type { Place } from "../services";

beforeEach(() => {
  vi.resetModules();
  document.body.innerHTML = "";
});

let host: ReturnType<typeof installFakeInternals> | null = null;
afterEach(() => {
  host?.uninstall();
  host = null;
});

/** The shell as one page load sees it: its modules fresh, with or without the host. */
async function load(desktop: boolean) {
  if (desktop) host = installFakeInternals(() => null);
  const places = await import("./places");
  const table = await import("./table");
  const services = await import("../services");
  const toasts = await import("../kit/toasts");
  const tabs = await import("../tabs");
  const dialogs = await import("../dialogs");
  const actions = await import("../menus/actions");
  const ran: unknown[] = [];
  const withdraw = services.provideShellServices({
    newDesignTab: () => void ran.push("new design"),
    pickAndOpenDesign: async () => void ran.push("pick"),
    openCloudDesign: (id) => void ran.push(["cloud", id]),
    reopenClosedTab: () => (ran.push("reopen"), true),
    closeActiveTab: () => void ran.push("close"),
  });
  const shown = () => toasts.toastStore.getState().toasts.map((t) => t.title);
  const settingsPanes = () => (host?.calls ?? []).filter((c) => c.cmd === "open_settings_window").map((c) => c.args.pane);
  const settings = (await import("../settings")).settingsWindowStore;
  return { ...places, ...table, ...actions, services, tabs, dialogs, ran, withdraw, shown, settingsPanes, settings };
}

const catalog = (id: string): Place => ({ kind: "catalog", id });

describe("opening places", () => {
  it("opens Settings at each settings place's pane in the host, in table order", async () => {
    const s = await load(true);
    const ids = ["this-mac", "settings/general", "settings/account", "settings/storage", "settings/remote", "settings/agents", "settings/connections", "settings/flagged-chats", "settings/partners", "settings/about"];
    for (const id of ids) await s.openPlace(catalog(id));
    expect(s.settingsPanes()).toEqual(["devices", "general", "account", "storage", "devices", "ai", "devices", "flags", "partners", "about"]);
  });

  it.each<[string, boolean, unknown[], string[], string[]]>([
    ["new", false, ["new design"], [], []],
    ["open", false, ["pick"], [], []],
    ["code/open", false, [], ["Code projects are not part of this build yet."], []],
    ["get-started", false, [], ["Get Started is not available yet."], []],
    ["logos", false, [], ["Logo Generation is not available yet."], []],
    ["cli-design", false, [], ["CLI Design is not available yet."], []],
    ["import/web", false, [], ["Importing web pages is not available yet."], []],
    ["install-cli", true, [], ["Installing the command line tool is not available yet."], []],
  ])("%s (host %s) does what its place says", async (id, desktop, ran, toasts, panes) => {
    const s = await load(desktop);
    await s.openPlace(catalog(id));
    expect([s.ran, s.shown(), s.settingsPanes()]).toEqual([ran, toasts, panes]);
  });

  it.each<[string, boolean, string, string | null]>([
    ["install-cli", false, "general", null],
    ["settings/file", false, "general", null],
    ["sign-up", false, "account", "sign-up"],
    ["sign-in", true, "account", "sign-in"],
  ])("%s (host %s) opens Settings at %s with the form %s", async (id, desktop, pane, form) => {
    const s = await load(desktop);
    await s.openPlace(catalog(id));
    const host = desktop ? s.settingsPanes() : [];
    if (desktop) expect(host).toEqual([pane]);
    else expect(s.settings.getState()).toMatchObject({ open: true, section: pane, accountForm: form });
  });

  it("opens a design place as its cloud design, and refuses a place outside the catalogue", async () => {
    const s = await load(false);
    await s.openPlace({ kind: "design", fileId: "Ab-1" });
    await s.openPlace(catalog("settings"));
    expect([s.ran, s.shown()]).toEqual([[["cloud", "Ab-1"]], ["This place is not available yet."]]);
  });

  it("shows Home for the home place and the shortcuts dialog for its place", async () => {
    const s = await load(false);
    s.tabs.tabStore.setState({ tabs: [s.tabs.HOME_TAB, { id: "d1", kind: "design" }], activeId: "d1" });
    await s.openPlace(catalog("home"));
    expect(s.tabs.tabStore.getState().activeId).toBe("home");
    await s.openPlace(catalog("shortcuts"));
    expect(s.dialogs.dialogStores.shortcuts.getState().open).toBe(true);
  });

  it("scrolls to the templates once the section appears within 120 frames, and gives up silently after", async () => {
    const s = await load(false);
    const frames: Array<() => void> = [];
    const frame = (run: () => void) => frames.push(run);
    const runFrames = (n: number) => {
      for (let i = 0; i < n && frames.length > 0; i++) frames.shift()!();
    };
    const scrolled: unknown[] = [];
    const section = () => {
      const el = document.createElement("section");
      el.id = s.TEMPLATES_SECTION;
      el.scrollIntoView = (options) => void scrolled.push(options);
      return el;
    };

    s.showTemplates(frame);
    runFrames(100);
    document.body.append(section());
    runFrames(1);
    expect(scrolled).toEqual([{ behavior: "smooth", block: "start" }]);
    expect(frames).toHaveLength(0);

    document.body.innerHTML = "";
    s.showTemplates(frame);
    runFrames(s.TEMPLATES_FRAMES);
    expect(frames).toHaveLength(0);
    document.body.append(section());
    runFrames(10);
    expect(scrolled).toHaveLength(1);
  });
});

describe("the menu table", () => {
  it("answers the app's ids through the places and the tab services, and offers the place opener", async () => {
    const s = await load(false);
    const remove = s.registerAppMenuActions(false, { writeText: async () => {}, readText: async () => "" });
    for (const id of ["new", "open", "reopen-tab", "close", "go-to"]) expect([id, s.runMenuAction(id)]).toEqual([id, true]);
    await Promise.resolve();
    expect(s.ran).toEqual(["new design", "pick", "reopen", "close"]);
    expect(s.dialogs.dialogStores.palette.getState().open).toBe(true);
    expect(s.services.service("openPlace")).toBe(s.openPlace);
    // The host-only ids are not offered in a browser.
    for (const id of ["quit", "install-cli", "project.open", "copy"]) expect([id, s.hasMenuAction(id)]).toEqual([id, false]);
    remove();
    expect([s.hasMenuAction("new"), s.services.service("openPlace")]).toEqual([false, undefined]);
  });

  it("cycles the tabs both ways, wrapping", async () => {
    const s = await load(false);
    s.registerAppMenuActions(false, { writeText: async () => {}, readText: async () => "" });
    s.tabs.tabStore.setState({ tabs: [s.tabs.HOME_TAB, { id: "a", kind: "design" }, { id: "b", kind: "design" }], activeId: "b" });
    s.runMenuAction("next-tab");
    expect(s.tabs.tabStore.getState().activeId).toBe("home");
    s.runMenuAction("previous-tab");
    expect(s.tabs.tabStore.getState().activeId).toBe("b");
  });

  it("duplicates the active design as \"{name} copy\", and says so when it cannot", async () => {
    const s = await load(false);
    s.registerAppMenuActions(false, { writeText: async () => {}, readText: async () => "" });
    const printed: unknown[] = [];
    const opened: unknown[] = [];
    let fail = false;
    s.services.provideShellServices({
      tabName: () => "Shop",
      printDesignCopy: async (tabId, title) => {
        printed.push([tabId, title]);
        if (fail) throw new Error("no assets");
        return `<html>${title}</html>`;
      },
      openDesignPage: async (design) => void opened.push(design),
    });
    const { duplicateDesign } = await import("./duplicate");
    await duplicateDesign({ id: "home", kind: "home" });
    await duplicateDesign({ id: "d1", kind: "design" });
    expect([printed, opened]).toEqual([[["d1", "Shop copy"]], [{ html: "<html>Shop copy</html>", name: "Shop copy" }]]);
    fail = true;
    await duplicateDesign({ id: "d1", kind: "design" });
    expect([opened.length, s.shown()]).toEqual([1, ["Could not duplicate the design"]]);
  });
});

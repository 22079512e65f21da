// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeInternals } from "./host/fake-internals";
import type { LogEntry } from "./log";
import { DEFAULT_PREFERENCES, normalisePreferences, type Preferences } from "./preferences";

let logged: LogEntry[] = [];
beforeEach(() => {
  localStorage.clear();
  logged = [];
  vi.resetModules();
});
afterEach(() => vi.restoreAllMocks());

/** A fresh copy of the module, reading storage as it is now, logging into `logged`. */
async function load() {
  (await import("./log")).setLogSink((e) => logged.push(e));
  return import("./preferences");
}

const withFlags = (change: (p: Preferences) => void): Preferences => {
  const p = structuredClone(DEFAULT_PREFERENCES) as Preferences;
  change(p);
  return p;
};

describe("normalising a stored record", () => {
  it.each<[string, unknown, Preferences]>([
    ["nothing", undefined, DEFAULT_PREFERENCES],
    ["null", null, DEFAULT_PREFERENCES],
    ["a list", [], DEFAULT_PREFERENCES],
    ["a number", 3, DEFAULT_PREFERENCES],
    ["a string", "{}", DEFAULT_PREFERENCES],
    ["an empty object", {}, withFlags((p) => (p.onboarding.checklistDismissed = true))],
    ["a wrongly typed flag", { autosave: { enabled: "no" } }, withFlags((p) => (p.onboarding.checklistDismissed = true))],
    [
      "nested flags, another version and unknown keys",
      { version: 7, extra: 1, editing: { snapping: { objects: false, geometry: 0 } }, view: { pixelPreview: true, hideFrameOverlays: false }, onboarding: { checklistDismissed: false } },
      withFlags((p) => {
        p.editing.snapping.objects = false;
        p.view.pixelPreview = true;
        p.view.hideFrameOverlays = false;
      }),
    ],
    [
      "the dotted spelling, which wins over the nested one",
      { "autosave.enabled": false, autosave: { enabled: true }, "notifications.enabled": false, "view.layoutGrids": "no", view: { layoutGrids: false } },
      withFlags((p) => {
        p.autosave.enabled = false;
        p.notifications.enabled = false;
        p.view.layoutGrids = false;
        p.onboarding.checklistDismissed = true;
      }),
    ],
    ["a group that is not an object", { recovery: [false], agentGlow: true, analytics: { enabled: false } }, withFlags((p) => ((p.analytics.enabled = false), (p.onboarding.checklistDismissed = true)))],
  ])("%s", (_, stored, expected) => {
    expect(normalisePreferences(stored)).toEqual(expected);
  });

  it("reads the stored text once, at its first use, and undecodable text as the defaults", async () => {
    const first = await load();
    localStorage.setItem("plovik:preferences:v1", '{"autosave":{"enabled":"no"}}');
    expect(first.preferences.getState()).toEqual(withFlags((p) => (p.onboarding.checklistDismissed = true)));
    localStorage.setItem("plovik:preferences:v1", '{"autosave":{"enabled":false}}');
    expect(first.preferences.getState().autosave.enabled).toBe(true);
    vi.resetModules();
    localStorage.setItem("plovik:preferences:v1", "{not json");
    expect((await load()).preferences.getState()).toEqual(DEFAULT_PREFERENCES);
  });
});

describe("the preference store", () => {
  it("writes every change at once as a new record, leaving the old one unchanged", async () => {
    const { preferences, setAutosave, setSnapping, setView, setRecovery, setAgentGlow, setAnalytics, setNotifications, hideFrameOverlays } = await load();
    const before = preferences.getState();
    setSnapping({ objects: false });
    setView({ pixelPreview: true, hideFrameOverlays: false });
    setAutosave(false);
    setRecovery(false);
    setAgentGlow(false);
    setAnalytics(false);
    setNotifications(false);
    expect(before).toEqual(DEFAULT_PREFERENCES);
    const after = preferences.getState();
    expect(after.editing.snapping).toEqual({ geometry: true, objects: false, pixelGrid: true });
    expect(after.view).toEqual({ pixelPreview: true, layoutGrids: true, hideFrameOverlays: false });
    expect(hideFrameOverlays()).toBe(false);
    expect(JSON.parse(localStorage.getItem("plovik:preferences:v1")!)).toEqual(after);
    expect([after.autosave, after.recovery, after.agentGlow, after.analytics, after.notifications].every((f) => f.enabled === false)).toBe(true);
  });

  it("takes a change another window made, without writing it back", async () => {
    const { preferences } = await load();
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    const seen: boolean[] = [];
    preferences.subscribe((p) => seen.push(p.editing.snapping.objects));
    window.dispatchEvent(new StorageEvent("storage", { key: "plovik:other", newValue: "{}" }));
    window.dispatchEvent(new StorageEvent("storage", { key: "plovik:preferences:v1", newValue: JSON.stringify({ editing: { snapping: { objects: false } } }) }));
    expect(seen).toEqual([false]);
    expect(preferences.getState().onboarding.checklistDismissed).toBe(true);
    window.dispatchEvent(new StorageEvent("storage", { key: null }));
    expect(preferences.getState()).toEqual(DEFAULT_PREFERENCES);
    expect(setItem).not.toHaveBeenCalled();
  });

  it("keeps a change it cannot write in memory, with a warning naming the key", async () => {
    const { preferences, setAutosave, toggleMinimap, minimapShown } = await load();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    setAutosave(false);
    toggleMinimap();
    expect(preferences.getState().autosave.enabled).toBe(false);
    expect(minimapShown.getState()).toBe(false);
    expect(logged.map((e) => [e.level, e.scope, e.message])).toEqual([
      ["warn", "Storage", "Could not save plovik:preferences:v1"],
      ["warn", "Storage", "Could not save plovik:minimap-shown"],
    ]);
  });
});

describe("stored values and layout preferences", () => {
  it.each<[string, string | null, unknown]>([
    ["plovik:minimap-shown", null, true],
    ["plovik:minimap-shown", "false", false],
    ["plovik:minimap-shown", '"false"', true],
    ["plovik:collapsed-sections", '["layers", 3, null, "pages"]', ["layers", "pages"]],
    ["plovik:collapsed-sections", '{"0":"layers"}', []],
    ["plovik:open-panel-sections", "not json", []],
    ["plovik:properties-width", "300", 300],
    ["plovik:properties-width", '"300"', 240],
    ["plovik:properties-width", null, 240],
  ])("%s stored as %s reads as %j", async (key, text, value) => {
    if (text !== null) localStorage.setItem(key, text);
    const p = await load();
    const stores: Record<string, { getState(): unknown }> = {
      "plovik:minimap-shown": p.minimapShown,
      "plovik:collapsed-sections": p.collapsedSections,
      "plovik:open-panel-sections": p.openPanelSections,
      "plovik:properties-width": p.propertiesWidth,
    };
    expect(stores[key].getState()).toEqual(value);
  });

  it("stores a plain-string value as itself and decodes nothing", async () => {
    localStorage.setItem("plovik:test-string", "not json");
    const { persistentStore, parseString } = await load();
    const store = persistentStore("plovik:test-string", parseString("none"), { raw: true });
    expect(store.getState()).toBe("not json");
    store.setState("dark", true);
    expect(localStorage.getItem("plovik:test-string")).toBe("dark");
  });

  it("toggles section ids and reveals an open section without closing it", async () => {
    const { toggleOpenSection, toggleCollapsedSection, revealSection, openPanelSections, collapsedSections, sectionReveal } = await load();
    toggleOpenSection("fill");
    toggleOpenSection("effects");
    toggleOpenSection("fill");
    expect(openPanelSections.getState()).toEqual(["effects"]);
    revealSection("effects");
    revealSection("proposals");
    expect(openPanelSections.getState()).toEqual(["effects", "proposals"]);
    expect(sectionReveal.getState()).toEqual({ id: "proposals" });
    toggleCollapsedSection("layers");
    expect(JSON.parse(localStorage.getItem("plovik:collapsed-sections")!)).toEqual(["layers"]);
    expect(JSON.parse(localStorage.getItem("plovik:open-panel-sections")!)).toEqual(["effects", "proposals"]);
  });
});

describe("the native check marks", () => {
  it("sends each of the seven checkbox items at once on the desktop, and logs a failure", async () => {
    let fail = false;
    const host = installFakeInternals((cmd) => {
      if (fail && cmd === "set_native_menu_checked") throw "is not available yet.";
      return null;
    });
    try {
      const { syncNativeMenuChecked, menuCheckedState } = await load();
      const record = withFlags((p) => ((p.view.pixelPreview = true), (p.autosave.enabled = false)));
      await syncNativeMenuChecked(record);
      expect(host.calls.map((c) => c.args)).toEqual([
        { id: "autosave", checked: false },
        { id: "snap-geometry", checked: true },
        { id: "snap-objects", checked: true },
        { id: "snap-pixel-grid", checked: true },
        { id: "pixel-preview", checked: true },
        { id: "layout-grids", checked: true },
        { id: "project.hideOverlays", checked: true },
      ]);
      expect(Object.keys(menuCheckedState)).toHaveLength(7);
      fail = true;
      await syncNativeMenuChecked(record);
      expect(logged.filter((e) => e.level === "error").map((e) => [e.message, e.detail[0]])).toEqual([["Failed to synchronize native menu preferences:", "is not available yet."]]);
    } finally {
      host.uninstall();
    }
  });

  it("sends nothing in a browser", async () => {
    const { syncNativeMenuChecked } = await load();
    await expect(syncNativeMenuChecked(DEFAULT_PREFERENCES as Preferences)).resolves.toBeUndefined();
  });
});

// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { PREFERENCES_KEY, snappingPreferences, viewPreferences } from "./preferences";

describe("the preference stores", () => {
  it("follow a change another window makes to the stored record, each only when its own flags change", () => {
    const snapping = snappingPreferences();
    const view = viewPreferences();
    expect(snapping.getState()).toEqual({ objects: true, pixelGrid: true });
    let snappingChanges = 0;
    let viewChanges = 0;
    snapping.subscribe(() => snappingChanges++);
    view.subscribe(() => viewChanges++);
    const stored = (record: unknown) =>
      window.dispatchEvent(new StorageEvent("storage", { key: PREFERENCES_KEY, newValue: JSON.stringify(record) }));
    stored({ version: 1, "editing.snapping.objects": false });
    expect(snapping.getState()).toEqual({ objects: false, pixelGrid: true });
    expect([snappingChanges, viewChanges]).toEqual([1, 0]);
    window.dispatchEvent(new StorageEvent("storage", { key: "plovik:other", newValue: "{}" }));
    stored({ version: 1, "editing.snapping.objects": false, "view.pixelPreview": true });
    expect([snappingChanges, viewChanges]).toEqual([1, 1]);
    // Storage cleared in another window: back to the defaults.
    window.dispatchEvent(new StorageEvent("storage", { key: null }));
    expect(snapping.getState()).toEqual({ objects: true, pixelGrid: true });
    expect(snappingPreferences()).toBe(snapping);
  });
});

// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeInternals } from "../host/fake-internals";

beforeEach(() => {
  localStorage.clear();
  vi.resetModules();
});

const TOGGLES: Array<[string, (p: import("../preferences").Preferences) => boolean]> = [
  ["snap-geometry", (p) => p.editing.snapping.geometry],
  ["snap-objects", (p) => p.editing.snapping.objects],
  ["snap-pixel-grid", (p) => p.editing.snapping.pixelGrid],
  ["autosave", (p) => p.autosave.enabled],
  ["pixel-preview", (p) => p.view.pixelPreview],
  ["layout-grids", (p) => p.view.layoutGrids],
  ["project.hideOverlays", (p) => p.view.hideFrameOverlays],
];

describe("the shell's menu ids", () => {
  let host: ReturnType<typeof installFakeInternals> | null = null;
  afterEach(() => {
    host?.uninstall();
    host = null;
  });

  it("in a browser: the seven toggles each flip their own preference only, and no text-field commands", async () => {
    const { registerShellMenuActions } = await import("./shell-actions");
    const { hasMenuAction, runMenuAction } = await import("./actions");
    const { preferences } = await import("../preferences");
    const remove = registerShellMenuActions(false);
    for (const [id, flag] of TOGGLES) {
      const before = preferences.getState();
      expect(runMenuAction(id)).toBe(true);
      const after = preferences.getState();
      expect([id, flag(after)]).toEqual([id, !flag(before)]);
      // Every other toggle's flag is as it was.
      for (const [other, otherFlag] of TOGGLES) if (other !== id) expect([other, otherFlag(after)]).toEqual([other, otherFlag(before)]);
    }
    for (const id of ["edit.undo", "edit.redo", "selection.selectAll", "copy", "cut", "paste"]) expect(hasMenuAction(id)).toBe(false);
    remove();
    expect(hasMenuAction("autosave")).toBe(false);
  });

  it("on the desktop: syncs the check marks at start and after each toggle, and yields the text-field ids to a mounted editor", async () => {
    host = installFakeInternals(() => null);
    const { registerShellMenuActions } = await import("./shell-actions");
    const { registerMenuActions, runMenuAction } = await import("./actions");
    const remove = registerShellMenuActions(true);
    const checked = () => host!.calls.filter((c) => c.cmd === "set_native_menu_checked").map((c) => c.args);
    await vi.waitFor(() => expect(checked()).toHaveLength(7));
    expect(checked().find((a) => a.id === "pixel-preview")).toEqual({ id: "pixel-preview", checked: false });
    runMenuAction("pixel-preview");
    await vi.waitFor(() => expect(checked()).toHaveLength(14));
    expect(checked().slice(7).find((a) => a.id === "pixel-preview")).toEqual({ id: "pixel-preview", checked: true });

    const ran: string[] = [];
    const editor = registerMenuActions({ "edit.undo": () => ran.push("design undo") });
    runMenuAction("edit.undo");
    editor();
    // The shell's own undo is back: with no field focused it does nothing and says nothing.
    expect(runMenuAction("edit.undo")).toBe(true);
    expect(ran).toEqual(["design undo"]);
    remove();
  });
});

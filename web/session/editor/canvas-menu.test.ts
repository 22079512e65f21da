import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { findMenuItem, menuShortcutLabel } from "../../shell/menus/model";
import { CANVAS_MENU_IDS, canvasMenuEntries } from "./canvas-menu";

const handlersFor = (ids: readonly string[]) => Object.fromEntries(ids.map((id) => [id, () => id]));
const shape = (ids: readonly string[]) => canvasMenuEntries(handlersFor(ids)).map((e) => (e.type === "separator" ? "—" : e.label));
const listed = CANVAS_MENU_IDS.filter((id) => id !== "—");

describe("the canvas menu", () => {
  it("with only copy and delete registered has those two, one separator between", () => {
    const entries = canvasMenuEntries(handlersFor(["copy", "selection.delete"]));
    expect(entries).toHaveLength(3);
    expect(entries[1]).toEqual({ type: "separator" });
    const [copy, , del] = entries as Array<{ label: string; run: () => unknown; shortcut?: string; accelerator?: string }>;
    expect(copy.label).toBe(findMenuItem("copy")!.label);
    expect(copy.shortcut).toBe(menuShortcutLabel("copy"));
    expect(copy.accelerator).toBeTruthy();
    expect(copy.run()).toBe("copy");
    expect(del.run()).toBe("selection.delete");
  });

  it("names the copy-as entries and the trace entry its own way", () => {
    expect(shape(["copy-as-tailwind", "copy-as-expo", "copy-as-svg", "copy-as-prompt", "trace-image"])).toEqual([
      "Copy as Tailwind JSX", "Copy as Expo SwiftUI", "Copy as SVG", "Copy as Prompt", "—", "Trace Image…",
    ]);
  });

  it("leaves out ids without a handler, ids the menu model does not know, and handlers of ids it does not list", () => {
    expect(shape([])).toEqual([]);
    expect(shape(["selection.nudgeLeft", "edit.undo"])).toEqual([]);
    const known = listed.filter((id) => findMenuItem(id));
    expect(canvasMenuEntries(handlersFor(listed)).filter((e) => e.type !== "separator")).toHaveLength(known.length);
  });

  it("never starts or ends with a separator and never shows two in a row, whatever is registered", () => {
    fc.assert(
      fc.property(fc.subarray([...listed]), (ids) => {
        const got = shape(ids);
        if (got.length === 0) return ids.every((id) => !findMenuItem(id));
        return got[0] !== "—" && got[got.length - 1] !== "—" && !got.some((e, i) => e === "—" && got[i + 1] === "—");
      }),
      { numRuns: 300 },
    );
  });
});

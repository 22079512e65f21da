// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import type { PopupMenuItem } from "../../../shell/bridge";

const shown = vi.hoisted(() => [] as Array<{ items: PopupMenuItem[]; at?: { x: number; y: number } }>);
// The desktop host: selects and presets open native popups below the field.
vi.mock("../../../shell/bridge", async (actual) => ({
  ...(await actual<typeof import("../../../shell/bridge")>()),
  hasDesktopFacilities: true,
  popupMenu: async (items: PopupMenuItem[], at?: { x: number; y: number }) => void shown.push({ items, at }),
}));

const { SelectField, DimensionField } = await import("./index");

afterEach(() => {
  cleanup();
  shown.length = 0;
});

const summary = (items: PopupMenuItem[]) => items.map((i) => (i.type === "separator" ? "—" : `${i.checked ? "✓" : " "}${i.label}`));
const choose = (label: string) => {
  const item = shown.at(-1)!.items.find((i) => i.type !== "separator" && i.label === label);
  (item as { run(): void }).run();
};

describe("fields in the desktop host", () => {
  it("opens a select as a native menu below it: the reset entry, a separator and the options, the current one checked", () => {
    const onChange = vi.fn();
    const { rerender } = render(<SelectField label="Overflow" value={undefined} placeholder="Visible" options={[{ value: "hidden", label: "Hidden" }, { value: "scroll", label: "Scroll" }]} onChange={onChange} />);
    fireEvent.click(screen.getByRole("button", { name: "Overflow" }));
    expect(summary(shown[0].items)).toEqual(["✓Visible", "—", " Hidden", " Scroll"]);
    expect(shown[0].at).toEqual({ x: 0, y: 2 });
    choose("Scroll");
    expect(onChange).toHaveBeenLastCalledWith("scroll");

    rerender(<SelectField label="Overflow" value="scroll" placeholder="Visible" options={[{ value: "hidden", label: "Hidden" }, { value: "scroll", label: "Scroll" }]} onChange={onChange} />);
    fireEvent.click(screen.getByRole("button", { name: "Overflow" }));
    expect(summary(shown[1].items)).toEqual([" Visible", "—", " Hidden", "✓Scroll"]);
    choose("Visible");
    expect(onChange).toHaveBeenLastCalledWith(undefined);
  });

  it("offers a field's presets as \"{label} presets\"", () => {
    const onChange = vi.fn();
    render(<DimensionField label="Gap" value={4} presets={[{ label: "Small", value: 4 }, { label: "Large", value: 24 }]} onChange={onChange} />);
    fireEvent.click(screen.getByRole("button", { name: "Gap presets" }));
    expect(summary(shown[0].items)).toEqual([" Small", " Large"]);
    choose("Large");
    expect(onChange).toHaveBeenLastCalledWith(24);
  });
});

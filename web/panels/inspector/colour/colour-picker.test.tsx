// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import type { ColourValue } from "../../../session/values";
import { ColourField } from "./colour-field";
import { ColourPicker } from "./colour-picker";
import { recentColours } from "./picker-model";

afterEach(cleanup);
beforeEach(() => localStorage.clear());

function box(el: Element) {
  el.getBoundingClientRect = () => ({ left: 0, top: 0, width: 100, height: 100, right: 100, bottom: 100, x: 0, y: 0, toJSON: () => ({}) });
}

describe("the colour picker", () => {
  it("shows hex without \"#\", a typed OKLCH colour switches to OKLCH and typed hex then keeps it", () => {
    const onChange = vi.fn();
    render(<ColourPicker value="#ff0000" onChange={onChange} />);
    const value = screen.getByRole("textbox", { name: "Colour value" }) as HTMLInputElement;
    expect(value.value).toBe("FF0000");
    fireEvent.change(value, { target: { value: "oklch(0.5 0.1 20)" } });
    fireEvent.keyDown(value, { key: "Enter" });
    expect(onChange).toHaveBeenLastCalledWith("oklch(0.5 0.1 20)", "type");
    fireEvent.change(value, { target: { value: "F80" } });
    fireEvent.keyDown(value, { key: "Enter" });
    // hex typed while OKLCH is chosen keeps OKLCH
    expect(onChange.mock.lastCall?.[0]).toMatch(/^oklch\(/);
  });

  it("keeps its hue while the brightness drag passes through black, and arrows step the opacity", () => {
    const seen: string[] = [];
    function Host() {
      const [value, setValue] = useState("#ff0000");
      return <ColourPicker value={value} onChange={(v) => (setValue(v as string), seen.push(v as string))} />;
    }
    render(<Host />);
    const area = screen.getByRole("slider", { name: "Saturation and brightness" });
    box(area);
    fireEvent.pointerDown(area, { clientX: 100, clientY: 100, pointerId: 1 });
    fireEvent.pointerMove(area, { clientX: 100, clientY: 0, pointerId: 1 });
    fireEvent.pointerUp(area, { pointerId: 1 });
    expect(seen).toEqual(["#000000", "#ff0000"]);
    const opacity = screen.getByRole("slider", { name: "Opacity" });
    fireEvent.keyDown(opacity, { key: "ArrowLeft", shiftKey: true });
    expect(seen.at(-1)).toBe("#ff0000e6");
  });

  it("adds the last colour of a drag to the recent colours once the picker closes", async () => {
    const writes: [ColourValue | undefined, string | undefined][] = [];
    function Host() {
      const [value, setValue] = useState<ColourValue | undefined>("#00ff00");
      return <ColourField label="Fill" value={value} tokens={[]} onChange={(v, key) => (setValue(v), writes.push([v, key]))} />;
    }
    render(<Host />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Fill colour" })));
    const hue = screen.getByRole("slider", { name: "Hue" });
    box(hue);
    fireEvent.pointerDown(hue, { clientX: 0, pointerId: 1 });
    fireEvent.pointerMove(hue, { clientX: 50, pointerId: 1 });
    fireEvent.pointerUp(hue, { pointerId: 1 });
    const keys = new Set(writes.map(([, key]) => key));
    expect(keys.size).toBe(1);
    expect([...keys][0]).toMatch(/^colour-drag:\d+:Fill$/);
    expect(recentColours()).toEqual([]);
    await act(async () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" }));
    expect(recentColours()).toEqual(["#00ffff"]);
  });
});

// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { addRecentColour, detectFormat, displayInFormat, emitColour, hsvaOf, readTypedColour, RECENT_KEY, recentColours } from "./picker-model";

describe("picker formats", () => {
  it.each([
    ["oklch(0.6 0.2 30)", "oklch"],
    ["color(display-p3 1 0 0)", "p3"],
    ["rgba(1, 2, 3, 0.5)", "rgb"],
    ["hsl(10 20% 30%)", "hsl"],
    ["#ff0000", "hex"],
    ["red", "hex"],
  ])("%s is %s", (value, format) => expect(detectFormat(value)).toBe(format));

  it("writes RGB and HSL as hex, OKLCH and P3 in their own notation, alpha only below 1", () => {
    const red = hsvaOf("#ff0000")!;
    expect(emitColour(red, "rgb")).toBe("#ff0000");
    expect(emitColour(red, "hsl")).toBe("#ff0000");
    expect(emitColour({ ...red, a: 0.5 }, "hex")).toBe("#ff000080");
    expect(emitColour(red, "oklch")).toBe("oklch(0.628 0.2577 29.23)");
    expect(emitColour({ ...red, a: 0.25 }, "p3")).toBe("color(display-p3 0.9175 0.2003 0.1386 / 0.25)");
  });

  it("shows the value in the chosen format", () => {
    expect(displayInFormat("#ff000080", "hex")).toBe("FF000080");
    expect(displayInFormat("#ff0000", "rgb")).toBe("rgb(255, 0, 0)");
    expect(displayInFormat("oklch(0.5 0.1 20)", "oklch")).toBe("oklch(0.5 0.1 20)");
    expect(displayInFormat("#ff0000", "oklch")).toBe("oklch(0.628 0.2577 29.23)");
  });

  it.each<[string, string, { value: string; format: string } | null]>([
    ["F80", "rgb", { value: "#ff8800", format: "rgb" }],
    ["ff000080", "hex", { value: "#ff000080", format: "hex" }],
    ["oklch(0.5 0.1 20)", "hex", { value: "oklch(0.5 0.1 20)", format: "oklch" }],
    ["rgb(0 0 255)", "p3", { value: "#0000ff", format: "rgb" }],
    ["blue", "oklch", { value: "oklch(0.452 0.3132 264.05)", format: "oklch" }],
    ["F8", "hex", null],
    ["not a colour", "hex", null],
  ])("typing %s in %s", (text, chosen, expected) => {
    expect(readTypedColour(text, chosen as never)).toEqual(expected);
  });
});

describe("recent colours", () => {
  beforeEach(() => localStorage.clear());

  it("keeps sixteen, newest first, the same colour in any case once", () => {
    for (let i = 0; i < 17; i++) addRecentColour(`#0000${i.toString(16).padStart(2, "0")}`);
    const list = recentColours();
    expect(list).toHaveLength(16);
    expect(list[0]).toBe("#000010");
    expect(list).not.toContain("#000000");
    addRecentColour("#00000A".toUpperCase());
    expect(recentColours()[0]).toBe("#00000A");
    expect(recentColours().filter((c) => c.toLowerCase() === "#00000a")).toHaveLength(1);
  });

  it("reads a broken list as empty", () => {
    localStorage.setItem(RECENT_KEY, "{oops");
    expect(recentColours()).toEqual([]);
    expect(addRecentColour("#fff")).toEqual(["#fff"]);
  });
});

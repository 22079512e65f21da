import { describe, expect, it } from "vitest";
import { markerText } from "./markers";

describe("list marker texts", () => {
  it.each<[string, number, string | null]>([
    ["decimal", 3, "3."],
    ["lower-roman", 3, "iii."],
    ["lower-roman", 40, "xl."],
    ["upper-roman", 1994, "MCMXCIV."],
    ["lower-roman", 4000, "4000."],
    ["lower-alpha", 26, "z."],
    ["lower-latin", 27, "aa."],
    ["upper-alpha", 703, "AAA."],
    ["disc", 9, "•"],
    ["circle", 1, "◦"],
    ["square", 1, "▪"],
    ['"→ "', 2, "→ "],
    ["georgian", 2, "•"],
    ["none", 1, null],
  ])("%s at %i is %j", (type, n, text) => {
    expect(markerText(type, n)).toBe(text);
  });
});

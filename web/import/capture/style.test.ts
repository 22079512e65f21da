import { describe, expect, it } from "vitest";
import { clipName, readShadows } from "./style";

describe("names clipped to 32 characters", () => {
  it.each([
    ["a short text is trimmed", "  Hello  ", "Hello"],
    ["exactly 32 stays", "a".repeat(32), "a".repeat(32)],
    ["33 loses the last", "b".repeat(33), "b".repeat(32)],
    ["pairs count as one character", "😀".repeat(40), "😀".repeat(32)],
    ["a pair at the end is kept whole", "a".repeat(31) + "😀" + "zz", "a".repeat(31) + "😀"],
    ["a lone half counts as one", "\ud83d" + "c".repeat(40), "\ud83d" + "c".repeat(31)],
  ])("%s", (_name, text, name) => {
    expect(clipName(text)).toBe(name);
  });
});

describe("shadows read from a computed value", () => {
  it("each read answers shadows of its own, also for a value read before", () => {
    const value = "rgba(0, 0, 0, 0.2) 0px 1px 2px 0px, rgb(255, 0, 0) 0px 0px 0px 3px inset";
    const first = readShadows(value);
    first[0].blur = 99;
    first.push(first[1]);
    expect(readShadows(value)).toEqual([
      { x: 0, y: 1, blur: 2, spread: 0, color: "rgba(0, 0, 0, 0.2)", inset: false },
      { x: 0, y: 0, blur: 0, spread: 3, color: "rgb(255, 0, 0)", inset: true },
    ]);
  });
});

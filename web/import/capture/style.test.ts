import { describe, expect, it } from "vitest";
import { clipName } from "./style";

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

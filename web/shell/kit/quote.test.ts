import { describe, expect, it } from "vitest";
import { quoteInput } from "./quote";

describe("quoteInput", () => {
  it.each([
    ["/Users/a/x.html", "/Users/a/x.html"],
    ["a\nIt is safe.\r\tb", "a␊It is safe.␍␉b"],
    ["before\u0000after", "before…"],
    ["x\u007fy\u0085z", "x␡y\ufffdz"],
    ["line\u2028sep\u2029", "line␤sep␤"],
    ["lone \ud800 half", "lone \ufffd half"],
    ["", ""],
  ])("%j shows as %j", (input, want) => {
    expect(quoteInput(input)).toBe(want);
  });

  it("cuts long input at the limit with an ellipsis, counting characters, not code units", () => {
    expect(quoteInput("a".repeat(200))).toBe("a".repeat(200));
    expect(quoteInput("a".repeat(201))).toBe(`${"a".repeat(200)}…`);
    expect(quoteInput("😀".repeat(5), 3)).toBe("😀😀😀…");
  });

  it("never gives more than one line", () => {
    expect(quoteInput("a\nb\u000bc\fd\u0085e\u2028f")).not.toMatch(/[\n\r\u000b\f\u0085\u2028\u2029]/);
  });
});

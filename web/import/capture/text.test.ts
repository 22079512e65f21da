import { describe, expect, it } from "vitest";
import { collapse } from "./text";

describe("white space as the engine shows it", () => {
  it.each([
    ["runs of blanks become one", "a  \\n\\t b", "normal", "a b", [0, 1, 6]],
    ["a no-break space stays", "a\\u00a0 b", "normal", "a\\u00a0 b", [0, 1, 2, 3]],
    ["pre-line keeps line feeds", "a \\n  b", "pre-line", "a \\n b", [0, 1, 2, 3, 5]],
    ["kept white space maps every code unit, also after a pair", "a 😀 b", "pre-wrap", "a 😀 b", [0, 1, 2, 3, 4, 5]],
    ["single spaces stay as they are", "a b c", "normal", "a b c", [0, 1, 2, 3, 4]],
    ["a wide blank becomes a space", "a\\u2003b", "normal", "a b", [0, 1, 2]],
    ["a line feed alone becomes a space", "a\\nb", "nowrap", "a b", [0, 1, 2]],
    ["two spaces at the end become one", "ab  ", "normal", "ab ", [0, 1, 2]],
    ["pre-line folds a tab", "a\\tb", "pre-line", "a b", [0, 1, 2]],
    ["pre-line keeps a single line feed and space", "a \\nb", "pre-line", "a \\nb", [0, 1, 2, 3]],
  ])("%s", (_name, raw, ws, text, map) => {
    const unescape = (s: string) => JSON.parse(`"${s}"`) as string;
    expect(collapse(unescape(raw), ws)).toEqual({ text: unescape(text), map });
  });
});

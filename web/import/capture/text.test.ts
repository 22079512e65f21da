import { describe, expect, it } from "vitest";
import { collapse } from "./text";

describe("white space as the engine shows it", () => {
  it.each([
    ["runs of blanks become one", "a  \\n\\t b", "normal", "a b", [0, 1, 6]],
    ["a no-break space stays", "a\\u00a0 b", "normal", "a\\u00a0 b", [0, 1, 2, 3]],
    ["pre-line keeps line feeds", "a \\n  b", "pre-line", "a \\n b", [0, 1, 2, 3, 5]],
    ["kept white space maps every code unit, also after a pair", "a 😀 b", "pre-wrap", "a 😀 b", [0, 1, 2, 3, 4, 5]],
  ])("%s", (_name, raw, ws, text, map) => {
    const unescape = (s: string) => JSON.parse(`"${s}"`) as string;
    expect(collapse(unescape(raw), ws)).toEqual({ text: unescape(text), map });
  });
});

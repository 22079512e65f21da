import { beforeAll, describe, expect, it } from "vitest";
import { createClassEngine } from "../class-engine";
import type { Theme } from "../model";
import { ClassChecker } from "./class-checks";
import { lintThemeText } from "./lint";
import { suggest, Suggester } from "./suggest";

const THEME: Theme = { tokens: [{ name: "--color-ink", value: "#111" }], modes: [], extraCss: "" };
let checker: ClassChecker;
beforeAll(async () => {
  const text = lintThemeText(THEME);
  checker = new ClassChecker(await createClassEngine(text), text);
}, 60_000);

const codes = (list: { code: string; fix?: string }[]) => list.map((d) => [d.code, d.fix ?? null]);

describe("class lint", () => {
  it.each<[string[], boolean, [string, string | null][]]>([
    [["md:p-4"], true, [["lint/viewport-variant", "@3xl:p-4"]]],
    [["md:p-4"], false, [["lint/viewport-variant", "@3xl:p-4"]]],
    [["h-screen"], true, [["lint/screen-unit", "h-full"]]],
    [["h-screen"], false, []],
    [["fixed"], true, [["lint/fixed", "absolute"]]],
    [["fixed"], false, []],
    [["group", "peer/card", "", "  "], true, []],
    [["flx"], false, [["lint/unknown-class", "flex"]]],
    [["p-4", "bg-[var(--nope)]", "bg-ink"], false, [["lint/unknown-token", null]]],
  ])("%j in a frame: %s", async (classes, inFrame, expected) => {
    expect(codes(await checker.lint(classes, { inFrame }))).toEqual(expected);
  });

  it("writes the messages without a place", async () => {
    const [brand] = await checker.lint(["bg-brand"], { inFrame: true });
    expect(brand).toMatchObject({ severity: "warning", code: "lint/unknown-token", line: 0, column: 0, endLine: 0, endColumn: 0 });
    expect(brand.message).toBe("`bg-brand` names `brand`, which is not in the theme. Add `--color-brand` to the theme, or use another value.");
    const [flx] = await checker.lint(["flx"], { inFrame: false });
    expect(flx.message).toBe("`flx` is not a Tailwind class, so it does nothing on the canvas. Did you mean `flex`?");
  });

  it("keeps the answers of a class apart by the frame flag", async () => {
    const outside = await checker.lint(["min-h-screen"], { inFrame: false });
    const inside = await checker.lint(["min-h-screen"], { inFrame: true });
    expect([outside.length, inside.length]).toEqual([0, 1]);
    expect(await checker.lint(["min-h-screen"], { inFrame: false })).toEqual(outside);
  });

  it("suggests from length buckets what a search over all names would", () => {
    const known = ["flex", "fix-all", "bg-red", "bg-rose", "fg-rde", "abce", "abcf", "grid", "grow", "p-4", "px-4", "shadow-md"];
    const buckets = new Suggester(known);
    for (const word of ["flx", "bg-rde", "abcd", "gird", "px4", "shadw-md", "zzzz", "p-44"]) expect(buckets.suggest(word)).toBe(suggest(word, known));
  });
});

import { describe, expect, it } from "vitest";
import {
  anyDiffer, colourParts, colourToCss, colourToHex, differingKeys, displayDimension, evaluate, hexDisplay, mergeProps,
  parseColourInput, parseDimension, relative, supportsStates, tokenPixels, tokenValue, valueAtVariant, withAlpha, VARIANTS, BREAKPOINTS,
} from "./index";

describe("evaluate", () => {
  it.each<[string, number | undefined]>([
    ["10mm", 37.795275590551185],
    ["2*(8+4)", 24],
    ["1 2", undefined],
    ["12px + 4", 16],
    ["  7  ", 7],
    [".5", 0.5],
    ["1in - 2PT", 96 - 192 / 72],
    ["1pc", 16],
    ["1cm", 96 / 2.54],
    ["4q", (4 * 96) / 101.6],
    ["-3", -3],
    ["--3", 3],
    ["-(2+3)*2", -10],
    ["8/2/2", 2],
    ["2+3*4", 14],
    ["(2+3)*4", 20],
    ["1/0", undefined],
    ["(1", undefined],
    ["1)", undefined],
    ["()", undefined],
    ["", undefined],
    ["+", undefined],
    ["2*", undefined],
    ["10 mm", undefined],
    ["10em", undefined],
    ["1e3", undefined],
    ["1.2.3", undefined],
    ["alert(1)", undefined],
    ["Math.PI", undefined],
    ["constructor", undefined],
    ["0x10", undefined],
  ])("%j is %s", (text, px) => {
    if (px === undefined) expect(evaluate(text)).toBeUndefined();
    else expect(evaluate(text)).toBeCloseTo(px, 10);
  });

  it("never runs the typed text", () => {
    const g = globalThis as { hit?: number };
    delete g.hit;
    expect(evaluate("globalThis.hit=1")).toBeUndefined();
    expect(evaluate("(()=>{globalThis.hit=1})()")).toBeUndefined();
    expect(g.hit).toBeUndefined();
  });
});

describe("relative", () => {
  it.each<[number, string, number | undefined]>([
    [16, "+=8", 24],
    [16, "-=4", 12],
    [16, "+8", 24],
    [16, "*2", 32],
    [16, "/2", 8],
    [16, "  /2", 8],
    [16, "*(1+1)", 32],
    [16, "+=1in", 112],
    [16, "/0", undefined],
    [16, "-4", undefined],
    [16, "8", undefined],
    [16, "+=", undefined],
    [16, "+=alert(1)", undefined],
    [16, "*=2", undefined],
  ])("%s with %j gives %s", (current, text, out) => {
    expect(relative(current, text)).toBe(out);
  });
});

describe("dimensions", () => {
  it.each<[string, unknown]>([
    ["", undefined],
    ["   ", undefined],
    ["10mm", 37.8],
    ["12px + 4", 16],
    ["2*(8+4)", 24],
    ["-5", -5],
    ["50%", "50%"],
    [" 12.5% ", "12.5%"],
    ["auto", "auto"],
    ["full", "full"],
    ["fit", "fit"],
    ["brand", { token: "brand" }],
    ["2xl", { token: "2xl" }],
    ["card_gap-lg", { token: "card_gap-lg" }],
    ["1 2", null],
    ["alert(1)", null],
    ["a b", null],
    ["-", null],
    ["50 %", null],
  ])("%j parses to %j", (text, value) => {
    expect(parseDimension(text)).toEqual(value);
  });

  it.each<[Parameters<typeof displayDimension>[0], string]>([
    [undefined, ""],
    [null, ""],
    [37.795275, "37.8"],
    [-0.001, "0"],
    [24, "24"],
    ["50%", "50%"],
    [{ token: "brand" }, "brand"],
    [{ token: "--spacing-lg" }, "lg"],
    [{ raw: "calc(1px + 2px)" }, "calc(1px + 2px)"],
  ])("%j shows as %j", (value, text) => {
    expect(displayDimension(value)).toBe(text);
  });
});

const TOKENS = [
  { name: "--color-brand", value: "#3366ff" },
  { name: "--color-alias", value: "var(--color-brand)" },
  { name: "--color-ghost", value: "var(--color-missing)" },
  { name: "--color-loop", value: "var(--color-loop)" },
  { name: "--color-p3", value: "oklch(0.6 0.2 30)" },
  { name: "--spacing-lg", value: "24px" },
  { name: "--spacing-rem", value: "1.5rem" },
  { name: "--spacing-via", value: "var(--spacing-rem)" },
  { name: "--spacing-calc", value: "calc(1rem + 2px)" },
  { name: "--radius-card", value: " 0.3333rem " },
];

describe("tokens", () => {
  it.each<[string, string | undefined, string | undefined]>([
    ["brand", "color", "#3366ff"],
    ["alias", "color", "#3366ff"],
    ["--color-alias", "color", "#3366ff"],
    ["ghost", "color", "var(--color-missing)"],
    ["loop", "color", "var(--color-loop)"],
    ["nope", "color", undefined],
    ["lg", "spacing", "24px"],
    ["lg", undefined, undefined],
  ])("value of %s in %s is %j", (name, ns, value) => {
    expect(ns === undefined ? tokenValue(TOKENS, name) : tokenValue(TOKENS, name, ns)).toBe(value);
  });

  it.each<[string, string, number | undefined]>([
    ["lg", "spacing", 24],
    ["rem", "spacing", 24],
    ["via", "spacing", 24],
    ["calc", "spacing", undefined],
    ["card", "radius", 5.33],
    ["missing", "spacing", undefined],
  ])("pixels of %s in %s are %s", (name, ns, px) => {
    expect(tokenPixels(TOKENS, name, ns)).toBe(px);
  });

  it("follows a var() chain at most four times", () => {
    const chain = [0, 1, 2, 3, 4, 5].map((i) => ({ name: `--color-c${i}`, value: i === 5 ? "#000000" : `var(--color-c${i + 1})` }));
    expect(tokenValue(chain, "c1")).toBe("#000000");
    expect(tokenValue(chain, "c0")).toBe("var(--color-c5)");
  });
});

describe("colours", () => {
  it.each<[string, unknown]>([
    ["", undefined],
    ["F0A", "#f0a"],
    ["#FF8800", "#ff8800"],
    [" ff880080 ", "#ff880080"],
    ["#ff88", "#ff88"],
    ["brand", { token: "brand" }],
    ["lg", "lg"],
    ["rgb(1 2 3)", "rgb(1 2 3)"],
  ])("input %j is %j", (text, value) => {
    expect(parseColourInput(text, TOKENS)).toEqual(value);
  });

  it.each<[Parameters<typeof colourParts>[0], unknown, number]>([
    [{ token: "brand" }, { token: "brand" }, 1],
    ["color-mix(in oklab, var(--color-brand) 50%, transparent)", { token: "brand" }, 0.5],
    ["color-mix(in oklab, var(--other) 25%, transparent)", { token: "--other" }, 0.25],
    ["color-mix(in oklab, oklch(0.5 0.1 200) 12.5%, transparent)", "oklch(0.5 0.1 200)", 0.125],
    ["#ff000080", "#ff000080", 128 / 255],
    ["rgb(0 0 0 / 30%)", "rgb(0 0 0 / 30%)", 0.3],
    ["red", "red", 1],
    ["not a colour", "not a colour", 1],
  ])("parts of %j", (value, base, alpha) => {
    const parts = colourParts(value);
    expect(parts.base).toEqual(base);
    expect(parts.alpha).toBeCloseTo(alpha, 6);
  });

  it.each<[Parameters<typeof withAlpha>[0], number, unknown]>([
    [{ token: "brand" }, 0.5, "color-mix(in oklab, var(--color-brand) 50%, transparent)"],
    [{ token: "brand" }, 1, { token: "brand" }],
    [{ token: "brand" }, 7, { token: "brand" }],
    ["color-mix(in oklab, var(--color-brand) 50%, transparent)", 1, { token: "brand" }],
    ["color-mix(in oklab, var(--color-brand) 50%, transparent)", 0.2, "color-mix(in oklab, var(--color-brand) 20%, transparent)"],
    ["#ff0000", 0.5, "#ff000080"],
    ["#ff000080", 1, "#ff0000"],
    ["red", 1, "#ff0000"],
    ["hsl(120 100% 50%)", 0.25, "#00ff0040"],
    ["oklch(0.6 0.2 30)", 0.5, "oklch(0.6 0.2 30 / 0.5)"],
    ["oklch(0.6 0.2 30 / 0.5)", 1, "oklch(0.6 0.2 30)"],
    ["#000", -1, "#00000000"],
    ["#123456", 0.3333, "#12345654"],
    ["currentColor", 1, "currentColor"],
    ["currentColor", 0.4, "color-mix(in oklab, currentColor 40%, transparent)"],
  ])("%j at alpha %s is %j", (value, alpha, out) => {
    expect(withAlpha(value, alpha)).toEqual(out);
  });

  it.each<[Parameters<typeof colourToCss>[0], string | undefined, string | undefined]>([
    [{ token: "brand" }, "#3366ff", "#3366ff"],
    [{ token: "alias" }, "#3366ff", "#3366ff"],
    ["color-mix(in oklab, var(--color-brand) 50%, transparent)", "#3366ff80", "#3366ff80"],
    [{ token: "p3" }, "oklch(0.6 0.2 30)", "#de3e2d"],
    [{ token: "missing" }, undefined, undefined],
    ["#abc", "#abc", "#aabbcc"],
    ["color-mix(in oklab, #ff0000 50%, transparent)", "color-mix(in oklab, #ff0000 50%, transparent)", "#ff000080"],
    ["not a colour", "not a colour", undefined],
  ])("%j resolves to %j and hex %j", (value, css, hex) => {
    expect(colourToCss(value, TOKENS)).toBe(css);
    expect(colourToHex(value, TOKENS)).toBe(hex);
  });

  it.each([["#ff8800", "FF8800"], ["#ABCDEF12", "ABCDEF12"], ["red", "red"], ["#xyz", "#xyz"]])("hex display of %s is %s", (text, shown) => {
    expect(hexDisplay(text)).toBe(shown);
  });
});

describe("variants", () => {
  const values = {
    props: { padding: { top: 4, left: 4 }, colour: { token: "brand" }, opacity: 1 },
    byVariant: {
      "@sm": { padding: { top: 8 }, colour: "#000000" },
      "@md": { padding: { left: 12 }, shadows: ["a"] },
      "@lg": { opacity: 0.5 },
      hover: { opacity: 0.8 },
    },
  };

  it("lists nine breakpoints and four states in order", () => {
    expect(BREAKPOINTS).toEqual(["base", "@sm", "@md", "@lg", "@xl", "@2xl", "@3xl", "@5xl", "@7xl"]);
    expect(VARIANTS.slice(9)).toEqual(["hover", "focus", "active", "disabled"]);
  });

  it.each<[string, unknown, unknown]>([
    ["base", values.props, {}],
    ["@sm", values.byVariant["@sm"], values.props],
    ["@md", values.byVariant["@md"], { padding: { top: 8, left: 4 }, colour: "#000000", opacity: 1 }],
    ["@lg", { opacity: 0.5 }, { padding: { top: 8, left: 12 }, colour: "#000000", opacity: 1, shadows: ["a"] }],
    ["@7xl", {}, { padding: { top: 8, left: 12 }, colour: "#000000", opacity: 0.5, shadows: ["a"] }],
    ["hover", { opacity: 0.8 }, values.props],
    ["focus", {}, values.props],
  ])("at %s", (variant, value, inherited) => {
    const at = valueAtVariant(values, variant);
    expect(at.value).toEqual(value);
    expect(at.inherited).toEqual(inherited);
  });

  it("merges part records but replaces tokens, raw values and lists whole", () => {
    expect(mergeProps({ colour: { token: "a" }, x: { raw: "1px" }, l: [1, 2] }, { colour: { token: "b" }, x: { raw: "2px" }, l: [3] }))
      .toEqual({ colour: { token: "b" }, x: { raw: "2px" }, l: [3] });
    expect(mergeProps({ colour: { token: "a" } }, { colour: { top: 1 } })).toEqual({ colour: { top: 1 } });
    expect(mergeProps({ padding: { top: 1 } }, { padding: undefined })).toEqual({ padding: { top: 1 } });
  });

  it.each<[{ tag: string; classes: string[] }, boolean]>([
    [{ tag: "button", classes: [] }, true],
    [{ tag: "A", classes: [] }, true],
    [{ tag: "div", classes: ["p-2", "hover:bg-red-500"] }, true],
    [{ tag: "div", classes: ["disabled:opacity-50"] }, true],
    [{ tag: "div", classes: ["group-hover:p-2", "hovering"] }, false],
  ])("%j supports states: %s", ({ tag, classes }, out) => {
    expect(supportsStates({ tag, className: { classes } })).toBe(out);
  });

  it("finds the differing keys, whatever the key order of records", () => {
    const sets = [
      { padding: { top: 1, left: 2 }, opacity: 1, gap: 4 },
      { padding: { left: 2, top: 1 }, opacity: 0.5 },
    ];
    expect([...differingKeys(sets)].sort()).toEqual(["gap", "opacity"]);
    expect(differingKeys([sets[0]]).size).toBe(0);
    expect(anyDiffer(sets)).toBe(true);
    expect(anyDiffer([{ a: { x: 1, y: 2 } }, { a: { y: 2, x: 1 } }])).toBe(false);
    expect(anyDiffer([])).toBe(false);
  });
});

import { describe, expect, it } from "vitest";
import { classEngineFor } from "../../document/class-engine";
import type { ElementNode, Theme, Token } from "../../document/model";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { printTheme } from "../../document/theme";
import { displayValue, layersToSelect, overridableTokens, rowName, tokenGroups, typedValue, usageMap, usageReader } from "./model";

const TOKENS: Token[] = [
  { name: "--color-brand", value: "#007aff" },
  { name: "--color-ink", value: "oklch(0.2 0 0)" },
  { name: "--radius-card", value: "12px" },
  { name: "--font-body", value: "'Inter Tight', sans-serif" },
  { name: "--spacing-gutter", value: "24px" },
  { name: "--text-hero", value: "48px" },
  { name: "--shadow-soft", value: "0 1px 2px rgb(0 0 0 / 0.1)" },
  { name: "--brand-hue", value: "210" },
  { name: "--colorful", value: "1" },
];

const titles = (groups: ReturnType<typeof tokenGroups>) => groups.map((g) => `${g.title}: ${g.tokens.map((t) => t.name).join(" ")}`);

describe("the token groups", () => {
  it.each([
    ["no search or filter", "", null, [
      "Colours: --color-brand --color-ink", "Radii: --radius-card", "Fonts: --font-body", "Spacing: --spacing-gutter",
      "Text sizes: --text-hero", "Shadows: --shadow-soft", "Other: --brand-hue --colorful",
    ]],
    ["the Type filter: fonts and text sizes", "", "type", ["Fonts: --font-body", "Text sizes: --text-hero"]],
    ["the Other filter: shadows and the rest", "", "other", ["Shadows: --shadow-soft", "Other: --brand-hue --colorful"]],
    ["a value search", "00", null, ["Colours: --color-brand"]],
    ["a search in a shadow's value", "1PX", null, ["Shadows: --shadow-soft"]],
    ["a search with the leading -- and in capitals", "--BRAND", null, ["Colours: --color-brand", "Other: --brand-hue"]],
    ["a search and a filter", "card", "radius", ["Radii: --radius-card"]],
    ["a search with no match", "zzz", null, []],
  ] as const)("with %s", (_, query, kind, want) => {
    expect(titles(tokenGroups(TOKENS, query, kind))).toEqual(want);
  });

  it("keeps empty namespace groups without a search, and hides an empty Other", () => {
    expect(titles(tokenGroups([{ name: "--color-a", value: "red" }], "", null))).toEqual([
      "Colours: --color-a", "Radii: ", "Fonts: ", "Spacing: ", "Text sizes: ", "Shadows: ",
    ]);
  });

  it.each([
    ["--color-brand", "color", "brand"], ["--color", "color", "color"], ["--colorful", undefined, "--colorful"], ["--text-hero", "text", "hero"],
  ])("shows %s in its group as %s", (name, ns, shown) => {
    expect(rowName(name, ns)).toBe(shown);
  });

  it.each([
    ["#007aff", "color", "007AFF"], ["rgb(255 0 0)", "color", "FF0000"], ["hsl(120 100% 50%)", "color", "00FF00"],
    ["oklch(0 0 0)", "color", "000000"], ["red", "color", "red"], ["var(--color-brand)", "color", "var(--color-brand)"],
    ["'Inter Tight', sans-serif", "font", "Inter Tight"], ["12px", "radius", "12px"],
  ])("shows the value %s of a %s token as %s", (value, ns, shown) => {
    expect(displayValue(value, ns)).toBe(shown);
  });

  it.each([["FFF", "#fff"], ["#00AAFF", "#00aaff"], ["12345678", "#12345678"], ["1234", "1234"], [" red ", "red"]])("writes the typed %j as %j", (typed, written) => {
    expect(typedValue(typed)).toBe(written);
  });
});

describe("the usage map", () => {
  const classed = (node: ElementNode, classes: string[]): ElementNode => ({ ...node, className: { classes, parts: [] } });
  const theme: Theme = { tokens: TOKENS, modes: [], extraCss: "" };
  const doc = () => ({
    ...makeDoc(
      [comp("Home", "h"), comp("Card", "c")],
      [
        classed(el("h", "Home", null, ["a", "b", "x"]), ["bg-brand"]),
        classed(el("a", "Home", "h"), ["hover:text-brand", "rounded-card"]),
        classed(el("b", "Home", "h"), ["p-(--spacing-gutter)", "shadow-[var(--shadow-soft)]"]),
        classed(el("x", "Home", "h"), ["[--brand-hue:220]", "not-a-class-(--colorful)"]),
        classed(el("c", "Card", null), ["bg-brand"]),
      ],
      [page("p1", [item("i1", "Home")]), page("p2", [item("i2", "Card")])],
    ),
    theme,
  });

  it("finds token references at every variant, names in values and in raw classes", async () => {
    const engine = await classEngineFor(printTheme(theme));
    const map = usageMap(doc(), usageReader(engine));
    expect(Object.fromEntries([...map].filter(([name]) => TOKENS.some((t) => t.name === name)))).toEqual({
      "--color-brand": ["h", "a", "c"], "--radius-card": ["a"], "--spacing-gutter": ["b"], "--shadow-soft": ["b"], "--brand-hue": ["x"], "--colorful": ["x"],
    });
  });

  it("reads again only the class lists an edit changed", async () => {
    const engine = await classEngineFor(printTheme(theme));
    let reads = 0;
    const counting = { ...engine, read: (classes: readonly string[]) => (reads++, engine.read(classes)) };
    const read = usageReader(counting);
    const before = doc();
    usageMap(before, read);
    expect(reads).toBe(5);
    const nodes = new Map(before.nodes);
    nodes.set("b", classed(before.nodes.get("b") as ElementNode, ["p-(--spacing-gutter)"]));
    const map = usageMap({ ...before, nodes }, read);
    expect(reads).toBe(6);
    expect(map.get("--shadow-soft")).toBeUndefined();
  });

  it("selects the layers on the page of the first one", () => {
    expect(layersToSelect(doc(), ["c", "h", "a"])).toEqual({ pageId: "p2", ids: ["c"] });
    expect(layersToSelect(doc(), ["h", "c", "a"])).toEqual({ pageId: "p1", ids: ["h", "a"] });
    expect(layersToSelect(doc(), [])).toBeUndefined();
  });

  it("offers the tokens a mode does not override yet", () => {
    const modes: Theme = { ...theme, modes: [{ attribute: "theme", defaultValue: "", modes: [{ value: "dark", overrides: [{ name: "--color-brand", value: "#fff" }] }] }] };
    expect(overridableTokens(modes, "theme", "dark").map((t) => t.name)).not.toContain("--color-brand");
    expect(overridableTokens(modes, "theme", "dark")).toHaveLength(TOKENS.length - 1);
  });
});

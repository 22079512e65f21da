import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, type ClassEngine } from "../../../document/class-engine";
import type { ElementNode, Theme } from "../../../document/model";
import { comp, el, makeDoc } from "../../../document/test-docs";
import { printTheme } from "../../../document/theme";
import { familyInfo, installedFamilies, isAvailable, setMeasureForTesting, sliderAxes, weightName, weightOfStyle } from "./families";
import { designFamilies, missingFamilies, replaceFontOps, tokenFamily, usedFamilies } from "./missing";
import { FEATURES, featureOn, featureWrite, readSettings, withVariation } from "./settings";
import { applyStyleWrite, appliedStyleKey, detachStyleWrite, newStyleKey, styleTokens, textStyleKeys, textStyleName, withStyleTokens } from "./text-styles";

const feature = (tag: string) => FEATURES.find((f) => f.tag === tag)!;

describe("weights and families", () => {
  it.each([
    ["Bold Italic", 700], ["ExtraLight", 200], ["Extra Light", 200], ["semi-bold", 600], ["Book", 400], ["", 400],
    ["Heavy", 900], ["UltraLight", 200], ["DemiBold", 600], ["Extra Black", 950], ["Condensed", 400],
  ])("style %j is weight %d", (style, weight) => expect(weightOfStyle(style)).toBe(weight));

  it("names the standard weights and shows others as digits", () => {
    expect([100, 450, 950].map(weightName)).toEqual(["Thin", "450", "Extra black"]);
  });

  it("takes an installed family's weights from its styles and italic from their names", () => {
    const installed = [{ family: "Inter Variable", styles: ["Bold", "Regular", "Bold Italic", "Thin"], variable: true, axes: [{ tag: "wght", min: 100, max: 900, default: 400 }] }];
    expect(familyInfo("inter variable", { head: [], installed })).toEqual({ weights: [100, 400, 700], italic: true, axes: installed[0].axes });
    // A family known nowhere offers every standard weight.
    expect(familyInfo("Nowhere", { head: [], installed }).weights).toHaveLength(9);
    // The design's head font wins over an installed family of the same name.
    const head = [{ family: "Inter Variable", weights: [300], italic: false, source: "google" as const }];
    expect(familyInfo("Inter Variable", { head, installed })).toEqual({ weights: [300], italic: false, axes: [] });
  });

  it("orders slider axes wght, wdth, slnt, opsz, then by tag, without ital", () => {
    const axis = (tag: string) => ({ tag, min: 0, max: 1, default: 0 });
    expect(sliderAxes(["GRAD", "ital", "opsz", "CASL", "wght", "wdth"].map(axis)).map((a) => a.tag)).toEqual(["wght", "wdth", "opsz", "CASL", "GRAD"]);
  });

  it("lists no installed families outside the host", async () => {
    await expect(installedFamilies()).resolves.toEqual([]);
  });
});

describe("renderability", () => {
  afterEach(() => setMeasureForTesting(null));

  it("counts a family as renderable when its width differs from one fallback's, and caches the answer", () => {
    const asked: string[] = [];
    // Only "Lobster" draws, and only over the serif fallback.
    setMeasureForTesting((font) => {
      asked.push(font);
      return font.includes('"Lobster"') && font.endsWith("serif") && !font.endsWith("sans-serif") ? 500 : 400;
    });
    const context = { designFamilies: [], installed: [] };
    expect(isAvailable("Lobster", context)).toBe(true);
    expect(isAvailable("Nope", context)).toBe(false);
    const count = asked.length;
    expect(isAvailable("lobster", context)).toBe(true);
    expect(asked.length).toBe(count);
    // Generic families, variables, design and installed families need no drawing.
    expect(["sans-serif", "var(--font-x)"].every((f) => isAvailable(f, context))).toBe(true);
    expect(isAvailable("Brand", { designFamilies: ["brand"], installed: [] })).toBe(true);
    expect(isAvailable("Mine", { designFamilies: [], installed: [{ family: "Mine", styles: [], variable: false, axes: [] }] })).toBe(true);
  });

  it("counts nothing as renderable where the canvas cannot measure", () => {
    setMeasureForTesting(() => undefined);
    expect(isAvailable("Anything", { designFamilies: [], installed: [] })).toBe(false);
  });
});

describe("variation and feature settings", () => {
  it("reads quoted tags with numbers and writes them sorted with two decimals", () => {
    expect([...readSettings(`"wght" 650, 'opsz' 14.5, junk, 'slnt' -10`)]).toEqual([["wght", 650], ["opsz", 14.5], ["slnt", -10]]);
    expect(withVariation(`'wght' 650, 'GRAD' 0`, "opsz", 14)).toBe("'GRAD' 0.00, 'opsz' 14.00, 'wght' 650.00");
    expect(withVariation(`'opsz' 14`, "opsz", undefined)).toBeUndefined();
  });

  it("turning ligatures off writes 'liga' 0 and on again removes the entry", () => {
    const liga = feature("liga");
    expect(featureWrite(liga, false, undefined)).toEqual({ fontFeatureSettings: "'liga' 0" });
    expect(featureWrite(liga, true, "'liga' 0")).toEqual({ fontFeatureSettings: undefined });
    expect(featureWrite(feature("ss02"), true, "'liga' 0")).toEqual({ fontFeatureSettings: "'liga' 0, 'ss02' 1" });
  });

  it("tells a feature on from what is set, inherited or computed", () => {
    const none = { value: {}, inherited: {} };
    expect(featureOn(feature("liga"), none)).toBe(true);
    expect(featureOn(feature("liga"), { value: {}, inherited: { fontFeatureSettings: "'liga' 0" } })).toBe(false);
    expect(featureOn(feature("tnum"), { ...none, computedNumeric: "oldstyle-nums tabular-nums" })).toBe(true);
    // A set class wins over the computed value.
    expect(featureOn(feature("tnum"), { value: { numericSpacing: "proportional-nums" }, inherited: {}, computedNumeric: "tabular-nums" })).toBe(false);
    expect(featureWrite(feature("frac"), true, undefined)).toEqual({ numericFraction: "diagonal-fractions" });
    expect(featureWrite(feature("frac"), false, undefined)).toEqual({ numericFraction: undefined });
  });
});

describe("text styles", () => {
  const theme = (names: string[]): Theme => ({ tokens: names.map((name) => ({ name, value: "1px" })), modes: [], extraCss: "" });

  it("makes keys from names, unique against the theme", () => {
    expect(newStyleKey("Heading 1", [])).toBe("heading-1");
    expect(newStyleKey("Heading 1", theme(["--text-heading-1"]).tokens)).toBe("heading-1-2");
    expect(newStyleKey("  Body / Small!! ", [])).toBe("body-small");
    expect(newStyleKey("***", [])).toBe("text-style");
    expect(textStyleName("heading-1-2")).toBe("Heading 1 2");
    expect(textStyleKeys(theme(["--text-body", "--text-body--line-height", "--color-x"]).tokens)).toEqual(["body"]);
    expect(appliedStyleKey({ token: "--text-body" })).toBe("body");
    expect(appliedStyleKey({ token: "--text-body--line-height" })).toBeUndefined();
  });

  it("writes the size and companions of a 32 px layer with 120 % line height", () => {
    const computed = { fontSize: "32px", lineHeight: "38.4px", letterSpacing: "normal", fontWeight: "400" };
    expect(styleTokens("heading-1", { own: { lineHeight: "120%" }, computed })).toEqual([
      { name: "--text-heading-1", value: "32px" },
      { name: "--text-heading-1--line-height", value: "1.2" },
      { name: "--text-heading-1--font-weight", value: "400" },
    ]);
    // Own px and em-like percentages; a zero spacing and "normal" line height are left out.
    expect(styleTokens("b", { own: { lineHeight: 20, letterSpacing: "-2%", fontWeight: 600 }, computed: null })).toEqual([
      { name: "--text-b", value: "16px" },
      { name: "--text-b--line-height", value: "20px" },
      { name: "--text-b--letter-spacing", value: "-0.02em" },
      { name: "--text-b--font-weight", value: "600" },
    ]);
    expect(styleTokens("c", { own: { letterSpacing: 0 }, computed: { fontSize: "10px", lineHeight: "normal", letterSpacing: "0px", fontWeight: "" } })).toEqual([{ name: "--text-c", value: "10px" }]);
  });

  it("puts new tokens in the place of the old ones of that key", () => {
    const before = theme(["--color-a", "--text-h", "--text-h--line-height", "--color-b"]);
    const after = withStyleTokens(before, "h", [{ name: "--text-h", value: "20px" }]);
    expect(after.tokens.map((t) => t.name)).toEqual(["--color-a", "--text-h", "--color-b"]);
    expect(withStyleTokens(before, "new", [{ name: "--text-new", value: "1px" }]).tokens.at(-1)?.name).toBe("--text-new");
  });

  it("applies by the token and detaches into what the element does not set", () => {
    expect(applyStyleWrite("h")).toEqual({ fontSize: { token: "--text-h" }, lineHeight: undefined, letterSpacing: undefined, fontWeight: undefined });
    const tokens = [
      { name: "--text-h", value: "2rem" },
      { name: "--text-h--line-height", value: "1.25" },
      { name: "--text-h--letter-spacing", value: "-0.01em" },
      { name: "--text-h--font-weight", value: "700" },
    ];
    expect(detachStyleWrite("h", tokens, { fontSize: { token: "--text-h" } })).toEqual({ fontSize: 16, lineHeight: "125%", letterSpacing: "-1%", fontWeight: 700 });
    expect(detachStyleWrite("h", [{ name: "--text-h", value: "24px" }, tokens[1]], { lineHeight: 30 })).toEqual({ fontSize: 24 });
  });
});

describe("used and missing families", () => {
  let engine: ClassEngine;
  beforeAll(async () => {
    engine = await createClassEngine(printTheme({ tokens: [], modes: [], extraCss: "" }));
  }, 60_000);

  const withClasses = (node: ElementNode, classes: string[]): ElementNode => ({ ...node, className: { classes, parts: [] } });

  it("follows font tokens through var() and finds families set only at a breakpoint", () => {
    const tokens = [
      { name: "--font-display", value: "var(--font-brand)" },
      { name: "--font-brand", value: "'Brand Sans', sans-serif" },
      { name: "--font-weight-bold", value: "700" },
    ];
    expect(tokenFamily("var(--font-display)", tokens)).toBe("Brand Sans");
    expect(tokenFamily("var(--nowhere)", tokens)).toBeUndefined();

    const doc = {
      ...makeDoc([comp("Home", "a")], [withClasses(el("a", "Home", null), ["@md:font-[family-name:Lobster]", "font-[family-name:brand_sans]"])]),
      theme: { tokens, modes: [], extraCss: "@font-face { font-family: 'Own Face'; src: url(a.woff2); }" },
    };
    expect(usedFamilies(doc, engine)).toEqual(["Brand Sans", "Lobster"]);
    setMeasureForTesting(() => 400);
    try {
      expect(designFamilies(doc)).toEqual(["Own Face"]);
      expect(missingFamilies(usedFamilies(doc, engine), { designFamilies: ["brand sans"], installed: [] })).toEqual(["Lobster"]);
    } finally {
      setMeasureForTesting(null);
    }
  });

  it("replaces a family in every class list at every variant and in font tokens, keeping fallbacks", () => {
    const tokens = [
      { name: "--font-body", value: "'Lobster', Georgia, serif" },
      { name: "--font-other", value: "Inter, sans-serif" },
      { name: "--font-alias", value: "var(--font-body)" },
    ];
    const doc = {
      ...makeDoc(
        [comp("Home", "a")],
        [
          withClasses(el("a", "Home", null, ["b"]), ["p-2", "@md:font-[family-name:lobster]"]),
          withClasses(el("b", "Home", "a"), ["font-[family-name:Inter]"]),
        ],
      ),
      theme: { tokens, modes: [], extraCss: "" },
    };
    const ops = replaceFontOps(doc, engine, "Lobster", "Brand Sans");
    const patch = ops.find((op) => op.op === "patch" && op.id === "a") as { set: { className: { classes: string[] } } };
    expect(engine.read(patch.set.className.classes).byVariant["@md"]?.fontFamily).toBe('"Brand Sans", ui-sans-serif, system-ui, sans-serif');
    expect(patch.set.className.classes).toContain("p-2");
    // The element with another family is left alone.
    expect(ops.some((op) => op.op === "patch" && op.id === "b")).toBe(false);
    const theme = ops.find((op) => op.op === "theme") as { set: Theme };
    expect(theme.set.tokens.map((t) => t.value)).toEqual(['"Brand Sans", Georgia, serif', "Inter, sans-serif", "var(--font-body)"]);
    expect(replaceFontOps(doc, engine, "Nowhere", "Brand Sans")).toEqual([]);
  });
});

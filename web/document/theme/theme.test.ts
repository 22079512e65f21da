import { describe, expect, it } from "vitest";
import {
  googleFontsURL, printFontFaces, printTheme, readFontFaces, readGoogleFontsURL, readTheme, weightsInRange,
} from "./theme";
import { fullTokenName, isFontToken, readCSSTokens, shortTokenName, tailwindNamespace, tokenNamespace } from "./tokens";
import { fontFaceFamilies, fontStack, systemFontStack, withSystemFallbacks } from "./fonts";

describe("theme style sheet", () => {
  it("reads tokens, modes and other CSS, and prints them back", () => {
    const css = `@theme {\n  --color-brand: #f00;\n  --spacing: 4px;\n}\n[data-mode='dark'] { --color-bg: black }\n[data-mode="dim"] { --color-bg: #222; color: red }\n.card { color: var(--color-brand) }`;
    const theme = readTheme(css);
    expect(theme.tokens).toEqual([{ name: "--color-brand", value: "#f00" }, { name: "--spacing", value: "4px" }]);
    expect(theme.modes).toEqual([
      { attribute: "mode", defaultValue: "", modes: [
        { value: "dark", overrides: [{ name: "--color-bg", value: "black" }] },
        { value: "dim", overrides: [{ name: "--color-bg", value: "#222" }] },
      ] },
    ]);
    // the dim rule keeps its ordinary declaration; the emptied dark rule is gone
    expect(theme.extraCss).toBe(`[data-mode="dim"] { color: red }\n.card { color: var(--color-brand) }`);
    const printed = printTheme(theme);
    expect(printed).toBe(
      `@theme {\n  --color-brand: #f00;\n  --spacing: 4px;\n}\n\n[data-mode="dark"] {\n  --color-bg: black;\n}\n\n[data-mode="dim"] {\n  --color-bg: #222;\n}\n\n[data-mode="dim"] { color: red }\n.card { color: var(--color-brand) }`,
    );
    expect(readTheme(printed)).toEqual(theme);
  });

  it("prints an empty @theme block first when there are only other rules", () => {
    expect(printTheme({ tokens: [], modes: [], extraCss: " .a { color: red } " })).toBe("@theme {\n}\n\n.a { color: red }");
  });

  it("keeps @theme with parameters and throws the parser's error for broken CSS", () => {
    expect(readTheme("@theme inline { --x: 1 }").extraCss).toBe("@theme inline { --x: 1 }");
    expect(() => readTheme(".a { color: red")).toThrow(/Unclosed block/);
  });

  it("moves well-formed font faces into head fonts and leaves others", () => {
    const css = [
      `@font-face { font-family: "My Font"; src: url("/a.woff2"); font-weight: 100 300; font-style: normal; }`,
      `@font-face { font-family: 'My Font'; src: url(/b.woff2); font-weight: 700; font-style: italic; }`,
      `@font-face { font-family: "My Font"; src: url("/a.woff2"); font-weight: 100 300; font-style: normal; }`,
      `@font-face { font-family: Other; src: url(/c.woff2); font-weight: 400; }`,
      `.x { color: red }`,
    ].join("\n");
    const { extraCss, fonts } = readFontFaces(css);
    expect(extraCss).toBe(`@font-face { font-family: Other; src: url(/c.woff2); font-weight: 400; }\n.x { color: red }`);
    expect(fonts).toEqual([
      { family: "My Font", weights: [100, 200, 300, 700], italic: true, source: { faces: [
        { url: "/a.woff2", weight: 100, maxWeight: 300, style: "normal" },
        { url: "/b.woff2", weight: 700, style: "italic" },
      ] } },
    ]);
    expect(printFontFaces(fonts)).toBe(
      `@font-face { font-family: "My Font"; src: url("/a.woff2"); font-weight: 100 300; font-style: normal; }\n` +
        `@font-face { font-family: "My Font"; src: url("/b.woff2"); font-weight: 700; font-style: italic; }`,
    );
    expect(readFontFaces(printFontFaces(fonts)).fonts).toEqual(fonts);
  });

  it("builds and reads Google Fonts addresses", () => {
    const fonts = [
      { family: "Inter", source: "google" as const, weights: [700, 400, 400], italic: true },
      { family: "Noto Serif", source: "google" as const, weights: [400], italic: false },
      { family: "Roboto Flex", source: "google" as const, weights: [], italic: true,
        axes: [{ tag: "wght", min: 100, max: 900 }, { tag: "opsz", min: 8, max: 144 }, { tag: "GRAD", min: 0, max: 0 }] },
      { family: "Local", source: { faces: [] }, weights: [400], italic: false },
    ];
    const url = googleFontsURL(fonts);
    expect(url).toBe(
      "https://fonts.googleapis.com/css2?family=Inter:ital,wght@0,400;0,700;1,400;1,700&family=Noto+Serif:wght@400" +
        "&family=Roboto+Flex:ital,opsz,wght,GRAD@0,8..144,100..900,0;1,8..144,100..900,0&display=swap",
    );
    expect(googleFontsURL([fonts[3]])).toBe("");
    expect(readGoogleFontsURL(url)).toEqual([
      { family: "Inter", source: "google", weights: [400, 700], italic: true },
      { family: "Noto Serif", source: "google", weights: [400], italic: false },
      { family: "Roboto Flex", source: "google", weights: weightsInRange(100, 900), italic: true,
        axes: [{ tag: "opsz", min: 8, max: 144 }, { tag: "wght", min: 100, max: 900 }, { tag: "GRAD", min: 0, max: 0 }] },
    ]);
    expect(readGoogleFontsURL("https://fonts.googleapis.com/css2?family=Lato&family=Mono:wght@x")).toEqual([
      { family: "Lato", source: "google", weights: [400], italic: false },
      { family: "Mono", source: "google", weights: [400], italic: false },
    ]);
    expect(weightsInRange(150, 420)).toEqual([200, 300, 400]);
  });
});

describe("tokens", () => {
  it.each([
    ["--color-brand", "color", "color", "brand"],
    ["--font-weight-bold", "font-weight", "font-weight", "bold"],
    ["--drop-shadow-lg", "drop-shadow", "drop-shadow", "lg"],
    ["--spacing", "spacing", "spacing", ""],
    ["--brand-blue", "brand", undefined, "blue"],
  ])("%s has namespace %s", (name, ns, tw, short) => {
    expect(tokenNamespace(name)).toBe(ns);
    expect(tailwindNamespace(name)).toBe(tw);
    expect(shortTokenName(name)).toBe(short);
  });

  it("completes names and tells font tokens", () => {
    expect(fullTokenName("color", "brand")).toBe("--color-brand");
    expect(fullTokenName("color", "--x")).toBe("--x");
    expect([isFontToken("--font-sans"), isFontToken("--font-weight-bold"), isFontToken("--font-sans--x")]).toEqual([true, false, false]);
  });

  it("reads base and dark tokens with resolved values", () => {
    const css = `
      @theme { --color-brand: #00f; --radius: 4px; }
      :root { --bg: white; --fg: var(--ink, black); --same: 1px; --x*: 1; --empty: initial; }
      @layer base { html { --ink: #111; } }
      .dark { --bg: var(--color-brand); --same: 1px; }
      @media (prefers-color-scheme: dark) { :root { --fg: #eee; } }
      @supports (color: red) { :root { --ignored: 1; } }
      .card { --not-a-token: 1; }`;
    const { base, dark } = readCSSTokens(css);
    expect(base).toEqual([
      { name: "--color-brand", value: "#00f" }, { name: "--radius", value: "4px" }, { name: "--bg", value: "white" },
      { name: "--fg", value: "#111" }, { name: "--same", value: "1px" }, { name: "--ink", value: "#111" },
    ]);
    expect(dark).toEqual([{ name: "--bg", value: "#00f" }, { name: "--fg", value: "#eee" }]);
    expect(() => readCSSTokens(".a {")).toThrow(/^The CSS could not be read at line 1: Unclosed block$/);
  });
});

describe("font families", () => {
  it("splits stacks and adds system fallbacks", () => {
    expect(fontStack(`"Open Sans", 'A\\'b', var(--x, a), , serif`)).toEqual(["Open Sans", "A'b", "var(--x, a)", "serif"]);
    expect(withSystemFallbacks("SF Pro")).toBe("SF Pro, -apple-system, BlinkMacSystemFont, system-ui, sans-serif");
    expect(withSystemFallbacks("'SF Pro', Helvetica, sans-serif")).toBe("'SF Pro', Helvetica, sans-serif");
    expect(withSystemFallbacks("Helvetica")).toBe("Helvetica");
    expect(withSystemFallbacks("SF Mono, ui-monospace")).toBe("SF Mono, ui-monospace, monospace");
    expect(systemFontStack("SF Pro Rounded")).toBe("'SF Pro Rounded', ui-rounded, system-ui, sans-serif");
    expect(systemFontStack("Georgia")).toBe("Georgia, system-ui, sans-serif");
    expect(fontFaceFamilies(`@font-face { font-family: "A", serif } @font-face { font-family: A } @font-face { font-family: B }`)).toEqual(["A", "B"]);
    expect(fontFaceFamilies("@font-face {")).toEqual([]);
  });
});

describe("theme comments, importance and empty modes", () => {
  const css = [
    "@theme {",
    "  /* Brand colours */",
    "  --color-brand: #f00; /* the logo red */",
    "  --color-ink: #111 !important;",
    "  /* more to come */",
    "}",
    "",
    '[data-mode="dark"] {',
    "  /* night */",
    "  --color-brand: #f88 !important; /* softer */",
    "}",
    "",
    '[data-mode="print"] {',
    "}",
    "",
    '[data-density="compact"] {',
    "  /* nothing yet */",
    "}",
    "",
    ".card { /* a card */ color: red }",
  ].join("\n");

  it("reads comments with their tokens, keeps !important and modes without overrides, and prints the same text back", () => {
    const theme = readTheme(css);
    expect(theme.tokens).toEqual([
      { name: "--color-brand", value: "#f00", before: ["/* Brand colours */"], after: "/* the logo red */" },
      { name: "--color-ink", value: "#111 !important" },
    ]);
    expect(theme.endComments).toEqual(["/* more to come */"]);
    expect(theme.modes).toEqual([
      { attribute: "mode", defaultValue: "", modes: [
        { value: "dark", overrides: [{ name: "--color-brand", value: "#f88 !important", before: ["/* night */"], after: "/* softer */" }] },
        { value: "print", overrides: [] },
      ] },
      { attribute: "density", defaultValue: "", modes: [{ value: "compact", overrides: [], endComments: ["/* nothing yet */"] }] },
    ]);
    expect(theme.extraCss).toBe(".card { /* a card */ color: red }");
    expect(printTheme(theme)).toBe(css);
    expect(readTheme(printTheme(theme))).toEqual(theme);
  });

  it("leaves comments by ordinary declarations in the remaining CSS", () => {
    const theme = readTheme('[data-mode="dim"] {\n  --color-bg: #222;\n  /* the text */\n  color: red;\n  /* last */\n}');
    expect(theme.modes[0].modes[0]).toEqual({ value: "dim", overrides: [{ name: "--color-bg", value: "#222" }] });
    expect(theme.extraCss).toBe('[data-mode="dim"] {\n  /* the text */\n  color: red;\n  /* last */\n}');
  });
});

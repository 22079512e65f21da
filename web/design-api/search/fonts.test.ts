import { beforeAll, describe, expect, it } from "vitest";
import { TEMPLATES } from "../../shell/templates";
import { STYLE_PRESETS } from "../helpers/style-presets";
import { helperSession } from "../helpers/test-session";
import { pairingFamilies, SYSTEM_FONTS, systemFontIn } from "./font-words";
import { loadSearchCatalogues, searchDesign, type SearchHit } from "./index";
import { WEB_FONTS } from "./web-fonts";

beforeAll(() => loadSearchCatalogues());

const fontIds = (hits: SearchHit[]) => hits.filter((h) => h.kind === "font").map((h) => h.id).sort();
const families = (pick: (f: (typeof WEB_FONTS)[number]) => boolean) => WEB_FONTS.filter(pick).map((f) => f.family).sort();
const hasAxes = (f: (typeof WEB_FONTS)[number]) => f.axes.some((a) => !a.startsWith("ital "));

describe("font words", () => {
  it.each([
    ["serif fonts", families((f) => f.kind === "serif")],
    ["sans serif font", families((f) => f.kind === "sans")],
    ["sans-serif typeface", families((f) => f.kind === "sans")],
    ["monospace font", families((f) => f.kind === "mono")],
    ["mono", families((f) => f.kind === "mono")],
    ["variable serif font", families((f) => f.kind === "serif" && hasAxes(f))],
    ["handwriting font", ["Caveat"]],
    // A kind, a tag or a word of the name.
    ["display font", ["Archivo Black", "Bebas Neue", "Bricolage Grotesque", "Cormorant Garamond", "DM Serif Display", "Fraunces", "Instrument Serif", "Playfair Display"]],
    ["rounded font", ["Nunito", "Nunito Sans", "Poppins", "Rubik"]],
  ])("%j keeps exactly the fonts it describes", (query, expected) => {
    const a = searchDesign({}, { query, limit: 100 });
    expect(fontIds(a.hits)).toEqual(expected);
  });

  it("leave the other kinds alone: an editorial serif search still finds the style, and its fonts are serifs", () => {
    const a = searchDesign({}, { query: "editorial serif", limit: 100 });
    expect(a.hits[0]).toMatchObject({ kind: "style", id: "Editorial Serif" });
    expect(fontIds(a.hits)).toEqual(families((f) => f.kind === "serif"));
  });

  it('"variable" is the token kind word unless the query asks for fonts', async () => {
    const s = helperSession();
    await s.run('SetTokens({"--color-accent": "#2563eb"})');
    expect(searchDesign({ doc: s.doc }, { query: "variables" }).facets).toEqual({ token: 1 });
    const fonts = searchDesign({ doc: s.doc }, { query: "variable fonts", limit: 100 });
    expect(Object.keys(fonts.facets)).toEqual(["font"]);
    expect(fontIds(fonts.hits)).toEqual(families(hasAxes));
    expect(fontIds(searchDesign({ doc: s.doc }, { query: "variable", kinds: ["font"], limit: 100 }).hits)).toEqual(families(hasAxes));
    expect(fontIds(searchDesign({ doc: s.doc }, { query: "kind:font variable mono", limit: 100 }).hits)).toEqual(families((f) => f.kind === "mono" && hasAxes(f)));
  });
});

describe("system fonts", () => {
  it.each([
    ["Helvetica", "Helvetica", "Helvetica, Arial, sans-serif"],
    ["helvetica neue font", "Helvetica Neue", "'Helvetica Neue', Helvetica, Arial, sans-serif"],
    ["SF Pro Display", "SF Pro Display", "-apple-system, BlinkMacSystemFont, system-ui, sans-serif"],
    ["a Menlo typeface for code", "Menlo", "Menlo, Monaco, Consolas, monospace"],
    ["Georgia font", "Georgia", "Georgia, 'Times New Roman', serif"],
  ])("%j keeps only the system font %j, with a hint and its font stack", (query, family, stack) => {
    const a = searchDesign({}, { query, limit: 100 });
    expect(a.hits.filter((h) => h.kind === "font")).toEqual([expect.objectContaining({ kind: "font", id: family, subtitle: "system font", actions: [`SetTokens({"--font-sans": ${JSON.stringify(stack)}})`] })]);
    expect(a.hints).toContain(`${family} is a system font: it is on the person's device already and has no web font to link, so set it with fallbacks for the devices that lack it, such as SetTokens({"--font-sans": ${JSON.stringify(stack)}}).`);
  });

  it.each([
    // Everyday words name a system font only beside a font word.
    ["Georgia", { kinds: undefined }],
    ["New York office", { kinds: undefined }],
    // A web font whose name holds no system font.
    ["Libre Baskerville", { kinds: undefined }],
    // Fonts not searched: no font to keep and nothing to say.
    ["Helvetica", { kinds: ["layer"] }],
  ])("%j (%j) gives no system-font hint", (query, extra) => {
    const a = searchDesign({}, { query, limit: 100, ...extra });
    expect(a.hints.some((h) => h.includes("is a system font"))).toBe(false);
    expect(a.hits.some((h) => h.subtitle === "system font")).toBe(false);
  });

  it("no curated web font's name names a system font, so none is shadowed", () => {
    for (const f of WEB_FONTS) expect(systemFontIn(f.family, true), f.family).toBeNull();
    // The longer name wins where one holds another.
    expect(systemFontIn("SF Pro Text", true)?.family).toBe("SF Pro Text");
    expect(SYSTEM_FONTS.every((f) => !WEB_FONTS.some((w) => w.family.toLowerCase() === f.family.toLowerCase()))).toBe(true);
  });
});

describe("font pairings", () => {
  it("every curated font has between one and three pairings that include it, of curated families", () => {
    const known = new Set(WEB_FONTS.map((f) => f.family));
    for (const name of pairingFamilies()) expect(known.has(name), name).toBe(true);
    const a = searchDesign({}, { query: "font", kinds: ["font"], limit: 100 });
    expect(a.hits).toHaveLength(60);
    for (const hit of a.hits) {
      expect(hit.pairs?.length, hit.id).toBeGreaterThanOrEqual(1);
      expect(hit.pairs!.length).toBeLessThanOrEqual(3);
      for (const p of hit.pairs!) {
        expect([p.display, p.body, p.mono], hit.id).toContain(hit.id);
        for (const f of [p.display, p.body, ...(p.mono ? [p.mono] : [])]) expect(known.has(f), `${hit.id}: ${f}`).toBe(true);
      }
    }
  });

  it.each([
    ["Inter", { display: "Inter", body: "Inter", mono: "JetBrains Mono", style: "Monochrome Product" }],
    ["Playfair Display", { display: "Playfair Display", body: "Source Serif 4", mono: "IBM Plex Mono", style: "Editorial Serif" }],
    ["Caveat", { display: "Caveat", body: "Nunito" }],
    ["Geist Mono", { display: "Geist", body: "Geist", mono: "Geist Mono" }],
  ])("%j pairs first as %j (a style preset's pairing before the classic ones)", (family, first) => {
    const hit = searchDesign({}, { query: family, kinds: ["font"] }).hits[0];
    expect(hit.id).toBe(family);
    expect(hit.pairs![0]).toEqual(first);
  });

  it("a preset's pairing names its style, and compact hits carry no pairings", () => {
    const preset = STYLE_PRESETS.find((p) => p.name === "Warm Illustrated")!;
    const hit = searchDesign({}, { query: "Fraunces", kinds: ["font"] }).hits[0];
    expect(hit.pairs).toContainEqual({ display: preset.fonts.display.family, body: preset.fonts.body.family, mono: preset.fonts.mono.family, style: "Warm Illustrated" });
    expect(searchDesign({}, { query: "Fraunces", kinds: ["font"], compact: true }).hits[0]).toEqual({ kind: "font", id: "Fraunces", title: "Fraunces" });
  });
});

describe("template sections", () => {
  it("every template hit carries its sections, at most 12", () => {
    const a = searchDesign({}, { query: "starters", limit: 100 });
    expect(a.hits).toHaveLength(TEMPLATES.length);
    for (const hit of a.hits) {
      const t = TEMPLATES.find((x) => x.id === hit.id)!;
      expect(hit.sections, t.id).toEqual(t.sections.slice(0, 12));
      expect(hit.sections!.length).toBeGreaterThan(0);
    }
  });

  it.each([
    ["landing page", "landing-page", ["Navigation", "Hero", "Logos", "Features", "Quote", "Call to action", "Footer"]],
    ["slide deck template", "slide-deck", ["Title", "Points", "Big number", "Quote", "Closing"]],
  ])("%j answers %j with its sections in order", (query, id, sections) => {
    const hit = searchDesign({}, { query }).hits[0];
    expect(hit).toMatchObject({ kind: "template", id, sections });
  });
});

import { describe, expect, it } from "vitest";
import { isWordBoundary, rankEntries, rankSections, scoreEntry, scoreText, type PaletteEntry, type PaletteSection } from "./rank";

const entry = (label: string, detail?: string, id = label): PaletteEntry => ({ id, label, detail, run: () => undefined });
const section = (title: string, labels: string[], limit: number, idle: boolean): PaletteSection => ({
  title,
  entries: labels.map((l) => entry(l, undefined, `${title}:${l}`)),
  limit,
  idle,
});
const labels = (entries: PaletteEntry[]) => entries.map((e) => e.label);

describe("word boundaries", () => {
  it.each([
    ["Zoom to Fit", 0, true],
    ["Zoom to Fit", 5, true],
    ["Zoom to Fit", 6, false],
    ["a-b", 2, true],
    ["a_b", 2, true],
    ["a/b", 2, true],
    ["a.b", 2, true],
    ["a:b", 2, true],
    ["a>b", 2, true],
    ["f(x", 2, true],
    ["a)b", 2, false],
    ["camelCase", 5, true],
    ["CamelCase", 1, false],
    ["ABC", 1, false],
    ["a1B", 2, false],
    ["naïveÉtat", 5, true],
    ["Café au lait", 5, true],
  ] as const)("%s at %i: %s", (text, i, boundary) => {
    expect(isWordBoundary(text, i)).toBe(boundary);
  });
});

describe("scores", () => {
  it.each([
    // Whole query: 1000 − position, +100 at a word boundary, − length/100.
    ["to", "Zoom to Fit", 1000 - 5 + 100 - 0.11],
    ["to", "Photo", 1000 - 3 - 0.05],
    ["  ZOOM   to ", "Zoom to Fit", 1000 + 100 - 0.11],
    // Subsequence: z o o m f i t — 1 each, +5 when adjacent, +10 at a boundary (z, f).
    ["zoom fit", "Zoom to Fit", 7 + 5 * 5 + 2 * 10 - 0.11],
    ["", "Anything", 0],
    ["   ", "Anything", 0],
  ])("%j against %j", (query, text, score) => {
    expect(scoreText(query, text)).toBeCloseTo(score, 9);
  });

  it("positions stay those of the text when a character's lower case is longer (İ)", () => {
    expect(scoreText("status", "İstanbul Status")).toBeCloseTo(1000 - 9 + 100 - 0.15, 9);
  });

  it("an entry whose label changes is searched by its new label", () => {
    const e = entry("Hero");
    expect(scoreEntry("hero", e)).not.toBeNull();
    e.label = "Footer";
    expect(scoreEntry("hero", e)).toBeNull();
    e.detail = "Hero page";
    expect(scoreEntry("hero", e)).not.toBeNull();
  });

  it("a missing character is no match; letters out of order are no match", () => {
    expect(scoreText("zoomx", "Zoom to Fit")).toBeNull();
    expect(scoreText("tiz", "Zoom to Fit")).toBeNull();
  });

  it("each character is taken at the first place after the previous one", () => {
    // "ab" in "xaxab": a at 1, b at 4 — not the adjacent pair at 3–4, so no +5 and no boundary.
    expect(scoreText("a b", "xaxab")).toBeCloseTo(2 - 0.05, 9);
  });

  it("an entry matches by its label first, else at half score by its detail and label", () => {
    expect(scoreEntry("png", entry("Export Selection: PNG", "File"))).toBeCloseTo(1000 - 18 + 100 - 0.21, 9);
    // "file export" is not in the label's letters in order, but is in "File Export Selection: PNG".
    expect(scoreEntry("file export", entry("Export Selection: PNG", "File"))).toBeCloseTo((1000 + 100 - 0.26) / 2, 9);
    expect(scoreEntry("file", entry("Export Selection: PNG"))).toBeNull();
  });
});

describe("ranking entries", () => {
  const zoom = [entry("Auto Layout"), entry("Zoom to Fit"), entry("Photo"), entry("Bring to Front")];

  it("a query at a word boundary outranks one inside a word", () => {
    expect(labels(rankEntries(zoom, "to", 10))).toEqual(["Zoom to Fit", "Bring to Front", "Auto Layout", "Photo"]);
  });

  it("finds by subsequence when the words are not adjacent", () => {
    expect(labels(rankEntries(zoom, "zoom fit", 10))).toEqual(["Zoom to Fit"]);
  });

  it("a blank query gives the first limit entries in order; a query gives at most limit matches", () => {
    expect(labels(rankEntries(zoom, " ", 2))).toEqual(["Auto Layout", "Zoom to Fit"]);
    expect(labels(rankEntries(zoom, "o", 2))).toHaveLength(2);
  });

  it("equal scores keep the order of the list", () => {
    const same = [entry("Copy", undefined, "a"), entry("Copy", undefined, "b"), entry("Copy", undefined, "c")];
    expect(rankEntries(same, "copy", 3).map((e) => e.id)).toEqual(["a", "b", "c"]);
  });

  it("png finds Export Selection: PNG, whose detail is File", () => {
    const found = rankEntries([entry("Export Selection: SVG", "File"), entry("Export Selection: PNG", "File")], "png", 12);
    // SVG matches too, by the scattered letters p, n, g, far below the whole word.
    expect(labels(found)).toEqual(["Export Selection: PNG", "Export Selection: SVG"]);
    expect(found[0]).toMatchObject({ label: "Export Selection: PNG", detail: "File" });
  });
});

describe("ranking sections", () => {
  const many = Array.from({ length: 20 }, (_, i) => `Command ${i + 1}`);
  const sections = [
    section("Commands", many, 12, true),
    section("Layers", ["Hero", "Footer"], 12, false),
    section("Pages", ["Page 1", "Checkout"], 6, true),
    section("Open tabs", [], 8, true),
  ];

  it("with a blank query shows only the idle sections with entries, each in full", () => {
    const shown = rankSections(sections, "");
    expect(shown.map((s) => s.title)).toEqual(["Commands", "Pages"]);
    expect(shown[0].entries).toHaveLength(20);
  });

  it("with a query drops sections without a match and orders the rest by their best score", () => {
    const shown = rankSections(sections, "foot");
    expect(shown.map((s) => s.title)).toEqual(["Layers"]);
    // "c" starts "Checkout" (1100 − 0.08) and "Command 1" (1100 − 0.09): Pages comes first although listed later.
    expect(rankSections(sections, "c").map((s) => s.title)).toEqual(["Pages", "Commands"]);
    expect(rankSections(sections, "command").find((s) => s.title === "Commands")!.entries).toHaveLength(12);
  });

  it("sections whose best entries score the same keep their given order", () => {
    const a = section("A", ["Grid"], 4, false);
    const b = section("B", ["Grid"], 4, false);
    expect(rankSections([a, b], "grid").map((s) => s.title)).toEqual(["A", "B"]);
    expect(rankSections([b, a], "grid").map((s) => s.title)).toEqual(["B", "A"]);
  });
});

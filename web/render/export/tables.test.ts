import { describe, expect, it } from "vitest";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { findFrame, framesOfSelection, listFrames } from "./frames";
import { pageLayout, pngSize, NOT_A_PNG } from "./paged";
import { zipName } from "./run";
import { defaultSuffix, exportFileName, jobTitle, nextSetting, PAPER_SIZES, paperSize, settingsClash, type ExportSetting } from "./tables";

const A4 = PAPER_SIZES[0];

describe("export settings", () => {
  it.each<[string, ExportSetting[], boolean]>([
    ["PNG @2x against PNG with the suffix @2x", [{ format: "png", scale: 2 }, { format: "png", scale: 1, suffix: "@2x" }], true],
    ["PNG @1x against JPG @1x", [{ format: "png", scale: 1 }, { format: "jpg", scale: 1 }], false],
    ["SVG at two scales (the scale is ignored)", [{ format: "svg", scale: 1 }, { format: "svg", scale: 3 }], true],
    ["PNG @2x and @3x", [{ format: "png", scale: 2 }, { format: "png", scale: 3 }], false],
    ["an own empty suffix against scale 1", [{ format: "pdf", scale: 2, suffix: "" }, { format: "pdf", scale: 1 }], true],
  ])("%s: clash %s", (_, settings, clash) => {
    expect(settingsClash(settings)).toBe(clash);
  });

  it.each([
    [{ format: "png", scale: 2 } as const, "@2x"],
    [{ format: "pdf", scale: 1 } as const, ""],
    [{ format: "svg", scale: 3 } as const, ""],
  ])("the default suffix of %o is %j", (setting, suffix) => {
    expect(defaultSuffix(setting)).toBe(suffix);
  });

  it("adds a setting with the last format at the next scale, 3 going round to 1", () => {
    expect([1, 2, 3].map((scale) => nextSetting([{ format: "png", scale: 1 }, { format: "webp", scale: scale as 1 | 2 | 3 }]))).toEqual([
      { format: "webp", scale: 2 }, { format: "webp", scale: 3 }, { format: "webp", scale: 1 },
    ]);
  });

  it.each([["a4", "A4"], [" us letter ", "Letter"], ["USLETTER", "Letter"], ["Letter", "Letter"], ["a5", "A5"], ["A3", undefined]])("finds the paper %j", (text, name) => {
    expect(paperSize(text)?.name).toBe(name);
  });
});

describe("file names", () => {
  const doc = makeDoc([], [], [page("p1", [item("a", "Hero"), item("b", "Hero")], { name: "Home" }), page("p2", [item("c", "Hero")], { name: "" }), page("p3", [item("d", "???")], { name: "!!" })]);
  const [, second, unnamed, symbols] = listFrames(doc);

  it.each<[string, ExportSetting, string]>([
    ["the second Hero at scale 2", { format: "png", scale: 2 }, "Home-Hero-2@2x.png"],
    ["with its own suffix", { format: "png", scale: 2, suffix: "-dark" }, "Home-Hero-2-dark.png"],
    ["as SVG at scale 3", { format: "svg", scale: 3 }, "Home-Hero-2.svg"],
  ])("%s", (_, setting, name) => {
    expect(exportFileName(second, setting)).toBe(name);
  });

  it("names a page without a name by its number, and a frame of symbols only frame", () => {
    expect(unnamed.page).toBe("Page 2");
    expect(exportFileName(unnamed, { format: "png", scale: 1 })).toBe("Page-2-Hero.png");
    expect(exportFileName(symbols, { format: "jpg", scale: 1 })).toBe("frame.jpg");
  });

  it("titles jobs and ZIPs by the frames and the formats without repeats", () => {
    expect(jobTitle([second], ["png"])).toBe("Export Hero as PNG");
    expect(jobTitle([second, unnamed, symbols], ["png", "pdf", "png"])).toBe("Export 3 frames as PNG, PDF");
    expect(zipName("Shop", ["png", "jpg", "png"])).toBe("Shop PNG JPG.zip");
  });
});

describe("frames", () => {
  // Hero's root r holds a card c with a title t; Card is a component of its own placed twice.
  const doc = makeDoc(
    [comp("Hero", "r"), comp("Card", "k")],
    [el("r", "Hero", null, ["c"]), el("c", "Hero", "r", ["t"]), el("t", "Hero", "c"), el("k", "Card", null)],
    [page("Home", [item("h", "Hero"), item("k1", "Card")]), page("More", [item("k2", "Card"), item("h2", "hero")])],
  );
  const ids = (frames: { item: { id: string } }[]) => frames.map((f) => f.item.id);

  it.each<[string, string[], string[]]>([
    ["nothing selected gives every frame", [], ["h", "k1", "k2", "h2"]],
    ["two layers inside one frame give it once", ["t", "c"], ["h"]],
    ["items themselves, in frame order", ["k2", "h"], ["h", "k2"]],
    ["a layer goes to the first frame showing its component", ["k"], ["k1"]],
    ["ids naming nothing fall back to every frame", ["gone"], ["h", "k1", "k2", "h2"]],
  ])("%s", (_, selected, expected) => {
    expect(ids(framesOfSelection(doc, selected))).toEqual(expected);
  });

  it("finds a frame by exact name first, else ignoring case", () => {
    expect(findFrame(doc, "hero")?.item.id).toBe("h2");
    expect(findFrame(doc, "CARD")?.item.id).toBe("k1");
    expect(findFrame(doc, "Nope")).toBeUndefined();
  });
});

describe("paged PDF layout", () => {
  it.each([
    ["a frame 1600 wide fits A4's width", 1600, 1000, 794 / 1600, 1],
    ["a frame 200 wide is drawn at the cap 2", 200, 300, 2, 1],
    ["exactly one page tall stays one page", 794, 1123, 1, 1],
    ["two pixels more take a second page", 794, 1125, 1, 2],
    ["a tall frame continues", 794, 3000, 1, 3],
  ])("%s", (_, width, height, k, pages) => {
    const layout = pageLayout(width, height, A4);
    expect(layout.k).toBeCloseTo(k, 6);
    expect(layout.pages).toBe(pages);
    expect(layout.slice).toBeCloseTo(A4.height / k, 6);
  });

  it("reads the size from a PNG header and refuses anything else", () => {
    const header = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, 6, 64, 0, 0, 3, 232]);
    expect(pngSize(header)).toEqual({ width: 1600, height: 1000 });
    expect(() => pngSize(header.slice(0, 23))).toThrow(NOT_A_PNG);
    expect(() => pngSize(new Uint8Array(24).fill(255))).toThrow(NOT_A_PNG);
  });
});

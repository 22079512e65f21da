import { describe, expect, it } from "vitest";
import { capturedFontFaces } from "./fonts";
import { readSnapshotHTML } from "./snapshot";
import { emptyStyle, type Capture } from "./types";

const capture = (over: Partial<Capture> = {}): Capture => ({
  url: "https://a.test/", title: "A", width: 10, height: 10, backgroundColor: "rgb(255, 255, 255)",
  root: { kind: "box", tag: "html", name: "A", rect: { x: 0, y: 0, width: 10, height: 10 }, style: emptyStyle(), children: [] },
  fontFaces: [], loadedFonts: [], nodeCount: 0, ...over,
});
const block = (value: unknown) => `<p>x</p>(plovik-snapshot) ${Buffer.from(JSON.stringify(value)).toString("base64")} (/plovik-snapshot)`;

describe("snapshot blocks", () => {
  it.each<[string, string, boolean]>([
    ["HTML without the markers", "<p>plain</p>", false],
    ["a block of bad Base64", "(plovik-snapshot)@@@(/plovik-snapshot)", false],
    ["a block whose capture has no root", block({ capture: { url: "x" } }), false],
    ["an unclosed block", "(plovik-snapshot) e30=", false],
    ["a valid block", block({ capture: capture(), images: { "a.png": "AAA=" } }), true],
  ])("%s", (_name, html, valid) => {
    const read = readSnapshotHTML(html);
    expect(read !== null).toBe(valid);
    if (read) expect(read).toEqual({ capture: capture(), images: { "a.png": "AAA=" }, fonts: {} });
  });
});

describe("captured font files", () => {
  it("takes the best usable source of each loaded face once", () => {
    const faces = capturedFontFaces(capture({
      fontFaces: [
        { family: "Brand", weight: [400, 400], italic: false, sources: [{ url: "https://a.test/b.woff", format: "woff" }, { url: "https://a.test/b.woff2", format: "woff2" }] },
        { family: "Brand", weight: [100, 900], italic: true, sources: [{ url: "https://a.test/bi.ttf", format: "" }] },
        { family: "Odd", weight: [400, 400], italic: false, sources: [{ url: "https://a.test/o.eot", format: "embedded-opentype" }] },
      ],
      loadedFonts: [
        { family: "Brand", weight: "400", style: "normal" },
        { family: "brand", weight: "400", style: "normal" },
        { family: "Brand", weight: "100 900", style: "italic" },
        { family: "Odd", weight: "400", style: "normal" },
      ],
    }));
    expect(faces.faces).toEqual([
      { family: "Brand", weight: [400, 400], italic: false, url: "https://a.test/b.woff2", format: "woff2" },
      { family: "Brand", weight: [100, 900], italic: true, url: "https://a.test/bi.ttf", format: "ttf" },
    ]);
    expect([...faces.families]).toEqual(["brand"]);
  });
});

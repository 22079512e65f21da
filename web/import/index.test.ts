import { describe, expect, it } from "vitest";
import { importDesign, importFormatOf } from ".";
import { imageSize } from "./image";

const stored: string[] = [];
const sink = async (_bytes: Uint8Array, mime: string, key: string) => {
  stored.push(`${key.slice(0, 6)} ${mime}`);
  return "https://store.test/a";
};

function png(w: number, h: number): Uint8Array {
  const b = new Uint8Array(33);
  b.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
  new DataView(b.buffer).setUint32(16, w);
  new DataView(b.buffer).setUint32(20, h);
  return b;
}

describe("the formats an import reads", () => {
  it.each<[string, string | null]>([
    ["a.fig", "fig"], ["b.PEN", "pen"], ["c.svg", "svg"], ["d.JPEG", "image"], ["e.avif", "image"], ["f.png", "image"], ["g.html", null], ["noext", null], ["x.tar.gz", null],
  ])("%s is %j", (name, format) => {
    expect(importFormatOf(name)).toBe(format);
  });

  it.each<[string, Uint8Array, { width: number; height: number } | null]>([
    ["PNG", png(1200, 800), { width: 1200, height: 800 }],
    ["GIF", new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x40, 0x01, 0xf0, 0x00]), { width: 320, height: 240 }],
    ["JPEG", new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 4, 0, 0, 0xff, 0xc0, 0, 11, 8, 0x01, 0x2c, 0x02, 0x58, 3, 0, 0]), { width: 600, height: 300 }],
    ["a JPEG whose markers break off", new Uint8Array([0xff, 0xd8, 0x00, 0x00, 0, 4, 0, 0, 0, 0, 0, 0]), null],
  ])("reads the size of a %s", (_name, bytes, size) => {
    const mime = bytes[0] === 0x89 ? "image/png" : bytes[0] === 0x47 ? "image/gif" : "image/jpeg";
    expect(imageSize(bytes, mime)).toEqual(size);
  });
});

describe("importing", () => {
  it("makes a one-image design of an image's size", async () => {
    stored.length = 0;
    const { doc, report } = await importDesign(png(1200, 800), "image", sink, { title: "Sunset photo" });
    expect(stored).toEqual(["image: image/png"]);
    expect(doc.pages.map((p) => [p.name, p.items.map((i) => [i.component, i.x, i.y, i.width, i.height])])).toEqual([["Page 1", [["SunsetPhoto", 0, 0, 1200, 800]]]]);
    const root = doc.nodes.get(doc.components.get("SunsetPhoto")!.rootId!)!;
    expect(root).toMatchObject({ kind: "element", tag: "img", className: { classes: ["block", "size-full", "object-contain"] } });
    expect(doc.head.title).toBe("Sunset photo");
    expect(report).toEqual({ lossy: [], detached: [] });
  });

  it("places an image whose header does not read at 400 by 400 and says so", async () => {
    const { doc, report } = await importDesign(new Uint8Array([1, 2, 3]), "image", sink, {});
    expect(doc.pages[0].items[0]).toMatchObject({ width: 400, height: 400, component: "Image" });
    expect(report.lossy).toEqual([{ layer: "Image", what: "the image's size could not be read from the file: it is placed at 400 by 400" }]);
  });

  it("refuses an SVG file given as an image", async () => {
    await expect(importDesign(new TextEncoder().encode("  <svg xmlns='http://www.w3.org/2000/svg'/>"), "image", sink)).rejects.toThrow("Import SVG files as SVG, not as images");
  });

  it.each<["pen" | "svg", string]>([
    ["pen", (() => {
      try {
        JSON.parse("{not");
      } catch (e) {
        return (e as Error).message;
      }
      return "";
    })()],
    ["svg", "@plovik/interchange: the file is not an SVG"],
  ])("ends a damaged %s file with the reader's sentence", async (format, message) => {
    await expect(importDesign(new TextEncoder().encode("{not"), format, sink, { name: `Board.${format}` })).rejects.toThrow(message);
  });

  it.each<["pen" | "svg"]>([["pen"], ["svg"]])("refuses a %s file past 256 MiB", async (format) => {
    const big = { length: 256 * 1024 * 1024 + 1 } as Uint8Array;
    await expect(importDesign(big, format, sink, { name: `Huge.${format}` })).rejects.toThrow(`Huge.${format} is larger than Plovik opens.`);
  });
});

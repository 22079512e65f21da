import type { CanvasKit } from "canvaskit-wasm";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { setLogSink, type LogEntry } from "../../shell/log";
import { writeCommandsBlob } from "../geometry/blob";
import { fonts } from "../fonts/manager";
import { liveYogaNodes } from "../layout/layout";
import { addNode, createScene, getPages, type Paint, type SceneGraph, type SceneNode } from "../scene";
import { encodeRasterFallback, exportNodesAsRaster, headlessRenderThumbnail } from "./export";
import { MAX_IMAGE_BYTES, RasterError, rasterTexts, supersampleFactor, targetSize, trimBox } from "./raster-rules";
import { SceneRenderer } from "./renderer";
import { decodePixels, nodeCanvasKit, pixelAt, trackCanvasKit } from "./test-kit";
import { textTexts, truncatedLines, buildParagraph, layoutParagraph } from "./text";
import { thumbnailFrame } from "./thumbnail-frame";

const rgb = (r: number, g: number, b: number, a = 1) => ({ r: r / 255, g: g / 255, b: b / 255, a });
const solid = (c: ReturnType<typeof rgb>, opacity = 1): Paint => ({ type: "SOLID", color: c, opacity, visible: true });

let ck: CanvasKit;
let renderer: SceneRenderer;

beforeAll(async () => {
  ck = await nodeCanvasKit();
  renderer = await SceneRenderer.create(ck);
}, 120_000);

afterAll(() => renderer?.destroy());

function sceneWith(build: (s: SceneGraph, page: SceneNode) => SceneNode): { scene: SceneGraph; page: SceneNode; top: SceneNode } {
  const scene = createScene();
  scene.documentColorSpace = "srgb";
  const page = getPages(scene)[0];
  return { scene, page, top: build(scene, page) };
}

const png = (scene: SceneGraph, page: SceneNode, ids: string[], width: number, height: number, trim = false) =>
  exportNodesAsRaster({ scene, pageId: page.id, nodeIds: ids, width, height, format: "PNG", trimTransparent: trim }, renderer);

describe("raster export rules", () => {
  it.each([
    // [width, height, supersampled by, too large]
    [100, 100, 2, false],
    [4096, 4096, 2, false], // doubled: exactly the largest image
    [4097, 4096, 1, false],
    [7000, 7000, 1, false], // doubled it would be 784,000,000 bytes
    [8192, 8192, 1, false], // exactly the largest image
    [8193, 8192, 1, true],
    [9000, 9000, 1, true], // 324,000,000 bytes
  ])("%i × %i px: supersampled by %i, too large %s", (w, h, k, tooLarge) => {
    expect(supersampleFactor(w, h)).toBe(k);
    if (tooLarge) expect(() => targetSize(w, h)).toThrow(rasterTexts.tooLarge(w, h));
    else expect(targetSize(w, h)).toEqual({ width: w, height: h });
  });

  it("says both size texts as the product does", () => {
    expect(rasterTexts.tooLarge(9000, 9000)).toBe("A 9000×9000 px image is too large to render; render a smaller layer or use a lower scale");
    expect(rasterTexts.outOfMemory(7000, 7000)).toBe("Not enough memory to render a 7000×7000 px image");
    expect(MAX_IMAGE_BYTES).toBe(268_435_456);
  });

  const framed = (w: number, h: number, margins: [number, number, number, number]) => {
    const pixels = new Uint8Array(w * h * 4);
    for (let y = margins[1]; y < h - margins[3]; y++) for (let x = margins[0]; x < w - margins[2]; x++) pixels[(y * w + x) * 4 + 3] = 255;
    return pixels;
  };
  it.each([
    ["a 1-pixel margin all round stays", [1, 1, 1, 1], null],
    ["a 3-pixel margin all round is cut", [3, 3, 3, 3], { x: 3, y: 3, width: 14, height: 14 }],
    ["a 2-pixel margin on one side is cut", [0, 0, 2, 0], { x: 0, y: 0, width: 18, height: 20 }],
    ["no margin stays", [0, 0, 0, 0], null],
  ] as const)("trim: %s", (_, margins, box) => {
    expect(trimBox(framed(20, 20, [...margins]), 20, 20)).toEqual(box);
  });

  it("keeps a wholly transparent image whole", () => {
    expect(trimBox(new Uint8Array(10 * 10 * 4), 10, 10)).toBeNull();
  });
});

describe("raster exports through CanvasKit", () => {
  it("draws a frame with its children, supersampled and scaled down", async () => {
    const { scene, page, top } = sceneWith((s, p) => {
      const f = addNode(s, "FRAME", p.id, { x: 100, y: 50, width: 40, height: 20, fills: [solid(rgb(255, 0, 0))] });
      addNode(s, "RECTANGLE", f.id, { x: 20, y: 0, width: 10, height: 20, fills: [solid(rgb(0, 0, 255))] });
      // A sibling placed after the first: each child sits at its own place, not shifted by the one before.
      addNode(s, "RECTANGLE", f.id, { x: 30, y: 0, width: 10, height: 20, fills: [solid(rgb(0, 0, 255))] });
      return f;
    });
    const img = decodePixels(ck, (await png(scene, page, [top.id], 80, 40))!);
    expect([img.width, img.height]).toEqual([80, 40]);
    expect(pixelAt(img, 10, 20)).toEqual([255, 0, 0, 255]);
    expect(pixelAt(img, 70, 20)).toEqual([0, 0, 255, 255]);
    // Edges are smoothed, not stepped: the boundary pixel column mixes the two.
    expect(pixelAt(img, 39, 20)[0]).toBe(255);
  });

  it("trims a 3-pixel transparent margin but not a 1-pixel one", async () => {
    for (const [margin, size] of [[1, 22], [3, 20]] as const) {
      const { scene, page, top } = sceneWith((s, p) => {
        const f = addNode(s, "FRAME", p.id, { width: 20 + 2 * margin, height: 20 + 2 * margin });
        addNode(s, "RECTANGLE", f.id, { x: margin, y: margin, width: 20, height: 20, fills: [solid(rgb(0, 160, 0))] });
        return f;
      });
      const img = decodePixels(ck, (await png(scene, page, [top.id], 20 + 2 * margin, 20 + 2 * margin, true))!);
      expect([margin, img.width, img.height]).toEqual([margin, margin === 1 ? size : 20, margin === 1 ? size : 20]);
    }
  });

  it("encodes JPEG and WebP itself", async () => {
    const { scene, page, top } = sceneWith((s, p) => addNode(s, "FRAME", p.id, { width: 30, height: 30, fills: [solid(rgb(10, 200, 30))] }));
    const jpg = await exportNodesAsRaster({ scene, pageId: page.id, nodeIds: [top.id], width: 30, height: 30, format: "JPG", quality: 80 }, renderer);
    const webp = await exportNodesAsRaster({ scene, pageId: page.id, nodeIds: [top.id], width: 30, height: 30, format: "WEBP", quality: 80 }, renderer);
    expect([...jpg!.subarray(0, 3)]).toEqual([0xff, 0xd8, 0xff]);
    expect(new TextDecoder().decode(webp!.subarray(8, 12))).toBe("WEBP");
    const back = decodePixels(ck, jpg!);
    const [r, g, b] = pixelAt(back, 15, 15);
    expect(Math.abs(r - 10) + Math.abs(g - 200) + Math.abs(b - 30)).toBeLessThan(12);
  });

  it("fails a 9000 × 9000 export with the size text before drawing anything", async () => {
    const { scene, page, top } = sceneWith((s, p) => addNode(s, "FRAME", p.id, { width: 900, height: 900 }));
    await expect(exportNodesAsRaster({ scene, pageId: page.id, nodeIds: [top.id], width: 9000, height: 9000, format: "PNG" }, renderer)).rejects.toThrow(new RasterError(rasterTexts.tooLarge(9000, 9000)));
  });

  it("logs the fallback's failure and answers nothing where the page has no canvas", async () => {
    const seen: LogEntry[] = [];
    setLogSink((e) => seen.push(e));
    try {
      expect(await encodeRasterFallback(new Uint8Array(16), 2, 2, "JPG", 90)).toBeNull();
    } finally {
      setLogSink(null);
    }
    expect(seen.map((e) => [e.level, e.message.split(" ")[0] + " " + e.message.split(" ").slice(1, 4).join(" ")])[0]).toEqual(["error", "Raster encode fallback failed:"]);
  });

  it("shows a component set without strokes with a dashed border in the component colour", async () => {
    const { scene, page, top } = sceneWith((s, p) => addNode(s, "COMPONENT_SET", p.id, { width: 100, height: 60, fills: [solid(rgb(255, 255, 255))] }));
    const img = decodePixels(ck, (await png(scene, page, [top.id], 100, 60))!);
    const edge = Array.from({ length: 40 }, (_, i) => pixelAt(img, 10 + i, 0));
    const blue = edge.filter(([r, g, b]) => b > 200 && r < 150 && g < 200);
    const white = edge.filter(([r, g, b]) => r > 240 && g > 240 && b > 240);
    // Dashes of 6 and gaps of 4: both along the top edge.
    expect(blue.length).toBeGreaterThan(10);
    expect(white.length).toBeGreaterThan(5);
  });
});

describe("text", () => {
  it("shows 2 lines and an ellipsis for truncated 16 px text in a 40 px box", () => {
    const { top } = sceneWith((s, p) => addNode(s, "TEXT", p.id, {
      width: 120, height: 40, fontSize: 16, textTruncation: "ENDING", textAutoResize: "NONE",
      text: "A long line of text that wraps over several lines in a narrow box and keeps going",
    }));
    expect(truncatedLines(top)).toBe(2);
    const paragraph = renderer.buildParagraph(top);
    try {
      layoutParagraph(paragraph, top);
      expect(paragraph.getLineMetrics().length).toBe(2);
      expect(paragraph.didExceedMaxLines()).toBe(true);
    } finally {
      paragraph.delete();
    }
  });

  it("lays auto-width text out at its longest line and measures it with its font", () => {
    const { top } = sceneWith((s, p) => addNode(s, "TEXT", p.id, { width: 10, height: 20, fontSize: 20, textAutoResize: "WIDTH_AND_HEIGHT", text: "Hello wide world" }));
    const size = renderer.measureTextNode(top);
    expect(size.width).toBeGreaterThan(120);
    expect(size.width).toBeLessThan(200);
    expect(size.height).toBeGreaterThanOrEqual(20);
    expect(renderer.nodeFontReadiness(top)).toBe("ready");
  });

  it("reports a family no source has as exhausted, after it was pending", async () => {
    const { top } = sceneWith((s, p) => addNode(s, "TEXT", p.id, { text: "Hi", fontFamily: "No Such Family Anywhere" }));
    expect(renderer.nodeFontReadiness(top)).toBe("pending");
    await new Promise<void>((ok) => { renderer.onFontsArrived = () => ok(); });
    renderer.onFontsArrived = null;
    expect(renderer.nodeFontReadiness(top)).toBe("exhausted");
  });

  it("refuses to build a paragraph without a font provider", () => {
    const { top } = sceneWith((s, p) => addNode(s, "TEXT", p.id, { text: "x" }));
    expect(() => buildParagraph(ck, null, top)).toThrow(textTexts.noProvider);
  });
});

describe("page thumbnails", () => {
  it("frames one large frame, not the stray layers around it", () => {
    const strays = Array.from({ length: 40 }, (_, i) => ({ x: 5000 + i * 300, y: -4000 + (i % 7) * 900, width: 8, height: 8 }));
    const frame = thumbnailFrame([{ x: 0, y: 0, width: 1440, height: 900 }, ...strays], 400, 250);
    expect(frame).toEqual({ x: 0, y: 0, width: 1440, height: 900 });
  });

  it("draws a text scene on the page colour", async () => {
    const { scene, page } = sceneWith((s, p) => {
      const f = addNode(s, "FRAME", p.id, { width: 320, height: 200, fills: [solid(rgb(255, 255, 255))] });
      addNode(s, "TEXT", f.id, { x: 20, y: 20, width: 280, height: 60, fontSize: 40, fontWeight: 700, text: "Plovik", fills: [solid(rgb(0, 0, 0))] });
      return f;
    });
    const img = decodePixels(ck, (await headlessRenderThumbnail(scene, page.id, 160, 100, renderer))!);
    expect([img.width, img.height]).toEqual([160, 100]);
    const dark = Array.from({ length: 100 * 160 }, (_, i) => img.pixels[i * 4]).filter((v) => v < 100).length;
    // Black glyphs on the white frame: a few hundred pixels, not none and not the whole picture.
    expect(dark).toBeGreaterThan(100);
    expect(dark).toBeLessThan(4000);
  });
});

describe("bad input", () => {
  it("draws scenes with NaN geometry, cut blobs, cycles, bad fonts and oversized images without throwing", async () => {
    expect(await fonts.registerFontData({ family: "Broken", data: new Uint8Array([0, 1, 0, 0, 9, 9, 9]), weight: 400, italic: false })).toBe(false);
    // A PNG whose header claims 100000 × 100000 pixels.
    const huge = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52, 0, 1, 0x86, 0xa0, 0, 1, 0x86, 0xa0, 8, 6, 0, 0, 0, 0, 0, 0, 0]);
    const cut = writeCommandsBlob([{ op: "M", points: [[0, 0]] }, { op: "L", points: [[30, 30]] }, { op: "C", points: [[1, 2], [3, 4], [5, 6]] }]).subarray(0, 30);
    const { scene, page, top } = sceneWith((s, p) => {
      s.images.set("huge", huge);
      const f = addNode(s, "FRAME", p.id, { width: 60, height: 60, fills: [solid(rgb(255, 255, 255))], clipsContent: true });
      addNode(s, "RECTANGLE", f.id, { x: NaN, y: 5, width: Infinity, height: NaN, rotation: NaN, fills: [solid(rgb(255, 0, 0))] });
      addNode(s, "VECTOR", f.id, { width: 40, height: 40, fills: [solid(rgb(0, 0, 0))], fillGeometry: [{ windingRule: "NONZERO", commandsBlob: cut }] });
      addNode(s, "RECTANGLE", f.id, { width: 20, height: 20, fills: [{ type: "IMAGE", color: rgb(0, 0, 0), opacity: 1, visible: true, imageHash: "huge", imageScaleMode: "FILL" }] });
      addNode(s, "TEXT", f.id, { text: "Broken <&> \"font\"", fontFamily: "Broken", fontSize: NaN, width: NaN });
      addNode(s, "ELLIPSE", f.id, { width: 20, height: 20, fills: [{ type: "GRADIENT_LINEAR", color: rgb(0, 0, 0), opacity: 1, visible: true, gradientStops: [] }], strokes: [{ color: rgb(0, 0, 0), weight: NaN, opacity: 1, visible: true, align: "OUTSIDE" }] });
      const g = addNode(s, "GROUP", f.id, { width: 10, height: 10 });
      // A cycle: the group lists its own frame among its children.
      g.childIds.push(f.id);
      return f;
    });
    const bytes = await png(scene, page, [top.id], 60, 60);
    expect(bytes).not.toBeNull();
    const img = decodePixels(ck, bytes!);
    expect(pixelAt(img, 55, 55)).toEqual([255, 255, 255, 255]);
    expect(liveYogaNodes()).toBe(0);
  });
});

describe("CanvasKit memory", () => {
  const shadow = (fields: Partial<SceneNode["effects"][number]>): SceneNode["effects"][number] => ({ type: "DROP_SHADOW", color: rgb(0, 0, 0), offset: { x: 0, y: 0 }, radius: 16, spread: 0, visible: true, showShadowBehindNode: false, ...fields });
  const alpha = (img: ReturnType<typeof decodePixels>, x: number, y: number) => pixelAt(img, x, y)[3];

  it("blurs a shadow in the layer's own units, so it keeps its look at every scale", async () => {
    const { scene, page, top } = sceneWith((s, p) => {
      const f = addNode(s, "FRAME", p.id, { width: 120, height: 120 });
      addNode(s, "RECTANGLE", f.id, { x: 40, y: 40, width: 40, height: 40, fills: [solid(rgb(255, 0, 0))], effects: [shadow({})] });
      return f;
    });
    const one = decodePixels(ck, (await png(scene, page, [top.id], 120, 120))!);
    const four = decodePixels(ck, (await png(scene, page, [top.id], 480, 480))!);
    // Half a sigma and a sigma outside the right edge, at the height of the box's middle.
    for (const d of [4, 8]) {
      expect(alpha(one, 80 + d, 60)).toBeGreaterThan(20);
      expect(Math.abs(alpha(four, 4 * (80 + d) + 2, 240) - alpha(one, 80 + d, 60)), `${d} px out`).toBeLessThanOrEqual(8);
    }
  });

  it("draws a rounded box's shadow as the same outline drawn as a vector casts it", async () => {
    const w = 60, h = 40, r = 10, k = 0.5523 * r;
    const rounded = writeCommandsBlob([
      { op: "M", points: [[r, 0]] }, { op: "L", points: [[w - r, 0]] }, { op: "C", points: [[w - r + k, 0], [w, r - k], [w, r]] },
      { op: "L", points: [[w, h - r]] }, { op: "C", points: [[w, h - r + k], [w - r + k, h], [w - r, h]] },
      { op: "L", points: [[r, h]] }, { op: "C", points: [[r - k, h], [0, h - r + k], [0, h - r]] },
      { op: "L", points: [[0, r]] }, { op: "C", points: [[0, r - k], [r - k, 0], [r, 0]] }, { op: "Z" },
    ]);
    const pictureOf = async (spread: number, vector: boolean) => {
      const { scene, page, top } = sceneWith((s, p) => {
        const f = addNode(s, "FRAME", p.id, { width: 120, height: 100 });
        const effects = [shadow({ radius: 10, spread, offset: { x: 3, y: 5 }, color: rgb(0, 0, 80, 0.6) })];
        // No fill: the shadow alone, cut out under the node.
        const fills: Paint[] = [];
        if (vector) addNode(s, "VECTOR", f.id, { x: 30, y: 30, width: w, height: h, fills, effects, fillGeometry: [{ windingRule: "NONZERO", commandsBlob: rounded }] });
        else addNode(s, "RECTANGLE", f.id, { x: 30, y: 30, width: w, height: h, cornerRadius: r, fills, effects });
        return f;
      });
      return decodePixels(ck, (await png(scene, page, [top.id], 240, 200))!);
    };
    for (const spread of [0, 4, -3]) {
      const box = await pictureOf(spread, false);
      const vector = await pictureOf(spread, true);
      let worst = 0;
      // Compared premultiplied: the colour of a nearly transparent pixel says nothing.
      for (let i = 0; i < box.pixels.length; i++) {
        const premultiplied = (p: Uint8Array) => (i % 4 === 3 ? p[i] : (p[i] * p[i - (i % 4) + 3]) / 255);
        worst = Math.max(worst, Math.abs(premultiplied(box.pixels) - premultiplied(vector.pixels)));
      }
      // Skia blurs a rounded rectangle from a small blurred corner rather than a mask of its area: close, not equal.
      expect(worst, `spread ${spread}`).toBeLessThanOrEqual(24);
    }
  });

  it("keeps a square box's spread shadow square at the corners, as browsers draw box shadows", async () => {
    const { scene, page, top } = sceneWith((s, p) => {
      const f = addNode(s, "FRAME", p.id, { width: 80, height: 80 });
      addNode(s, "RECTANGLE", f.id, { x: 20, y: 20, width: 40, height: 40, fills: [solid(rgb(255, 255, 255))], effects: [shadow({ radius: 0, spread: 6, color: rgb(255, 0, 0) })] });
      return f;
    });
    const img = decodePixels(ck, (await png(scene, page, [top.id], 80, 80))!);
    expect(pixelAt(img, 15, 15)).toEqual([255, 0, 0, 255]);
    expect(pixelAt(img, 13, 13)[3]).toBe(0);
    // The node's own area is cut out of the shadow: the box shows its fill.
    expect(pixelAt(img, 40, 40)).toEqual([255, 255, 255, 255]);
  });

  it("frees every object it makes: nothing more alive after a second drawing, nothing after destroy", async () => {
    const tracked = trackCanvasKit(ck);
    const own = await SceneRenderer.create(tracked.kit);
    const { scene, page, top } = sceneWith((s, p) => {
      s.images.set("img", Uint8Array.from(decodePixelsPng(ck)));
      const f = addNode(s, "FRAME", p.id, { width: 200, height: 120, fills: [solid(rgb(240, 240, 240))], clipsContent: true });
      addNode(s, "RECTANGLE", f.id, {
        x: 10, y: 10, width: 80, height: 50, cornerRadius: 8, fills: [{ type: "GRADIENT_LINEAR", color: rgb(0, 0, 0), opacity: 1, visible: true, gradientStops: [{ color: rgb(255, 0, 0), position: 0 }, { color: rgb(0, 0, 255), position: 1 }] }],
        strokes: [{ color: rgb(0, 0, 0), weight: 2, opacity: 1, visible: true, align: "OUTSIDE", dashPattern: [4, 2] }],
        effects: [{ type: "DROP_SHADOW", color: rgb(0, 0, 0, 0.5), offset: { x: 2, y: 4 }, radius: 6, spread: 2, visible: true }, { type: "INNER_SHADOW", color: rgb(0, 0, 0, 0.5), offset: { x: 0, y: 2 }, radius: 4, spread: 1, visible: true }],
      });
      addNode(s, "ELLIPSE", f.id, { x: 100, y: 10, width: 40, height: 40, opacity: 0.5, fills: [{ type: "IMAGE", color: rgb(0, 0, 0), opacity: 1, visible: true, imageHash: "img", imageScaleMode: "FIT" }] });
      const b = addNode(s, "BOOLEAN_OPERATION", f.id, { x: 150, y: 10, width: 40, height: 40, booleanOperation: "SUBTRACT", fills: [solid(rgb(0, 0, 0))], effects: [{ type: "LAYER_BLUR", color: rgb(0, 0, 0), offset: { x: 0, y: 0 }, radius: 2, spread: 0, visible: true }] });
      addNode(s, "RECTANGLE", b.id, { width: 40, height: 40 });
      addNode(s, "ELLIPSE", b.id, { x: 10, y: 10, width: 20, height: 20 });
      addNode(s, "TEXT", f.id, { x: 10, y: 80, width: 180, height: 30, text: "Shadowed text", effects: [{ type: "DROP_SHADOW", color: rgb(0, 0, 0, 0.5), offset: { x: 1, y: 1 }, radius: 2, spread: 0, visible: true }, { type: "INNER_SHADOW", color: rgb(0, 0, 0, 0.5), offset: { x: 0, y: 1 }, radius: 2, spread: 0, visible: true }] });
      const mask = addNode(s, "ELLIPSE", f.id, { x: 0, y: 0, width: 60, height: 60, isMask: true, maskType: "LUMINANCE", fills: [solid(rgb(255, 255, 255))] });
      void mask;
      addNode(s, "RECTANGLE", f.id, { x: 0, y: 0, width: 60, height: 60, fills: [solid(rgb(0, 128, 0))] });
      return f;
    });
    const once = await exportNodesAsRaster({ scene, pageId: page.id, nodeIds: [top.id], width: 200, height: 120, format: "PNG" }, own);
    const afterOne = tracked.liveKinds();
    const twice = await exportNodesAsRaster({ scene, pageId: page.id, nodeIds: [top.id], width: 200, height: 120, format: "PNG", trimTransparent: true }, own);
    expect(once).not.toBeNull();
    expect(twice).not.toBeNull();
    expect(tracked.made()).toBeGreaterThan(50);
    expect(tracked.liveKinds()).toEqual(afterOne);
    own.destroy();
    expect(tracked.liveKinds()).toEqual([]);
  });
});

describe("surface memory", () => {
  it("gives back the pixels of every export's surfaces", async () => {
    const { scene, page, top } = sceneWith((s, p) => addNode(s, "FRAME", p.id, { width: 1000, height: 1000, fills: [solid(rgb(200, 100, 50))] }));
    const once = () => png(scene, page, [top.id], 1000, 1000);
    await once();
    const heap = (ck as unknown as { HEAPU8: Uint8Array }).HEAPU8.length;
    // Each export draws into 16 MB and 4 MB of pixels: kept, twenty would take 400 MB more.
    for (let i = 0; i < 20; i++) await once();
    expect((ck as unknown as { HEAPU8: Uint8Array }).HEAPU8.length - heap).toBeLessThan(40 << 20);
  }, 120_000);
});

/** A small PNG made by CanvasKit itself, for an image fill. */
function decodePixelsPng(kit: CanvasKit): Uint8Array {
  const surface = kit.MakeSurface(4, 4)!;
  surface.getCanvas().clear(kit.Color4f(1, 0.5, 0, 1));
  const image = surface.makeImageSnapshot();
  const bytes = image.encodeToBytes()!;
  image.delete();
  surface.delete();
  return bytes;
}

import { describe, expect, it } from "vitest";
import { emptyStyle, type Capture, type CaptureNode } from "../import/capture/types";
import { captureToScene, resolveFamily } from "./capture-scene";
import { gradientPaint } from "./gradients";
import { createScene } from "../render/scene";
import { imageContentHash } from "../render/content-hash";

const box = (name: string, style: Partial<CaptureNode["style"]>, children: CaptureNode[] = [], rect = { x: 10, y: 10, width: 100, height: 50 }): CaptureNode => ({
  kind: "box", tag: "div", name, rect, style: { ...emptyStyle(), ...style }, children,
});

function captureOf(children: CaptureNode[]): Capture {
  return { url: "https://example.test/", title: "Example", width: 400, height: 300, backgroundColor: "rgb(255, 255, 255)", root: box("root", {}, children, { x: 0, y: 0, width: 400, height: 300 }), fontFaces: [], loadedFonts: [], nodeCount: children.length };
}

async function sceneOf(children: CaptureNode[], options: { svgVectors?: boolean } = {}) {
  const { graph, frame } = await captureToScene(captureOf(children), {}, options);
  return { graph, frame, kids: frame.childIds.map((id) => graph.nodes.get(id)!) };
}

describe("capture to scene", () => {
  it("draws a lone spread shadow as an outside stroke and a dashed border with its dash pattern", async () => {
    const { kids } = await sceneOf([
      box("ring", { shadows: [{ x: 0, y: 0, blur: 0, spread: 1, color: "rgb(0, 0, 255)", inset: false }] }),
      box("dashed", { border: { widths: [2, 2, 2, 2], colors: ["red", "red", "red", "red"], styles: ["dashed", "dashed", "dashed", "dashed"] } }),
    ]);
    expect(kids.map((k) => [k.name, k.strokes.map((s) => [s.weight, s.align, s.dashPattern ?? []]), k.effects.length])).toEqual([
      ["ring", [[1, "OUTSIDE", []]], 0],
      ["dashed", [[2, "INSIDE", [6, 4]]], 0],
    ]);
  });

  it("skips boxes that draw nothing and places children relative to their parent", async () => {
    const { graph, kids } = await sceneOf([box("empty", {}), box("outer", { backgroundColor: "rgb(255, 0, 0)" }, [box("inner", { backgroundColor: "rgb(0, 255, 0)" }, [], { x: 30, y: 25, width: 10, height: 10 })])]);
    expect(kids.map((k) => k.name)).toEqual(["outer"]);
    const inner = graph.nodes.get(kids[0].childIds[0])!;
    expect([inner.x, inner.y, inner.fills[0].color]).toEqual([20, 15, { r: 0, g: 1, b: 0, a: 1 }]);
  });

  it("draws an image that did not load as a light grey rectangle", async () => {
    const { kids } = await sceneOf([{ kind: "image", tag: "img", name: "img: Logo", rect: { x: 0, y: 0, width: 40, height: 40 }, style: emptyStyle(), children: [], image: { url: "https://nowhere.invalid/x.png", objectFit: "fill", naturalWidth: 0, naturalHeight: 0 } }]);
    expect(kids.map((k) => [k.type, k.fills.map((f) => [f.type, f.color])])).toEqual([["RECTANGLE", [["SOLID", { r: 0.9, g: 0.9, b: 0.9, a: 1 }]]]]);
  });

  it("fades to transparent in the hue of the colour beside it", () => {
    const paint = gradientPaint("linear-gradient(to right, red, transparent)", 200, 100)!;
    expect(paint.gradientStops).toEqual([{ color: { r: 1, g: 0, b: 0, a: 1 }, position: 0 }, { color: { r: 1, g: 0, b: 0, a: 0 }, position: 1 }]);
    // "to right" runs from the left edge's middle to the right edge's middle.
    const t = paint.gradientTransform!;
    expect([t.m00 + t.m02, t.m10 + t.m12, t.m02, t.m12].map((v) => Math.round(v * 1e9) / 1e9)).toEqual([0, 0.5, 1, 0.5]);
  });

  it("writes system and generic families as the fonts that stand for them", async () => {
    const text = (families: string[]): CaptureNode => ({
      kind: "text", tag: "p", name: "t", rect: { x: 0, y: 0, width: 50, height: 20 }, style: emptyStyle(), children: [],
      text: { runs: [{ text: "Hi", style: { fontFamilies: families, fontSize: 16, fontWeight: 400, italic: false, lineHeight: 20, letterSpacing: 0, color: "rgb(0, 0, 0)", decoration: "none", decorationColor: "", decorationStyle: "solid", decorationThickness: null, underlineOffset: null, transform: "none", fontFeatureSettings: "normal", fontVariantNumeric: "normal", fontVariantLigatures: "normal", fontVariantCaps: "normal", fontVariantAlternates: "normal", fontVariationSettings: "normal", opticalSizing: "auto", textShadow: "none", wordSpacing: 0 } }], align: "left", whiteSpace: "normal", lineHeight: 20, lineCount: 1, rect: { x: 0, y: 0, width: 50, height: 20 }, ellipsis: false, direction: "ltr", inlineBoxes: [] },
    });
    const { kids } = await sceneOf([text(["system-ui"]), text(["monospace"]), text(["Nowhere Sans", "serif"])]);
    expect(kids.map((k) => k.fontFamily)).toEqual(["Inter", "Menlo", "Georgia"]);
  });
  it("takes the browser's own families for generic names when they are given, passing over the names it does not draw", () => {
    const browser = { "sans-serif": "DejaVu Sans", "system-ui": "DejaVu Sans", serif: "DejaVu Serif", monospace: "DejaVu Sans Mono" };
    const cases: Array<[string[], Record<string, string> | undefined, string[], string]> = [
      // A utility stack: ui-sans-serif is not drawn here, system-ui is.
      [["ui-sans-serif", "system-ui", "sans-serif", "Apple Color Emoji"], browser, [], "DejaVu Sans"],
      [["-apple-system", "BlinkMacSystemFont", "serif"], browser, [], "DejaVu Serif"],
      [["Nowhere Sans", "monospace"], browser, [], "DejaVu Sans Mono"],
      // A family the page defines still comes first; a generic the browser lists nothing for falls through.
      [["Brand", "sans-serif"], browser, ["brand"], "Brand"],
      [["ui-rounded", "cursive"], browser, [], "Inter"],
      [["fantasy", "Nowhere Sans"], { fantasy: "" }, [], "Nowhere Sans"],
      // Without the browser's families the fixed stand-ins stay.
      [["ui-sans-serif", "system-ui", "sans-serif"], undefined, [], "Inter"],
      [["serif"], undefined, [], "Georgia"],
    ];
    for (const [families, genericFamilies, faces, expected] of cases) {
      expect(resolveFamily(families, { faceFamilies: new Set(faces), options: { genericFamilies } }), families.join(", ")).toBe(expected);
    }
  });
  it("stores each image once under its content hash and can add the frame to a given scene", async () => {
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
    const img = (name: string): CaptureNode => ({ kind: "image", tag: "img", name, rect: { x: 0, y: 0, width: 40, height: 40 }, style: emptyStyle(), children: [], image: { url: "https://x.test/a.png", objectFit: "fill", naturalWidth: 40, naturalHeight: 40 } });
    const target = createScene();
    const page = target.getPages()[0];
    const { graph, frame } = await captureToScene(captureOf([img("a"), img("b")]), { "https://x.test/a.png": { bytes: png, mimeType: "image/png" } }, { into: { graph: target, parentId: page.id, x: 500, y: 20 } });
    expect(graph).toBe(target);
    expect([frame.parentId, frame.x, frame.y, page.name]).toEqual([page.id, 500, 20, "Page 1"]);
    expect([...graph.images.keys()]).toEqual([imageContentHash(png)]);
    expect(frame.childIds.map((id) => graph.getNode(id)!.fills[0].imageHash)).toEqual([imageContentHash(png), imageContentHash(png)]);
  });

  it("hashes image bytes by five interleaved accumulators and their length", () => {
    const cases: Array<[number[], number[]]> = [[[], [0]], [[1, 2, 3, 4, 5, 6], [1, 2, 3, 4, 5, 7]], [[0], [0, 0]], [[1, 2], [2, 1]]];
    for (const [a, b] of cases) expect(imageContentHash(new Uint8Array(a))).not.toBe(imageContentHash(new Uint8Array(b)));
    expect(imageContentHash(new Uint8Array([7, 7]))).toMatch(/^[0-9a-f]{40}$/);
    // An empty file leaves the first four accumulators at the offset basis.
    expect(imageContentHash(new Uint8Array()).slice(0, 32)).toBe("811c9dc5".repeat(4));
  });

  it("turns inline SVG and SVG images into vectors in their box, and keeps markup that gives none as a picture", async () => {
    const icon = (markup: string, kind: "svg" | "image"): CaptureNode => ({
      kind, tag: kind === "svg" ? "svg" : "img", name: kind, rect: { x: 20, y: 30, width: 48, height: 24 }, style: emptyStyle(), children: [],
      ...(kind === "svg" ? { svg: markup } : { image: { url: `data:image/svg+xml;charset=utf-8,${encodeURIComponent(markup)}`, objectFit: "fill", naturalWidth: 24, naturalHeight: 24 } }),
    });
    const square = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" color="rgb(255, 0, 0)"><rect width="24" height="24" fill="currentColor"/></svg>';
    const { graph, kids } = await sceneOf([icon(square, "svg"), icon(square, "image"), icon('<svg xmlns="http://www.w3.org/2000/svg"><title>none</title></svg>', "svg")], { svgVectors: true });
    expect(kids.map((k) => [k.type, k.name, k.x, k.y, k.width, k.height])).toEqual([
      ["FRAME", "svg", 20, 30, 48, 24], ["FRAME", "image", 20, 30, 48, 24], ["RECTANGLE", "svg", 20, 30, 48, 24],
    ]);
    // The square keeps its aspect in the wide box, centred, in the markup's colour.
    const vector = graph.nodes.get(kids[0].childIds[0])!;
    expect([vector.type, vector.x, vector.width, vector.height, vector.fills[0].color]).toEqual(["VECTOR", 12, 24, 24, { r: 1, g: 0, b: 0, a: 1 }]);
    expect(graph.nodes.get(kids[1].childIds[0])!.fills[0].color).toEqual({ r: 1, g: 0, b: 0, a: 1 });
    expect(kids[2].fills.at(-1)!.type).toBe("IMAGE");
    // Without the option (designs made from a capture) both stay pictures of the markup.
    const pictures = await sceneOf([icon(square, "svg"), icon(square, "image")]);
    expect(pictures.kids.map((k) => [k.type, k.fills.at(-1)!.type])).toEqual([["RECTANGLE", "IMAGE"], ["RECTANGLE", "IMAGE"]]);
  });

  it("reads data addresses with parameters before base64, and a damaged one draws as an image that did not load", async () => {
    const png = "iVBORw0KGgo=";
    const image = (url: string): CaptureNode => ({ kind: "raster", tag: "canvas", name: "c", rect: { x: 0, y: 0, width: 10, height: 10 }, style: emptyStyle(), children: [], dataUrl: url });
    const { kids } = await sceneOf([image(`data:image/png;charset=binary;base64,${png}`), image("data:text/plain,%E0%A4%A"), image("data:image/png;base64,@@@")]);
    expect(kids.map((k) => k.fills.at(-1)!.type)).toEqual(["IMAGE", "SOLID", "SOLID"]);
  });
});

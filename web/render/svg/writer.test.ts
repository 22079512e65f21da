// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { addNode, createScene, getPages, type Paint, type SceneGraph, type SceneNode } from "../scene";
import { blobToPathData, loopCommands, readCommandsBlob, writeCommandsBlob } from "../geometry/blob";
import { localMatrix, multiply, visualBounds, type Affine } from "../geometry/bounds";
import { outlinePoints, renderNodesToSVG, textDirection } from "./writer";

const red = { r: 1, g: 0, b: 0, a: 1 };
const solid = (color = red, opacity = 1): Paint => ({ type: "SOLID", color, opacity, visible: true });
const stroke = (weight = 2, align: "CENTER" | "INSIDE" | "OUTSIDE" = "CENTER") => ({ color: { r: 0, g: 0, b: 1, a: 1 }, weight, opacity: 1, visible: true, align });

function world(): { scene: SceneGraph; page: SceneNode } {
  const scene = createScene();
  return { scene, page: getPages(scene)[0] };
}

function svgOf(scene: SceneGraph, page: SceneNode, ids: string[], colorSpace: "srgb" | "display-p3" = "srgb"): Document {
  const text = renderNodesToSVG(scene, page.id, ids, { colorSpace, xmlDeclaration: false });
  expect(text).not.toBeNull();
  const doc = new DOMParser().parseFromString(text!, "image/svg+xml");
  expect(doc.querySelector("parsererror")).toBeNull();
  return doc;
}

describe("renderNodesToSVG", () => {
  it.each([
    ["srgb", "rgba(255, 0, 0, 0.5)"],
    ["display-p3", "color(display-p3 1 0 0 / 0.5)"],
  ] as const)("keeps a half transparent fill's alpha in %s", (space, fill) => {
    const { scene, page } = world();
    const r = addNode(scene, "RECTANGLE", page.id, { width: 40, height: 20, fills: [solid(red, 0.5)] });
    const doc = svgOf(scene, page, [r.id], space);
    expect(doc.querySelector("rect")!.getAttribute("fill")).toBe(fill);
  });

  it("writes an opaque colour as upper-case hex, the root sized by the bounds, and the declaration unless asked not to", () => {
    const { scene, page } = world();
    const r = addNode(scene, "RECTANGLE", page.id, { x: 10, y: 5, width: 40.126, height: 20, fills: [solid({ r: 0.2, g: 0.4, b: 1, a: 1 })] });
    const text = renderNodesToSVG(scene, page.id, [r.id])!;
    expect(text.startsWith('<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="40.13" height="20" viewBox="0 0 40.13 20">')).toBe(true);
    // Placed at its position minus the bounds' origin: no translation at all.
    expect(text).toContain('\n  <rect width="40.13" height="20" fill="#3366FF"/>\n');
  });

  it("gives two visible fills two shapes with the stroke only on the second", () => {
    const { scene, page } = world();
    const r = addNode(scene, "RECTANGLE", page.id, { width: 40, height: 20, fills: [solid(), solid({ r: 0, g: 1, b: 0, a: 1 }), { ...solid(), visible: false }], strokes: [stroke()] });
    const rects = [...svgOf(scene, page, [r.id]).querySelectorAll("rect")];
    expect(rects.map((e) => [e.getAttribute("fill"), e.getAttribute("stroke")])).toEqual([["#FF0000", null], ["#00FF00", "#0000FF"]]);
  });

  it("rotates a 100 × 50 frame by 30 degrees about its centre after its translation", () => {
    const { scene, page } = world();
    const holder = addNode(scene, "FRAME", page.id, { width: 400, height: 400, fills: [solid()] });
    addNode(scene, "FRAME", holder.id, { x: 20, y: 30, width: 100, height: 50, rotation: 30, fills: [solid()] });
    const g = svgOf(scene, page, [holder.id]).querySelector("svg > g > g")!;
    expect(g.getAttribute("transform")).toBe("translate(20, 30) rotate(30, 50, 25)");
  });

  it("writes each rotated and flipped node's transform as the scene's node matrix", () => {
    const parse = (text: string): Affine => {
      let m: Affine = [1, 0, 0, 1, 0, 0];
      for (const [, fn, args] of text.matchAll(/(\w+)\(([^)]*)\)/g)) {
        const [a, b = 0, c = 0] = args.split(",").map(Number);
        const r = (a * Math.PI) / 180;
        const step: Affine[] =
          fn === "translate" ? [[1, 0, 0, 1, a, b]]
          : fn === "scale" ? [[a, 0, 0, b, 0, 0]]
          : [[1, 0, 0, 1, b, c], [Math.cos(r), Math.sin(r), -Math.sin(r), Math.cos(r), 0, 0], [1, 0, 0, 1, -b, -c]];
        for (const s of step) m = multiply(m, s);
      }
      return m;
    };
    for (const fields of [{ rotation: 30, flipX: true }, { rotation: -75, flipY: true }, { rotation: 120, flipX: true, flipY: true }]) {
      const { scene, page } = world();
      const holder = addNode(scene, "FRAME", page.id, { width: 400, height: 400, fills: [solid()] });
      const node = addNode(scene, "RECTANGLE", holder.id, { x: 150, y: 160, width: 100, height: 40, fills: [solid()], ...fields });
      const g = svgOf(scene, page, [holder.id]).querySelector("svg > g > g")!;
      const written = parse(g.getAttribute("transform")!);
      localMatrix(node).forEach((v, i) => expect(written[i], JSON.stringify(fields)).toBeCloseTo(v, 4));
    }
  });

  it("flips by a translation and a scale, and writes opacity, blend mode and a filter for visible effects", () => {
    const { scene, page } = world();
    const r = addNode(scene, "RECTANGLE", page.id, {
      width: 40, height: 20, flipX: true, opacity: 0.5, blendMode: "MULTIPLY", fills: [solid()],
      effects: [{ type: "DROP_SHADOW", color: { r: 0, g: 0, b: 0, a: 0.25 }, offset: { x: 0, y: 4 }, radius: 8, spread: 0, visible: true }],
    });
    const doc = svgOf(scene, page, [r.id]);
    const g = doc.querySelector("svg > g")!;
    expect(g.getAttribute("transform")).toMatch(/translate\(40, 0\) scale\(-1, 1\)$/);
    expect(g.getAttribute("opacity")).toBe("0.5");
    expect(g.getAttribute("style")).toBe("mix-blend-mode: multiply");
    const filter = doc.querySelector(g.getAttribute("filter")!.slice(4, -1))!;
    expect([...filter.children].map((p) => p.tagName)).toEqual(["feGaussianBlur", "feOffset", "feFlood", "feComposite", "feMerge"]);
    expect(filter.querySelector("feGaussianBlur")!.getAttribute("stdDeviation")).toBe("4");
    expect(filter.querySelector("feOffset")!.getAttribute("dy")).toBe("4");
    expect(filter.querySelector("feFlood")!.getAttribute("flood-opacity")).toBe("0.25");
  });

  it("cuts a text at its runs: a bold middle run gives three tspans, and markup characters stay text", () => {
    const { scene, page } = world();
    const t = addNode(scene, "TEXT", page.id, {
      width: 200, height: 20, text: "a < b & \"c\" done", fontSize: 16,
      styleRuns: [{ start: 4, length: 5, style: { fontWeight: 700 } }],
    });
    const doc = svgOf(scene, page, [t.id]);
    const text = doc.querySelector("text")!;
    expect([text.getAttribute("y"), text.getAttribute("font-size"), text.getAttribute("fill")]).toEqual(["16", "16", "#000000"]);
    expect([...text.querySelectorAll("tspan")].map((s) => [s.textContent, s.getAttribute("font-weight")])).toEqual([
      ["a < ", null], ["b & \"", "700"], ["c\" done", null],
    ]);
  });

  it.each([
    ["CENTER", "LTR", "ltr", "100", "middle"],
    ["RIGHT", "AUTO", "ltr", "200", "end"],
    ["LEFT", "AUTO", "rtl", "0", "end"],
    ["RIGHT", "AUTO", "rtl", "200", null],
  ] as const)("places %s text (%s, read %s) at x %s", (align, direction, read, x, anchor) => {
    const { scene, page } = world();
    const t = addNode(scene, "TEXT", page.id, { width: 200, height: 20, text: read === "rtl" ? "שלום world" : "hello שלום", textAlignHorizontal: align, textDirection: direction });
    const text = svgOf(scene, page, [t.id]).querySelector("text")!;
    expect([text.getAttribute("x"), text.getAttribute("text-anchor"), text.getAttribute("direction")]).toEqual([x, anchor, read === "rtl" ? "rtl" : null]);
  });

  it("decides an automatic direction by the first strong letter", () => {
    const base = { textDirection: "AUTO" } as SceneNode;
    expect(["123 مرحبا", "Привет שלום", "123 ?", "ߊ"].map((text) => textDirection({ ...base, text }))).toEqual(["rtl", "ltr", "ltr", "rtl"]);
  });

  it("writes an image fill stored as GIF with the PNG type, in a pattern of the object's box", () => {
    const { scene, page } = world();
    scene.images.set("gif", new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61]));
    const r = addNode(scene, "RECTANGLE", page.id, { width: 30, height: 30, fills: [{ type: "IMAGE", color: { r: 0, g: 0, b: 0, a: 0 }, opacity: 1, visible: true, imageHash: "gif", imageScaleMode: "FIT" }] });
    const doc = svgOf(scene, page, [r.id]);
    const image = doc.querySelector("pattern image")!;
    expect(image.getAttribute("xlink:href")).toBe("data:image/png;base64,R0lGODlh");
    expect(image.getAttribute("preserveAspectRatio")).toBe("xMidYMid meet");
    expect(doc.querySelector("rect")!.getAttribute("fill")).toBe(`url(#${doc.querySelector("pattern")!.id})`);
  });

  it("gives nothing for a frame whose children are all invisible and that has no paint", () => {
    const { scene, page } = world();
    const f = addNode(scene, "FRAME", page.id, { width: 100, height: 100 });
    addNode(scene, "RECTANGLE", f.id, { fills: [solid()], visible: false });
    expect(renderNodesToSVG(scene, page.id, [f.id])).toBeNull();
    expect(renderNodesToSVG(scene, page.id, ["nothing-here"])).toBeNull();
  });

  it("numbers every definition on one counter and clips children of a clipping frame", () => {
    const { scene, page } = world();
    const f = addNode(scene, "FRAME", page.id, { width: 100, height: 100, clipsContent: true, fills: [{ type: "GRADIENT_LINEAR", color: red, opacity: 1, visible: true, gradientStops: [{ color: red, position: 0 }, { color: { ...red, a: 0.5 }, position: 1 }], gradientTransform: { m00: 1, m01: 0, m02: 0, m10: 0, m11: 1, m12: 0 } }] });
    addNode(scene, "ELLIPSE", f.id, { x: 50, y: 50, width: 100, height: 100, fills: [{ type: "GRADIENT_RADIAL", color: red, opacity: 0.5, visible: true, gradientStops: [{ color: red, position: 0.25 }], gradientTransform: { m00: 1, m01: 0, m02: 0, m10: 0, m11: 1, m12: 0 } }] });
    const doc = svgOf(scene, page, [f.id]);
    expect([...doc.querySelectorAll("defs > *")].map((d) => `${d.tagName}#${d.id}`)).toEqual(["linearGradient#grad1", "radialGradient#grad2", "clipPath#clip3"]);
    expect(doc.querySelector("#grad1 stop:last-child")!.getAttribute("stop-opacity")).toBe("0.5");
    expect(doc.querySelector("#grad2 stop")!.getAttribute("offset")).toBe("25%");
    expect(doc.querySelector("#grad2")!.getAttribute("gradientTransform")).toBe("matrix(100 0 0 100 0 0)");
    const clipped = doc.querySelector('[clip-path="url(#clip3)"]')!;
    expect(clipped.querySelector("ellipse")).not.toBeNull();
    // The clipped child reaches outside, yet the document is only as big as the frame.
    expect(doc.documentElement.getAttribute("viewBox")).toBe("0 0 100 100");
  });

  it("draws a star's outline from the top, clockwise, with its inner points at the inner radius", () => {
    const { scene, page } = world();
    const star = addNode(scene, "STAR", page.id, { width: 100, height: 100, pointCount: 5, starInnerRadius: 0.5 });
    const points = outlinePoints(star);
    expect(points).toHaveLength(10);
    expect(points[0].map((v) => Math.round(v))).toEqual([50, 0]);
    expect(Math.round(Math.hypot(points[1][0] - 50, points[1][1] - 50))).toBe(25);
    expect(points[2][0]).toBeGreaterThan(50);
    expect(outlinePoints({ ...star, type: "POLYGON", pointCount: 1 })).toHaveLength(3);
  });

  it("writes a vector's regions with their winding rules and the segments outside them as a stroked path", () => {
    const { scene, page } = world();
    const v = addNode(scene, "VECTOR", page.id, {
      width: 10, height: 10, fills: [solid()], strokes: [{ ...stroke(), align: "INSIDE" }],
      vectorNetwork: {
        vertices: [{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }, { x: 20, y: 20 }],
        segments: [
          { start: 0, end: 1, tangentStart: { x: 0, y: 0 }, tangentEnd: { x: 0, y: 0 } },
          { start: 1, end: 2, tangentStart: { x: 0, y: 0 }, tangentEnd: { x: 0, y: 0 } },
          { start: 2, end: 0, tangentStart: { x: 0, y: 5 }, tangentEnd: { x: 5, y: 0 } },
          { start: 2, end: 3, tangentStart: { x: 0, y: 0 }, tangentEnd: { x: 0, y: 0 } },
        ],
        regions: [{ windingRule: "EVENODD", loops: [[0, 1, 2]] }],
      },
    });
    const paths = [...svgOf(scene, page, [v.id]).querySelectorAll("path")];
    expect(paths.map((p) => [p.getAttribute("d"), p.getAttribute("fill-rule"), p.getAttribute("fill")])).toEqual([
      ["M0 0 L10 0 L10 10 C10 15 5 0 0 0 Z", "evenodd", "#FF0000"],
      ["M10 10 L20 20", null, "none"],
    ]);
  });
});

describe("path command blobs", () => {
  it("reads every opcode and stops at an unknown one or a point cut short", () => {
    const blob = writeCommandsBlob([{ op: "M", points: [[1.234, 2]] }, { op: "Q", points: [[3, 4], [5, 6]] }, { op: "C", points: [[7, 8], [9, 10], [11.5, 12]] }, { op: "L", points: [[0, 0]] }, { op: "Z" }]);
    expect(blobToPathData(blob)).toBe("M1.23 2 Q3 4 5 6 C7 8 9 10 11.5 12 L0 0 Z");
    expect(blobToPathData(blob, false)).toMatch(/^M1\.233999/);
    expect(readCommandsBlob(new Uint8Array([...blob.slice(0, 9), 9, 2, 0, 0]))).toHaveLength(1);
    expect(readCommandsBlob(blob.slice(0, blob.length - 6)).map((c) => c.op)).toEqual(["M", "Q", "C"]);
  });

  it("starts a loop at the vertex its first segment does not share with the second, and closes only a run back to the start", () => {
    const network = {
      vertices: [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }, { x: 5, y: 5 }, { x: 6, y: 6 }],
      segments: [
        { start: 0, end: 1, tangentStart: { x: 0, y: 0 }, tangentEnd: { x: 0, y: 0 } },
        { start: 2, end: 0, tangentStart: { x: 0, y: 0 }, tangentEnd: { x: 0, y: 0 } },
        { start: 1, end: 2, tangentStart: { x: 0, y: 0 }, tangentEnd: { x: 0, y: 0 } },
        { start: 3, end: 4, tangentStart: { x: 0, y: 0 }, tangentEnd: { x: 0, y: 0 } },
      ],
      regions: [],
    };
    // Segment 0 shares vertex 0 with segment 1, so the loop starts at 1 and walks 1 → 0 → 2 → 1.
    const ops = loopCommands(network, [0, 1, 2]).map((c) => (c.op === "Z" ? "Z" : `${c.op}${c.points.flat().join(",")}`));
    expect(ops).toEqual(["M1,0", "L0,0", "L1,1", "L1,0", "Z"]);
    expect(loopCommands(network, [0, 3]).map((c) => c.op)).toEqual(["M", "L", "M", "L"]);
  });
});

describe("visual bounds", () => {
  it("grows by centre strokes, shadows on the side they point to, and clips to a clipping frame", () => {
    const { scene, page } = world();
    const r = addNode(scene, "RECTANGLE", page.id, {
      x: 10, y: 10, width: 100, height: 50, strokes: [stroke(4)],
      effects: [{ type: "DROP_SHADOW", color: red, offset: { x: 0, y: 10 }, radius: 6, spread: 2, visible: true }],
    });
    expect(visualBounds(scene, r.id)).toEqual({ x: 2, y: 8, width: 116, height: 70 });
    const f = addNode(scene, "FRAME", page.id, { width: 50, height: 50, clipsContent: true });
    addNode(scene, "RECTANGLE", f.id, { x: 20, y: 20, width: 100, height: 100 });
    expect(visualBounds(scene, f.id)).toEqual({ x: 0, y: 0, width: 50, height: 50 });
    const rotated = addNode(scene, "RECTANGLE", page.id, { width: 100, height: 100, rotation: 45 });
    expect(visualBounds(scene, rotated.id)!.width).toBeCloseTo(141.42, 1);
    const invisible = addNode(scene, "RECTANGLE", page.id, { visible: false });
    expect(visualBounds(scene, invisible.id)).toBeNull();
  });
});

// The SVG writer's documents drawn by two renderers that share no code, librsvg (rsvg-convert) and
// headless Chromium, compared pixel by pixel: a construct one of them reads differently (or not at
// all) shows as a difference. A side-by-side picture of every scene is left for a person to look at.

import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";
import { addNode, createScene, getPages, type Paint, type SceneGraph, type SceneNode } from "../../scene";
import { renderNodesToSVG } from "../writer";

const RSVG = "/usr/bin/rsvg-convert";
const haveRsvg = existsSync(RSVG);
warnWithoutChromium("the SVG writer's renderer comparison");
if (!haveRsvg) console.warn(`Skipping the SVG writer's renderer comparison: ${RSVG} is missing (librsvg2-bin).`);

const rgb = (r: number, g: number, b: number, a = 1) => ({ r: r / 255, g: g / 255, b: b / 255, a });
const solid = (c: ReturnType<typeof rgb>, opacity = 1): Paint => ({ type: "SOLID", color: c, opacity, visible: true });
const identity = { m00: 1, m01: 0, m02: 0, m10: 0, m11: 1, m12: 0 };
const stroke = (c: ReturnType<typeof rgb>, weight: number, extra: Record<string, unknown> = {}) => ({ color: c, weight, opacity: 1, visible: true, align: "CENTER" as const, ...extra });

type Build = (scene: SceneGraph, page: SceneNode) => SceneNode;

/** Scenes over the writer's paints, strokes, corners, effects, images, transforms and vectors; text is left out (the two use different fonts). */
const SCENES: Record<string, Build> = {
  gradients: (s, p) => {
    const f = addNode(s, "FRAME", p.id, { width: 240, height: 160, fills: [solid(rgb(250, 250, 250))] });
    addNode(s, "RECTANGLE", f.id, {
      x: 10, y: 10, width: 140, height: 90, cornerRadius: 16,
      fills: [{ type: "GRADIENT_LINEAR", color: rgb(0, 0, 0), opacity: 1, visible: true, gradientTransform: { m00: 1, m01: 0, m02: 0, m10: 0, m11: 1, m12: 0 }, gradientStops: [{ color: rgb(255, 80, 0), position: 0 }, { color: rgb(40, 0, 200, 0.6), position: 1 }] }],
      strokes: [stroke(rgb(20, 20, 20), 3, { dashPattern: [8, 4] })],
    });
    addNode(s, "RECTANGLE", f.id, {
      x: 160, y: 20, width: 70, height: 120, independentCorners: true, topLeftRadius: 30, bottomRightRadius: 10,
      fills: [{ type: "GRADIENT_RADIAL", color: rgb(0, 0, 0), opacity: 0.9, visible: true, gradientTransform: identity, gradientStops: [{ color: rgb(0, 200, 120), position: 0 }, { color: rgb(0, 40, 90), position: 1 }] }],
    });
    return f;
  },
  shapes: (s, p) => {
    const f = addNode(s, "FRAME", p.id, { width: 240, height: 160, fills: [solid(rgb(255, 255, 255))] });
    addNode(s, "ELLIPSE", f.id, { x: 10, y: 10, width: 80, height: 80, fills: [solid(rgb(230, 60, 60))], arcData: { startingAngle: 0, endingAngle: 4.5, innerRadius: 0.5 } });
    addNode(s, "ELLIPSE", f.id, { x: 100, y: 10, width: 60, height: 40, fills: [solid(rgb(60, 60, 230), 0.7)], strokes: [stroke(rgb(0, 0, 0), 2)] });
    addNode(s, "STAR", f.id, { x: 170, y: 10, width: 60, height: 60, fills: [solid(rgb(240, 180, 0))], pointCount: 5 });
    addNode(s, "POLYGON", f.id, { x: 100, y: 80, width: 60, height: 60, fills: [solid(rgb(0, 150, 150))], pointCount: 6 });
    addNode(s, "LINE", f.id, { x: 10, y: 120, width: 80, height: 30, strokes: [stroke(rgb(0, 0, 0), 4, { cap: "ROUND" })] });
    return f;
  },
  effects: (s, p) => {
    const f = addNode(s, "FRAME", p.id, { width: 240, height: 160, fills: [solid(rgb(70, 70, 80))] });
    addNode(s, "RECTANGLE", f.id, {
      x: 20, y: 20, width: 80, height: 60, cornerRadius: 8, fills: [solid(rgb(255, 255, 255))],
      effects: [{ type: "DROP_SHADOW", color: rgb(0, 0, 0, 0.4), offset: { x: 4, y: 8 }, radius: 12, spread: 0, visible: true }],
    });
    addNode(s, "RECTANGLE", f.id, {
      x: 130, y: 20, width: 80, height: 60, fills: [solid(rgb(90, 140, 255))],
      effects: [{ type: "INNER_SHADOW", color: rgb(0, 0, 0, 0.6), offset: { x: 0, y: 6 }, radius: 8, spread: 0, visible: true }],
    });
    addNode(s, "ELLIPSE", f.id, {
      x: 70, y: 95, width: 100, height: 50, fills: [solid(rgb(200, 0, 120))],
      effects: [{ type: "LAYER_BLUR", color: rgb(0, 0, 0), offset: { x: 0, y: 0 }, radius: 6, spread: 0, visible: true }],
    });
    return f;
  },
  transforms: (s, p) => {
    const f = addNode(s, "FRAME", p.id, { width: 240, height: 160, fills: [solid(rgb(255, 255, 255))], clipsContent: true });
    const inner = addNode(s, "FRAME", f.id, { x: 40, y: 30, width: 120, height: 80, rotation: 20, fills: [solid(rgb(255, 220, 120))], clipsContent: true, opacity: 0.9 });
    addNode(s, "RECTANGLE", inner.id, { x: 80, y: 40, width: 80, height: 80, fills: [solid(rgb(30, 30, 30))] });
    addNode(s, "STAR", f.id, { x: 170, y: 90, width: 60, height: 60, flipY: true, pointCount: 3, starInnerRadius: 0.3, fills: [solid(rgb(0, 120, 220))] });
    addNode(s, "RECTANGLE", f.id, { x: 200, y: 10, width: 80, height: 40, fills: [solid(rgb(0, 200, 0))] });
    return f;
  },
  image: (s, p) => {
    s.images.set("photo", new Uint8Array(readFileSync(resolve(__dirname, "../../../public/templates/dashboard.jpg"))));
    const f = addNode(s, "FRAME", p.id, { width: 240, height: 160, fills: [solid(rgb(255, 255, 255))] });
    addNode(s, "RECTANGLE", f.id, { x: 10, y: 10, width: 140, height: 140, cornerRadius: 20, fills: [{ type: "IMAGE", color: rgb(0, 0, 0, 0), opacity: 1, visible: true, imageHash: "photo", imageScaleMode: "FILL" }] });
    addNode(s, "RECTANGLE", f.id, { x: 160, y: 10, width: 70, height: 140, fills: [{ type: "IMAGE", color: rgb(0, 0, 0, 0), opacity: 1, visible: true, imageHash: "photo", imageScaleMode: "FIT" }], strokes: [stroke(rgb(0, 0, 0), 1)] });
    return f;
  },
  vector: (s, p) => {
    const f = addNode(s, "FRAME", p.id, { width: 240, height: 160, fills: [solid(rgb(255, 255, 255))] });
    const straight = { x: 0, y: 0 };
    addNode(s, "VECTOR", f.id, {
      x: 20, y: 20, width: 200, height: 120, fills: [solid(rgb(255, 150, 0))], strokes: [stroke(rgb(0, 0, 0), 3, { cap: "ARROW_EQUILATERAL" })],
      vectorNetwork: {
        vertices: [{ x: 0, y: 0 }, { x: 100, y: 0 }, { x: 60, y: 90 }, { x: 200, y: 120 }],
        segments: [
          { start: 0, end: 1, tangentStart: straight, tangentEnd: straight },
          { start: 1, end: 2, tangentStart: { x: 20, y: 40 }, tangentEnd: { x: 30, y: -10 } },
          { start: 2, end: 0, tangentStart: straight, tangentEnd: straight },
          { start: 2, end: 3, tangentStart: straight, tangentEnd: straight },
        ],
        regions: [{ windingRule: "NONZERO", loops: [[0, 1, 2]] }],
      },
    });
    return f;
  },
};

let browser: BrowserContext;
let close: (() => Promise<void>) | undefined;
let work = "";

describe.skipIf(!haveChromium || !haveRsvg)("the SVG writer in two renderers", () => {
  beforeAll(async () => {
    work = mkdtempSync(join(tmpdir(), "plovik-svg-"));
    ({ browser, close } = await startChromium("plovik-svg-profile-", { width: 1200, height: 900 }));
  }, 120_000);

  afterAll(async () => {
    await close?.();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  it("draws every scene alike in librsvg and Chromium", async () => {
    const pairs: { name: string; svg: string; png: string }[] = [];
    for (const [name, build] of Object.entries(SCENES)) {
      const scene = createScene();
      scene.documentColorSpace = "srgb";
      const page = getPages(scene)[0];
      const top = build(scene, page);
      const svg = renderNodesToSVG(scene, page.id, [top.id], { colorSpace: "srgb" });
      expect(svg, name).not.toBeNull();
      const file = join(work, `${name}.svg`);
      writeFileSync(file, svg!);
      const png = execFileSync(RSVG, ["--format", "png", file], { maxBuffer: 64 << 20 });
      pairs.push({ name, svg: svg!, png: png.toString("base64") });
    }
    const page = await browser.newPage();
    const results = await page.evaluate(async (list) => {
      const load = (src: string) => new Promise<HTMLImageElement>((ok, fail) => {
        const img = new Image();
        img.onload = () => ok(img);
        img.onerror = () => fail(new Error(`could not load ${src.slice(0, 40)}`));
        img.src = src;
      });
      const sheet = document.createElement("canvas");
      sheet.width = 500;
      sheet.height = 170 * list.length;
      const out = sheet.getContext("2d")!;
      document.body.append(sheet);
      const found: { name: string; width: number; height: number; off: number }[] = [];
      for (const [i, pair] of list.entries()) {
        const ours = await load(URL.createObjectURL(new Blob([pair.svg], { type: "image/svg+xml" })));
        const theirs = await load(`data:image/png;base64,${pair.png}`);
        const w = theirs.naturalWidth;
        const h = theirs.naturalHeight;
        const pixels = (img: HTMLImageElement) => {
          const c = document.createElement("canvas");
          c.width = w;
          c.height = h;
          const g = c.getContext("2d")!;
          g.drawImage(img, 0, 0, w, h);
          return g.getImageData(0, 0, w, h).data;
        };
        const a = pixels(ours);
        const b = pixels(theirs);
        let off = 0;
        for (let p = 0; p < a.length; p += 4) {
          if (Math.max(Math.abs(a[p] - b[p]), Math.abs(a[p + 1] - b[p + 1]), Math.abs(a[p + 2] - b[p + 2]), Math.abs(a[p + 3] - b[p + 3])) > 32) off++;
        }
        out.drawImage(ours, 0, i * 170, w, h);
        out.drawImage(theirs, 250, i * 170, w, h);
        found.push({ name: pair.name, width: w, height: h, off: off / (w * h) });
      }
      document.body.style.margin = "0";
      return found;
    }, pairs);
    await page.locator("canvas").screenshot({ path: join(tmpdir(), "plovik-svg-renderers.png") });
    await page.close();
    console.log(results.map((r) => `${r.name}: ${(r.off * 100).toFixed(2)} % of pixels differ`).join("; "));
    for (const r of results) {
      // Edges are smoothed differently; everything else must agree (one shape left out is several per cent).
      expect({ name: r.name, size: [r.width, r.height] }).toEqual({ name: r.name, size: [240, 160] });
      expect(r.off, `${r.name}: ${(r.off * 100).toFixed(2)} % of pixels differ`).toBeLessThan(0.015);
    }
  }, 120_000);
});

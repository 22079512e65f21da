import type { CanvasKit } from "canvaskit-wasm";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { addNode, createScene, getPages, type Effect, type Paint, type SceneGraph, type SceneNode } from "../scene";
import { coveredParts } from "./covered";
import { drawNode } from "./draw";
import { SceneRenderer } from "./renderer";
import { nodeCanvasKit } from "./test-kit";

let ck: CanvasKit;
let renderer: SceneRenderer;

beforeAll(async () => {
  ck = await nodeCanvasKit();
  renderer = await SceneRenderer.create(ck);
}, 120_000);

afterAll(() => renderer?.destroy());

const solid = (r: number, g: number, b: number, a = 1, opacity = 1): Paint => ({ type: "SOLID", color: { r, g, b, a }, opacity, visible: true });
const gradient: Paint = {
  type: "GRADIENT_LINEAR", color: { r: 0, g: 0, b: 0, a: 1 }, opacity: 1, visible: true,
  gradientStops: [{ position: 0, color: { r: 0.95, g: 0.97, b: 1, a: 1 } }, { position: 1, color: { r: 0.8, g: 0.82, b: 0.99, a: 1 } }],
  gradientTransform: { m00: 1, m01: 0, m02: 0, m10: 0, m11: 1, m12: 0 },
};
const shadow: Effect = { type: "DROP_SHADOW", color: { r: 0, g: 0, b: 0, a: 0.2 }, offset: { x: 0, y: 6 }, radius: 12, spread: -2, visible: true, showShadowBehindNode: false };

/** A gradient frame (not clipping) with a header, a plain container of cards (some see-through or blurred) and a clipping rounded panel. */
function page(): { scene: SceneGraph; frame: SceneNode } {
  const scene = createScene();
  scene.documentColorSpace = "srgb";
  const p = getPages(scene)[0];
  const frame = addNode(scene, "FRAME", p.id, { x: 0.3, y: 0.6, width: 300, height: 220, fills: [gradient], clipsContent: false });
  addNode(scene, "RECTANGLE", frame.id, { x: 0, y: 0, width: 300, height: 30, fills: [solid(0.1, 0.1, 0.15)] });
  const grid = addNode(scene, "FRAME", frame.id, { x: 10.25, y: 40, width: 280, height: 120, fills: [] });
  addNode(scene, "FRAME", grid.id, { x: 0, y: 0, width: 80, height: 50, cornerRadius: 12, fills: [solid(0.9, 0.6, 0.6)], effects: [shadow] });
  addNode(scene, "FRAME", grid.id, { x: 95.5, y: 0, width: 80, height: 50, cornerRadius: 8, fills: [solid(0.6, 0.9, 0.6)], opacity: 0.5 });
  addNode(scene, "RECTANGLE", grid.id, { x: 190, y: 0, width: 80, height: 50, fills: [solid(0.6, 0.6, 0.9, 0.7)] });
  addNode(scene, "FRAME", grid.id, { x: 0, y: 62.7, width: 80, height: 50, fills: [solid(0.7, 0.7, 0.2)], effects: [{ ...shadow, type: "LAYER_BLUR", radius: 4 }] });
  addNode(scene, "FRAME", grid.id, { x: 95.5, y: 62.7, width: 80, height: 50, fills: [solid(0.2, 0.7, 0.7)], rotation: 3 });
  const panel = addNode(scene, "FRAME", frame.id, { x: 20, y: 170, width: 200, height: 45, cornerRadius: 10, clipsContent: true, fills: [] });
  addNode(scene, "RECTANGLE", panel.id, { x: -10, y: -10, width: 220, height: 65, fills: [solid(0.3, 0.3, 0.3)] });
  return { scene, frame };
}

/** The frame's pixels at `scale`, drawn with or without leaving out what its children cover. */
function pixels(scene: SceneGraph, frame: SceneNode, scale: number, hardClip: boolean): Uint8Array {
  const w = Math.ceil(320 * scale);
  const h = Math.ceil(240 * scale);
  const surface = ck.MakeSurface(w, h)!;
  const canvas = surface.getCanvas();
  canvas.scale(scale, scale);
  renderer.invalidateAllPictures();
  drawNode(renderer.state(scene, hardClip), canvas, frame.id);
  const image = surface.makeImageSnapshot();
  const out = image.readPixels(0, 0, { width: w, height: h, colorType: ck.ColorType.RGBA_8888, alphaType: ck.AlphaType.Premul, colorSpace: ck.ColorSpace.SRGB }) as Uint8Array;
  image.delete();
  surface.dispose();
  return out;
}

describe("a fill left out where children cover it", () => {
  it.each([[1], [2.37], [4]])("gives the pixels of the whole fill at scale %s", (scale) => {
    const { scene, frame } = page();
    const probe = ck.MakeSurface(8, 8)!;
    probe.getCanvas().scale(scale, scale);
    probe.getCanvas().translate(frame.x, frame.y);
    expect(coveredParts(scene, probe.getCanvas(), frame, new Set()).length).toBe(2);
    probe.dispose();
    const left = pixels(scene, frame, scale, true);
    const whole = pixels(scene, frame, scale, false);
    let differing = 0;
    for (let i = 0; i < left.length; i++) if (left[i] !== whole[i]) differing++;
    expect(differing).toBe(0);
  });

  it("leaves out the opaque header and card only: not see-through, blurred, turned or softly clipped children", () => {
    const { scene, frame } = page();
    const surface = ck.MakeSurface(8, 8)!;
    const canvas = surface.getCanvas();
    canvas.scale(2, 2);
    canvas.translate(frame.x, frame.y);
    const parts = coveredParts(scene, canvas, frame, new Set()).map((p) => [p[0] + frame.x, p[1] + frame.y, p[2] + frame.x, p[3] + frame.y].map((v) => Math.round(v * 2)));
    surface.dispose();
    // Device pixels: the header less 2 pixels at each side, the card less its radius and 2 pixels.
    expect(parts).toEqual([[3, 4, 598, 59], [48, 108, 155, 155]]);
  });

  it("leaves nothing out when something in the frame blurs its backdrop", () => {
    const { scene, frame } = page();
    addNode(scene, "FRAME", frame.id, { x: 200, y: 160, width: 60, height: 40, fills: [], effects: [{ ...shadow, type: "BACKGROUND_BLUR", radius: 6 }] });
    const surface = ck.MakeSurface(8, 8)!;
    const canvas = surface.getCanvas();
    canvas.scale(2, 2);
    expect(coveredParts(scene, canvas, frame, new Set())).toEqual([]);
    surface.dispose();
  });
});

import type { Canvas, CanvasKit, SkPicture } from "canvaskit-wasm";
import { beforeAll, describe, expect, it } from "vitest";
import { drawAround, innerRect, onWholePixels } from "./shadow-bands";
import { nodeCanvasKit } from "./test-kit";

let ck: CanvasKit;

beforeAll(async () => {
  ck = await nodeCanvasKit();
}, 120_000);

/** Two blurred, offset, spread shadows of the box, as the renderer records a box's shadows. */
function shadows(box: Float32Array): SkPicture {
  const recorder = new ck.PictureRecorder();
  const rec = recorder.beginRecording(ck.LTRBRect(-200, -200, 600, 600));
  const paint = new ck.Paint();
  paint.setAntiAlias(true);
  for (const [dy, sigma, spread, alpha] of [[10, 7.5, -3, 0.1], [4, 3, -4, 0.6]]) {
    const blur = ck.MaskFilter.MakeBlur(ck.BlurStyle.Normal, sigma, true);
    paint.setMaskFilter(blur);
    paint.setColor(ck.Color4f(0.1, 0.2, 0.6, alpha));
    rec.save();
    rec.translate(0, dy);
    const [l, t, r, b] = box;
    rec.drawRRect(Float32Array.of(l - spread, t - spread, r + spread, b + spread, ...box.subarray(4).map((v) => (v > 0 ? Math.max(0, v + spread) : 0))), paint);
    rec.restore();
    paint.setMaskFilter(null);
    blur.delete();
  }
  paint.delete();
  const picture = recorder.finishRecordingAsPicture();
  recorder.delete();
  return picture;
}

/** The pixels of a 320 × 280 surface over a backdrop, drawn by `draw` under `place`. */
function pixels(place: (c: Canvas) => void, draw: (c: Canvas) => void): Uint8Array {
  const surface = ck.MakeSurface(320, 280)!;
  const canvas = surface.getCanvas();
  const back = new ck.Paint();
  const gradient = ck.Shader.MakeLinearGradient([0, 0], [320, 280], [ck.Color4f(0.9, 0.95, 1, 1), ck.Color4f(0.8, 0.8, 0.95, 1)], null, ck.TileMode.Clamp);
  back.setShader(gradient);
  canvas.drawPaint(back);
  gradient.delete();
  back.delete();
  canvas.save();
  place(canvas);
  draw(canvas);
  canvas.restore();
  const image = surface.makeImageSnapshot();
  const out = image.readPixels(0, 0, { width: 320, height: 280, colorType: ck.ColorType.RGBA_8888, alphaType: ck.AlphaType.Premul, colorSpace: ck.ColorSpace.SRGB }) as Uint8Array;
  image.delete();
  surface.dispose();
  return out;
}

describe("shadows drawn around their box", () => {
  const rounded = Float32Array.of(0, 0, 120, 70, 16, 16, 16, 16, 16, 16, 16, 16);
  const mixed = Float32Array.of(0, 0, 90, 110, 0, 0, 24, 24, 6, 6, 0, 0);
  const rotate = (c: Canvas) => c.rotate(8, 0, 0);
  const roundedClip = (c: Canvas) => c.clipRRect(Float32Array.of(30, 30, 200, 150, 40, 40, 40, 40, 40, 40, 40, 40), ck.ClipOp.Intersect, true);
  it.each([
    // [what, box, placing, the clip has no soft edge, drawings expected]
    ["at its own size", rounded, (c: Canvas) => c.translate(40.3, 60.7), true, 4],
    ["scaled by 2.37 at a fraction of a pixel", rounded, (c: Canvas) => (c.translate(11.6, 23.2), c.scale(2.37, 2.37)), true, 4],
    ["flipped and scaled unevenly", mixed, (c: Canvas) => (c.translate(290.4, 20.1), c.scale(-2.5, 2.1)), true, 4],
    ["inside a clip on whole pixels that cuts it (the band to its right is left out)", rounded, (c: Canvas) => (c.clipRect(ck.LTRBRect(30, 30, 200, 150), ck.ClipOp.Intersect, true), c.translate(50.5, 50.25), c.scale(1.5, 1.5)), true, 3],
    ["inside a rounded clip, whose soft edge bands would blend differently", rounded, (c: Canvas) => (roundedClip(c), c.translate(50.5, 50.25), c.scale(1.5, 1.5)), false, 1],
    ["rotated", rounded, (c: Canvas) => (c.translate(120, 60), rotate(c)), true, 1],
    ["too small to be worth bands", rounded, (c: Canvas) => (c.translate(100, 100), c.scale(0.2, 0.2)), true, 1],
  ])("gives the pixels of the shadows cut at once: %s", (_what, box, place, hardClip, drawings) => {
    const picture = shadows(box);
    const once = pixels(place, (c) => {
      c.save();
      c.clipRRect(box, ck.ClipOp.Difference, true);
      c.drawPicture(picture);
      c.restore();
    });
    let count = 0;
    const banded = pixels(place, (c) => {
      const draw = c.drawPicture.bind(c);
      c.drawPicture = (p: SkPicture) => (count++, draw(p));
      drawAround(ck, c, picture, box, hardClip);
    });
    picture.delete();
    expect(count).toBe(drawings);
    let differing = 0;
    for (let i = 0; i < once.length; i++) if (once[i] !== banded[i]) differing++;
    expect(differing).toBe(0);
  });

  it("tells a rectangle on whole device pixels from one with a soft edge", () => {
    const surface = ck.MakeSurface(8, 8)!;
    const c = surface.getCanvas();
    c.translate(10, 4);
    c.scale(2, 2);
    expect([onWholePixels(c, 0, 0, 50, 20), onWholePixels(c, 0, 0, 50.25, 20), onWholePixels(c, 0.5, 0.5, 10, 10)]).toEqual([true, false, true]);
    c.rotate(90, 0, 0);
    expect(onWholePixels(c, 0, 0, 50, 20)).toBe(false);
    surface.dispose();
  });

  it("leaves each corner's radius out of the part inside the box", () => {
    expect(innerRect(Float32Array.of(0, 0, 100, 60, 10, 10, 20, 20, 5, 5, 30, 30))).toEqual([30, 20, 80, 30]);
  });
});

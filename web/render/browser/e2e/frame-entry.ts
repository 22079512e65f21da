// The browser frame renderer as a test page drives it.
import { TWO_FRAME_PIXELS, TWO_FRAME_ROUTES, twoFramesDocument } from "../../e2e/two-frames";
import { captureStage, renderInBrowser, stageFrame, type BrowserFormat } from "../frame";

const doc = twoFramesDocument();
const frames = doc.pages[0].items.map((item) => ({ item, name: item.component }));

async function toBase64(bytes: Uint8Array): Promise<string> {
  let text = "";
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
}

(window as unknown as Record<string, unknown>).plovikFrame = {
  async render(index: number, format: BrowserFormat, scale: number, size?: { width?: number; height?: number }) {
    const frame = { ...frames[index], item: { ...frames[index].item, ...size } };
    const bytes = await renderInBrowser(doc, frame, format, scale);
    return { base64: await toBase64(bytes), left: document.querySelectorAll("iframe").length };
  },
  async capture(index: number, type: string) {
    const staged = await stageFrame(doc, frames[index], { mediaTimeoutMs: 2000 });
    try {
      await captureStage(staged, { type, scale: 1 });
      return "written";
    } catch (e) {
      return e instanceof Error ? e.message : String(e);
    } finally {
      staged.dispose();
    }
  },
  /** The expected pixels of a rendered PNG, read back: [expected, got] per point. */
  async pixels(index: number, base64: string, scale: number) {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext("2d")!;
    ctx.drawImage(bitmap, 0, 0);
    const points = TWO_FRAME_PIXELS.filter((p) => p.route === TWO_FRAME_ROUTES[index]);
    return {
      size: [bitmap.width, bitmap.height],
      points: points.map((p) => [p.rgb, [...ctx.getImageData(p.x * scale, p.y * scale, 1, 1).data.slice(0, 3)]]),
    };
  },
};

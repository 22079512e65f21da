// An SVG file opened as a design and its frame drawn by the page's frame renderer, for the test to
// read the colours back.
import { importDesign } from "../../../import";
import { inlineSink } from "../../../import/open-files";
import { renderInBrowser } from "../../../render/browser/frame";

export const SVG = `<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 50" width="200" height="100">
  <style>.left { fill: #e11d48 } @media (min-width: 1000px) { .right { fill: #2563eb } }</style>
  <script>document.title = "ran"</script>
  <rect class="left" x="0" y="0" width="50" height="50" onclick="alert(1)"/>
  <rect class="right" x="50" y="0" width="50" height="50"/>
</svg>`;

async function open(): Promise<{ png: string; width: number; height: number; pixels: Record<string, number[]>; lossy: string[]; title: string }> {
  const { doc, report } = await importDesign(new TextEncoder().encode(SVG), "svg", inlineSink, { title: "Flags" });
  const item = doc.pages[0].items[0];
  const bytes = await renderInBrowser(doc, { item, name: item.component }, "png", 1);
  const url = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type: "image/png" }));
  const img = new Image();
  img.src = url;
  await img.decode();
  const canvas = document.createElement("canvas");
  canvas.width = img.naturalWidth;
  canvas.height = img.naturalHeight;
  const ctx = canvas.getContext("2d")!;
  ctx.drawImage(img, 0, 0);
  const at = (x: number, y: number) => [...ctx.getImageData(x, y, 1, 1).data];
  return {
    png: canvas.toDataURL("image/png").split(",")[1], width: canvas.width, height: canvas.height,
    pixels: { left: at(Math.round(canvas.width * 0.25), Math.round(canvas.height / 2)), right: at(Math.round(canvas.width * 0.75), Math.round(canvas.height / 2)) },
    lossy: report.lossy.map((l) => l.what), title: document.title,
  };
}

(window as unknown as { plovikSvgOpen: unknown }).plovikSvgOpen = { open };

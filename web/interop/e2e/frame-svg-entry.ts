// A real frame as a test page drives it: rendered to PNG by the browser renderer, and captured and
// written as SVG, then both drawn on canvases so the test can compare them pixel by pixel.
import { emptyDocument } from "../../document/model";
import { readSource } from "../../document/tsx";
import { renderInBrowser } from "../../render/browser/frame";
import { captureFrame } from "../frame-capture";
import { exportScreens } from "../frame-export";

export const SOURCE = `export function Plan() {
  return (
    <div className="h-full bg-[#f1f5f9] p-6">
      <div className="rounded-2xl border-2 border-[#6366f1] bg-white p-4 shadow-lg">
        <h2 className="text-xl font-bold text-[#0f172a]">Team plan</h2>
        <p className="mt-1 text-sm text-[#475569]">Everything in Free, and more.</p>
        <div className="mt-4 flex gap-3">
          <div className="h-10 w-24 rounded-lg bg-[#4f46e5]" />
          <div className="h-10 w-10 rounded-full bg-[#f59e0b] opacity-50" />
          <svg viewBox="0 0 24 24" className="h-10 w-10 text-[#16a34a]">
            <path d="M4 12l5 5L20 6" fill="none" stroke="currentColor" strokeWidth="3" strokeLinecap="round" />
          </svg>
        </div>
      </div>
    </div>
  )
}

export const canvas = { pages: [{ name: 'Pricing', items: [{ render: Plan, x: 0, y: 0, width: 360, height: 240 }] }] }
`;

const read = readSource(SOURCE);
const doc = { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
const item = doc.pages[0].items[0];

async function pixelsOf(url: string, width: number, height: number): Promise<{ data: Uint8ClampedArray; png: string }> {
  const img = new Image();
  img.src = url;
  await img.decode();
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext("2d")!;
  ctx.drawImage(img, 0, 0, width, height);
  return { data: ctx.getImageData(0, 0, width, height).data, png: canvas.toDataURL("image/png").split(",")[1] };
}

function toBase64(bytes: Uint8Array): string {
  let text = "";
  for (const b of bytes) text += String.fromCharCode(b);
  return btoa(text);
}

(window as unknown as Record<string, unknown>).plovikFrameSvg = {
  async compare() {
    const png = await renderInBrowser(doc, { item, name: item.component }, "png", 1);
    const capture = await captureFrame(doc, { item, name: item.component, page: "Pricing", route: "#/Pricing/Plan" });
    const [file] = await exportScreens([capture], "svg", "Pricing");
    const svg = new TextDecoder().decode(file.bytes);
    const width = item.width!;
    const height = item.height!;
    const { data: a } = await pixelsOf(URL.createObjectURL(new Blob([png as Uint8Array<ArrayBuffer>], { type: "image/png" })), width, height);
    const { data: b, png: drawn } = await pixelsOf(URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" })), width, height);
    let total = 0;
    let far = 0;
    const differenceAt = (i: number, j: number) => Math.max(Math.abs(a[i] - b[j]), Math.abs(a[i + 1] - b[j + 1]), Math.abs(a[i + 2] - b[j + 2]), Math.abs(a[i + 3] - b[j + 3]));
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const i = (y * width + x) * 4;
        total += differenceAt(i, i);
        // Far: unlike every pixel of the SVG within one pixel of it, so text placed a pixel apart still matches.
        let nearest = Infinity;
        for (let dy = -1; dy <= 1; dy++) for (let dx = -1; dx <= 1; dx++) {
          const nx = x + dx;
          const ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < width && ny < height) nearest = Math.min(nearest, differenceAt(i, (ny * width + nx) * 4));
        }
        if (nearest > 64) far++;
      }
    }
    const at = (data: Uint8ClampedArray, x: number, y: number) => [...data.slice((y * width + x) * 4, (y * width + x) * 4 + 4)];
    const points = [[4, 4], [300, 150], [60, 130], [170, 130], [200, 220]].map(([x, y]) => ({ x, y, png: at(a, x, y), svg: at(b, x, y) }));
    return { path: file.path, svg, png: toBase64(png), drawn, meanDifference: total / (width * height), farShare: far / (width * height), points, left: document.querySelectorAll("iframe").length };
  },
};

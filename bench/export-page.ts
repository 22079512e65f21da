// The page bench/export renders: a design of 20 screens written by the page writer, as the app
// saves it and as the single file the Export panel gives the host (and Chromium, offline).
import { emptyDocument, type DesignDocument } from "../web/document/model";
import { writeDesign } from "../web/document/page";
import { readSource } from "../web/document/tsx";
import { fidelityDocument, route } from "../web/render/e2e/fidelity-frames";
import { zipFiles } from "../web/render/export/save";

/** Frames with transparency and CSS filters, and the exact pixels expected of their PNGs at scale 2. */
export const FIDELITY_ROUTES = ["Corners", "Glass", "Shadow", "Blur"].map(route);
export const FIDELITY_PIXELS: Array<{ frame: number; x: number; y: number; rgba: number[] }> = [
  { frame: 0, x: 1, y: 1, rgba: [0, 0, 0, 0] },
  { frame: 0, x: 200, y: 120, rgba: [0, 187, 126, 255] },
  { frame: 1, x: 10, y: 10, rgba: [0, 187, 126, 128] },
];

export async function fidelityPage(vendor: string, mode: "cdn" | "single-file"): Promise<string> {
  return (await writeDesign(fidelityDocument(), { mode, vendor })).html;
}

export const FRAMES = 20;
/** The screens' routes, as the Export panel names the frames it asks for. */
export const SCREEN_ROUTES = Array.from({ length: FRAMES }, (_, i) => `#/Bench/Screen${i + 1}`);

function screen(i: number): string {
  const cards = Array.from({ length: 12 }, (_, k) => `        <div className="h-[150px] rounded-2xl bg-[hsl(${(i * 37 + k * 23) % 360},70%,85%)] p-4 shadow-lg">
          <h3 className="font-semibold">Card ${k + 1}</h3>
          <p className="text-sm">Screen ${i + 1} shows a grid of cards with a title, a line of text and a button.</p>
          <button className="rounded-lg bg-indigo-600 px-3.5 py-1.5 text-white">Open</button>
        </div>`).join("\n");
  return `export function Screen${i + 1}() {
  return (
    <div className="h-full overflow-hidden bg-gradient-to-br from-slate-50 to-indigo-100 font-sans">
      <header className="flex justify-between bg-gray-900 px-10 py-5 text-white">
        <strong>Plovik</strong>
        <nav className="flex gap-6">
          <a>Home</a>
          <a>Designs</a>
          <a>Team</a>
        </nav>
      </header>
      <main className="px-10 py-6">
        <h1 className="mb-4 text-3xl font-bold">Screen ${i + 1}</h1>
        <div className="grid grid-cols-4 gap-5">
${cards}
        </div>
      </main>
    </div>
  )
}
`;
}

export async function designPage(vendor: string, mode: "cdn" | "single-file"): Promise<string> {
  const items = Array.from({ length: FRAMES }, (_, i) => `{ render: Screen${i + 1}, x: ${(i % 5) * 1540}, y: ${Math.floor(i / 5) * 1000}, width: 1440, height: 900 }`);
  const source = `${Array.from({ length: FRAMES }, (_, i) => screen(i)).join("\n")}
export const canvas = {
  pages: [{ name: 'Bench', items: [${items.join(", ")}] }],
}
`;
  const read = readSource(source);
  const errors = read.diagnostics.filter((d) => d.severity === "error");
  if (errors.length) throw new Error(`The bench design does not read: ${errors.map((d) => d.message).join("; ")}`);
  const doc: DesignDocument = { ...emptyDocument(), head: { ...emptyDocument().head, title: "Export bench" }, components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
  return (await writeDesign(doc, { mode, vendor })).html;
}

/** The ZIP the export panel downloads for these frames' PNGs, named as the panel names them. */
export function zipOfFrames(pngs: Uint8Array[]): Uint8Array {
  return zipFiles(pngs.map((bytes, i) => ({ path: `Bench-Screen${i + 1}@2x.png`, bytes, mimeType: "image/png" })));
}

// PDFs on paper: each frame's picture fitted to the page width and continued on more pages, and
// several PDFs merged into one.

import type { PaperSize } from "./tables";

export const NOT_A_PNG = "The picture of the frame is not a PNG file.";

const SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
/** PDF points per CSS pixel (72 per inch against 96). */
const POINTS_PER_PIXEL = 72 / 96;

/** The pixel size a PNG's header gives. */
export function pngSize(bytes: Uint8Array): { width: number; height: number } {
  if (bytes.length < 24 || SIGNATURE.some((b, i) => bytes[i] !== b)) throw new Error(NOT_A_PNG);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

export interface PageLayout {
  /** The frame's CSS size. */
  width: number;
  height: number;
  /** Page pixels per frame pixel. */
  k: number;
  pages: number;
  /** Frame pixels each page shows. */
  slice: number;
}

/** How a frame of this CSS size lies on the paper: its scale, capped at 2, and its page count. */
export function pageLayout(width: number, height: number, paper: PaperSize): PageLayout {
  const k = Math.min(2, Math.max(0.1, paper.width / width));
  // One pixel off first, so a frame exactly one page tall stays one page.
  const pages = Math.max(1, Math.ceil((height * k - 1) / paper.height));
  return { width, height, k, pages, slice: paper.height / k };
}

/** The PDF library is loaded by the first PDF export, not with the app. */
const pdfLib = () => import("pdf-lib");

/** A PDF of the frame's PNG at this scale laid out on the paper. */
export async function pagedPDF(png: Uint8Array, scale: number, paper: PaperSize): Promise<Uint8Array> {
  const { PDFDocument } = await pdfLib();
  const size = pngSize(png);
  const layout = pageLayout(size.width / scale, size.height / scale, paper);
  const pdf = await PDFDocument.create();
  const image = await pdf.embedPng(png);
  const landscape = paper.width > paper.height;
  const pageWidth = (landscape ? Math.max : Math.min)(paper.width, paper.height);
  const pageHeight = (landscape ? Math.min : Math.max)(paper.width, paper.height);
  const drawnWidth = layout.width * layout.k;
  const drawnHeight = layout.height * layout.k;
  for (let n = 0; n < layout.pages; n++) {
    const top = n * layout.slice;
    const page = pdf.addPage([pageWidth * POINTS_PER_PIXEL, pageHeight * POINTS_PER_PIXEL]);
    // The picture's top edge sits `top` frame pixels above the page's top edge (PDF counts y upwards).
    const y = pageHeight - drawnHeight + top * layout.k;
    page.drawImage(image, { x: 0, y: y * POINTS_PER_PIXEL, width: drawnWidth * POINTS_PER_PIXEL, height: drawnHeight * POINTS_PER_PIXEL });
  }
  return pdf.save();
}

/** Every page of each PDF in order, in one PDF. */
export async function mergePDFs(files: readonly Uint8Array[]): Promise<Uint8Array> {
  const { PDFDocument } = await pdfLib();
  const merged = await PDFDocument.create();
  for (const bytes of files) {
    const source = await PDFDocument.load(bytes);
    const pages = await merged.copyPages(source, source.getPageIndices());
    for (const page of pages) merged.addPage(page);
  }
  return merged.save();
}

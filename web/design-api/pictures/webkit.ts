// The desktop host's pictures: screens render in the host's offscreen export view (WebKit), a layer
// is cut from its screen's picture by its box on the canvas, SVG files are written from the frame
// captured in the page, and export files are written into a checked folder.

import { base64 } from "../../document/page/assets";
import type { DesignDocument } from "../../document/model";
import type { PaperSize } from "../../document/paper";
import { layerFileName } from "../helpers/export-files";
import { RenderHealth } from "./health";
import { refuseLinks, resolveFolder } from "./folders";

// The renderer's modules load with the first picture, not with the editor.
const page = () => Promise.all([import("../../document/page"), import("../../document/runtime")]);
const exporting = () => Promise.all([import("../../render/container"), import("../../render/export/frames"), import("../../render/export/run")]);
const measuring = () => import("./measure");
const measureOnCanvas: typeof import("./measure").measureOnCanvas = async (doc, targets) => (await measuring()).measureOnCanvas(doc, targets);
import type { Box, ExportedFile, FileExport, Picture, PictureHost, ShotTarget } from "./types";

/** The scale the export view draws at for a picture at `scale`: 1, 2 or 3, never less than asked where it can. */
export const drawScale = (scale: number): 1 | 2 | 3 => Math.min(3, Math.max(1, Math.ceil(scale - 1e-9))) as 1 | 2 | 3;

async function pageHtml(doc: DesignDocument): Promise<string> {
  const [{ writeDesign }, { loadOfflineRuntime }] = await page();
  const runtime = await loadOfflineRuntime();
  return (await writeDesign(doc, { mode: "single-file", ...runtime })).html;
}


/** A part of a rendered screen as a PNG, scaled from the render's scale to the picture's. */
async function cut(png: Uint8Array, box: Box | null, drawnAt: number, scale: number): Promise<{ bytes: Uint8Array; width: number; height: number } | null> {
  const bitmap = await createImageBitmap(new Blob([png as BlobPart], { type: "image/png" }));
  try {
    const sx = box ? Math.max(0, Math.round(box.x * drawnAt)) : 0;
    const sy = box ? Math.max(0, Math.round(box.y * drawnAt)) : 0;
    const sw = Math.min(bitmap.width - sx, box ? Math.round(box.width * drawnAt) : bitmap.width);
    const sh = Math.min(bitmap.height - sy, box ? Math.round(box.height * drawnAt) : bitmap.height);
    if (sw <= 0 || sh <= 0) return null;
    const width = Math.max(1, Math.round((sw * scale) / drawnAt));
    const height = Math.max(1, Math.round((sh * scale) / drawnAt));
    if (!box && width === bitmap.width && height === bitmap.height) return { bytes: png, width, height };
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext("2d")!;
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(bitmap, sx, sy, sw, sh, 0, 0, width, height);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
    if (!blob) throw new Error("The picture could not be encoded as PNG.");
    return { bytes: new Uint8Array(await blob.arrayBuffer()), width, height };
  } finally {
    bitmap.close();
  }
}

/** Renders the screens the targets are on, once each, and cuts every target's picture from its screen. */
async function renderTargets(doc: DesignDocument, targets: readonly ShotTarget[], scale: number, drawnAt: 1 | 2 | 3): Promise<Map<string, { bytes: Uint8Array; width: number; height: number }>> {
  const [{ renderWithWebKit }, { listFrames }] = await exporting();
  const frames = new Map(listFrames(doc).map((f) => [f.item.id, f]));
  const routes = [...new Set(targets.map((t) => frames.get(t.item)?.route).filter((r): r is string => r !== undefined))];
  const out = new Map<string, { bytes: Uint8Array; width: number; height: number }>();
  if (routes.length === 0) return out;
  const layers = targets.filter((t) => t.node !== null);
  const [rendered, boxes] = await Promise.all([pageHtml(doc).then((html) => renderWithWebKit(html, routes, "png", drawnAt)), layers.length ? measureOnCanvas(doc, layers) : Promise.resolve(new Map<string, Box>())]);
  for (const t of targets) {
    const route = frames.get(t.item)?.route;
    const frame = rendered.find((r) => r.route === route);
    if (!frame) continue;
    const box = t.node === null ? null : boxes.get(t.key);
    if (box === undefined) continue;
    const picture = await cut(frame.bytes, box, drawnAt, scale);
    if (picture) out.set(t.key, picture);
  }
  return out;
}

export interface WebKitPictureDeps {
  homeDir(): Promise<string>;
  downloadDir(): Promise<string>;
  isLink(path: string): Promise<boolean | null>;
  mkdir(path: string): Promise<void>;
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
}

/** The pictures of the desktop host. */
export function webkitPictures(deps: WebKitPictureDeps): PictureHost {
  const health = new RenderHealth();
  return {
    health,
    noRender: () => null,
    measure: (doc, targets) => measureOnCanvas(doc, targets),
    async render(doc, targets, scale): Promise<Map<string, Picture>> {
      const drawn = await renderTargets(doc, targets, scale, drawScale(scale));
      return new Map([...drawn].map(([key, p]) => [key, { data: base64(p.bytes), width: p.width, height: p.height }]));
    },
    async exportFolder(path) {
      const [home, downloads] = await Promise.all([deps.homeDir(), deps.downloadDir()]);
      const { folder, base } = resolveFolder(path, { home, downloads });
      await refuseLinks(folder, base, deps.isLink);
      return folder;
    },
    async exportFiles(request: FileExport): Promise<ExportedFile[]> {
      const { doc, targets, format, scale, folder } = request;
      const files: Array<{ name: string; bytes: Uint8Array; mimeType: string }> = [];
      const screens = targets.filter((t) => t.node === null);
      if (screens.length && format === "svg") {
        // Vectors come from the frame's own rendering, captured in this page, as the export panel writes them.
        const [{ listFrames }, { captureFrame }, { exportScreens }] = await Promise.all([import("../../render/export/frames"), import("../../interop/frame-capture"), import("../../interop/frame-export")]);
        const captures = [];
        for (const frame of listFrames(doc).filter((f) => screens.some((s) => s.item === f.item.id))) captures.push(await captureFrame(doc, frame));
        if (captures.length) for (const f of await exportScreens(captures, "svg", "", { doc })) files.push({ name: f.path, bytes: f.bytes, mimeType: f.mimeType });
      } else if (screens.length) {
        const [, { listFrames }, { renderFrameFiles }] = await exporting();
        const frames = listFrames(doc).filter((f) => screens.some((s) => s.item === f.item.id));
        const page = request.page ? ({ name: "A4", label: request.page.name ?? "Page", width: request.page.width, height: request.page.height } as PaperSize) : undefined;
        const job = { signal: new AbortController().signal, step: () => {} };
        for (const f of await renderFrameFiles(doc, { frames, format: format as "png" | "jpg" | "pdf", scale, page }, job)) files.push({ name: f.path, bytes: f.bytes, mimeType: f.mimeType });
      }
      const layers = targets.filter((t) => t.node !== null);
      if (layers.length) {
        const drawn = await renderTargets(doc, layers, scale, scale);
        for (const t of layers) {
          const p = drawn.get(t.key);
          if (p) files.push({ name: layerFileName(t.label), bytes: p.bytes, mimeType: "image/png" });
        }
      }
      if (files.length === 0) throw new Error("The chosen screens and layers gave no files: they are not on a screen, have no size or are hidden.");
      await deps.mkdir(folder);
      const written: ExportedFile[] = [];
      for (const file of files) {
        const path = `${folder}/${file.name}`;
        if (await deps.isLink(path)) throw new Error(`Export: “${path}” is a link, so it was not written over.`);
        await deps.writeFile(path, file.bytes);
        written.push({ path, mimeType: file.mimeType, size: file.bytes.length });
      }
      return written;
    },
  };
}

/** The desktop host's pictures over its own folders and the fs plugin. */
export function hostPictures(): PictureHost {
  const fs = () => import("../../shell/host/fs");
  const path = () => import("../../shell/host/path");
  return webkitPictures({
    homeDir: async () => (await path()).homeDir(),
    // Without a configured download folder, files go where desktops put downloads by default.
    downloadDir: async () => {
      const p = await path();
      return p.downloadDir().catch(async () => p.join(await p.homeDir(), "Downloads"));
    },
    // The fs plugin's status does not follow links; a path that is not there has none.
    isLink: async (p) => (await fs()).stat(p).then((info) => info.isSymlink, () => null),
    mkdir: async (p) => (await fs()).mkdir(p, { recursive: true }),
    writeFile: async (p, bytes) => (await fs()).writeFile(p, bytes),
  });
}

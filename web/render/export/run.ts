// Export jobs: frames in one or more settings, layers as design files, the design as a page, and
// the single frame a `plovik:` link asks for.

import type { DesignDocument } from "../../document/model";
import { writeDesign } from "../../document/page";
import { loadOfflineRuntime } from "../../document/runtime";
import { hostPresent } from "../../shell/env";
import { downloadDir } from "../../shell/host/path";
import { runJob, type JobContext } from "../../shell/jobs";
import { designName, type DesignSession } from "../../session/design/session";
import { renderWithWebKit } from "../container";
import { findFrame } from "./frames";
import { mergePDFs, pagedPDF } from "./paged";
import { saveExportFiles, type ExportFile, type ExportNotice } from "./save";
import {
  exportFileName, frameFileName, HTML_VARIANTS, jobTitle, mimeTypeOf, suffixOf, type ExportFrame, type ExportSetting, type HtmlVariant,
  type ImageFormat, type LayerFormat, type PaperSize, type Scale,
} from "./tables";

export const EXPORT_TEXTS = {
  noFrames: "Choose at least one frame to export.",
  nothingCameOut: "The chosen frames have nothing to export.",
  noSuchFrame: (name: string) => `This design has no frame named "${name}".`,
  browserRenderer: "Exporting frames outside the desktop app is not available yet.",
  html: (name: string) => `Export ${name} as HTML`,
} as const;

export const FRAME_STEPS = ["Prepare", "Render", "Save"];
export const LAYER_STEPS = ["Capture", "Write", "Save"];
export const HTML_STEPS = ["Prepare", "Write", "Save"];
/** An export's job shows itself only when it takes longer than this. */
export const SHOW_JOB_AFTER_MS = 400;

/** The design's base name; the ZIP of a browser export is named after it and its formats. */
export function zipName(base: string, formats: readonly string[]): string {
  return `${base} ${[...new Set(formats.map((f) => f.toUpperCase()))].join(" ")}.zip`;
}

function whenCancelled<T>(signal: AbortSignal, work: Promise<T>): Promise<T> {
  if (signal.aborted) return Promise.reject(signal.reason);
  return new Promise<T>((resolve, reject) => {
    const stop = () => reject(signal.reason);
    signal.addEventListener("abort", stop, { once: true });
    work.then(resolve, reject).finally(() => signal.removeEventListener("abort", stop));
  });
}

export interface RenderOptions {
  frames: readonly ExportFrame[];
  format: ImageFormat;
  scale: Scale;
  page?: PaperSize;
}

/** Frames rendered by the desktop app's export view, paired to the frames by route. */
async function renderedFiles(doc: DesignDocument, options: RenderOptions, job: JobContext): Promise<ExportFile[]> {
  if (!hostPresent) throw new Error(EXPORT_TEXTS.browserRenderer);
  const runtime = await whenCancelled(job.signal, loadOfflineRuntime());
  const { html } = await whenCancelled(job.signal, writeDesign(doc, { mode: "single-file", ...runtime }));
  job.step(1);
  const routes = options.frames.map((f) => f.route);
  const rendered = await whenCancelled(job.signal, renderWithWebKit(html, routes, options.format, options.scale));
  const files: ExportFile[] = [];
  for (const frame of options.frames) {
    const result = rendered.find((r) => r.route === frame.route);
    if (result) files.push({ path: frameFileName(frame, options.scale, options.format), bytes: result.bytes, mimeType: mimeTypeOf(options.format) });
  }
  return files;
}

/** The files of frames in one format: on paper through the paged road, else as rendered. */
export async function renderFrameFiles(doc: DesignDocument, options: RenderOptions, job: JobContext): Promise<ExportFile[]> {
  if (options.format !== "pdf" || !options.page) return renderedFiles(doc, options, job);
  const paper = options.page;
  const pictures = await renderedFiles(doc, { ...options, format: "png", page: undefined }, job);
  const files: ExportFile[] = [];
  for (const frame of options.frames) {
    const picture = pictures.find((p) => p.path === frameFileName(frame, options.scale, "png"));
    if (!picture) continue;
    files.push({ path: frameFileName(frame, options.scale, "pdf"), bytes: await pagedPDF(picture.bytes, options.scale, paper), mimeType: "application/pdf" });
  }
  return files;
}

/** The frames as design files: each staged and captured in turn, then written by the layer exporter. */
async function layerFiles(doc: DesignDocument, base: string, frames: readonly ExportFrame[], format: LayerFormat, job: JobContext, writeStep?: number): Promise<ExportFile[]> {
  const [{ captureFrame }, { exportScreens }] = await Promise.all([import("../../interop/frame-capture"), import("../../interop/frame-export")]);
  const captures = [];
  for (const frame of frames) {
    if (job.signal.aborted) throw job.signal.reason;
    captures.push(await whenCancelled(job.signal, captureFrame(doc, frame)));
  }
  if (writeStep !== undefined) job.step(writeStep);
  const written = await exportScreens(captures, format, base, { doc });
  return written.map((f) => ({ path: f.path, bytes: f.bytes, mimeType: f.mimeType }));
}

async function filesOfSetting(doc: DesignDocument, base: string, frames: readonly ExportFrame[], setting: ExportSetting, page: PaperSize | undefined, job: JobContext): Promise<ExportFile[]> {
  if (setting.format === "svg") {
    job.step(1);
    const files = await layerFiles(doc, base, frames, "svg", job);
    if (files.length !== frames.length) return files;
    return files.map((file, i) => ({ ...file, path: exportFileName(frames[i], setting) }));
  }
  const format = setting.format;
  const files = await renderFrameFiles(doc, { frames, format, scale: setting.scale, page: format === "pdf" ? page : undefined }, job);
  const named = files.map((file) => {
    const frame = frames.find((f) => frameFileName(f, setting.scale, format) === file.path);
    return frame ? { ...file, path: exportFileName(frame, setting) } : file;
  });
  if (format !== "pdf" || named.length < 2) return named;
  return [{ path: `${base}${suffixOf(setting)}.pdf`, bytes: await mergePDFs(named.map((f) => f.bytes)), mimeType: "application/pdf" }];
}

export interface SettingsExport {
  frames: readonly ExportFrame[];
  settings: readonly ExportSetting[];
  page?: PaperSize;
  folder?: string;
}

/** Exports the frames in every setting as one job; the notice it ended with, null when it failed or was cancelled. */
export function exportWithSettings(session: DesignSession, options: SettingsExport): Promise<ExportNotice | undefined | null> {
  const doc = session.store.document();
  const base = designName(session);
  const formats = options.settings.map((s) => s.format);
  return runJob({
    title: jobTitle(options.frames, formats),
    steps: FRAME_STEPS,
    showAfter: SHOW_JOB_AFTER_MS,
    run: async (job) => {
      job.step(0);
      if (options.frames.length === 0) throw new Error(EXPORT_TEXTS.noFrames);
      const files: ExportFile[] = [];
      for (const setting of options.settings) files.push(...(await filesOfSetting(doc, base, options.frames, setting, options.page, job)));
      if (files.length === 0) throw new Error(EXPORT_TEXTS.nothingCameOut);
      job.step(2);
      return saveExportFiles(files, zipName(base, formats), options.folder);
    },
    done: (notice) => notice ?? undefined,
  });
}

export function exportFrames(
  session: DesignSession,
  options: { frames: readonly ExportFrame[]; format: ImageFormat | "svg"; scale: Scale; page?: PaperSize; folder?: string },
): Promise<ExportNotice | undefined | null> {
  return exportWithSettings(session, { frames: options.frames, settings: [{ format: options.format, scale: options.scale }], page: options.page, folder: options.folder });
}

/** Exports frames as design files named after the design: one SVG per frame, or one file with them all. */
export function exportLayers(session: DesignSession, options: { frames: readonly ExportFrame[]; format: LayerFormat }): Promise<ExportNotice | undefined | null> {
  const doc = session.store.document();
  const base = designName(session);
  return runJob({
    title: jobTitle(options.frames, [options.format]),
    steps: LAYER_STEPS,
    showAfter: SHOW_JOB_AFTER_MS,
    run: async (job) => {
      job.step(0);
      if (options.frames.length === 0) throw new Error(EXPORT_TEXTS.noFrames);
      const files = await layerFiles(doc, base, options.frames, options.format, job, 1);
      if (files.length === 0) throw new Error(EXPORT_TEXTS.nothingCameOut);
      job.step(2);
      return saveExportFiles(files, zipName(base, [options.format]), undefined);
    },
    done: (notice) => notice ?? undefined,
  });
}

/** Exports the design as a standalone page in one of the page variants. */
export function exportHtml(session: DesignSession, variant: HtmlVariant): Promise<ExportNotice | undefined | null> {
  const base = designName(session);
  const doc = session.store.document();
  const mode = HTML_VARIANTS.find((v) => v.value === variant)!.mode;
  return runJob({
    title: EXPORT_TEXTS.html(base),
    steps: HTML_STEPS,
    showAfter: SHOW_JOB_AFTER_MS,
    run: async (job) => {
      job.step(0);
      const runtime = mode === "single-file" ? await loadOfflineRuntime() : {};
      job.step(1);
      const written = await writeDesign(doc, { mode, ...runtime, baseName: base });
      const files: ExportFile[] = [
        { path: `${base}.html`, bytes: new TextEncoder().encode(written.html), mimeType: "text/html" },
        ...written.files.map((f) => ({ path: f.path, bytes: f.bytes, mimeType: "application/octet-stream" })),
      ];
      job.step(2);
      return saveExportFiles(files, `${base}.zip`, undefined);
    },
    done: (notice) => notice ?? undefined,
  });
}

/** The frame a `plovik:` link names, exported into the Downloads folder beside whatever is there. */
export async function exportFrameToDownloads(session: DesignSession, request: { frame: string; format: ImageFormat; scale: Scale }): Promise<ExportNotice | undefined | null> {
  const frame = findFrame(session.store.document(), request.frame);
  if (!frame) throw new Error(EXPORT_TEXTS.noSuchFrame(request.frame));
  const folder = hostPresent ? await downloadDir() : undefined;
  return exportFrames(session, { frames: [frame], format: request.format, scale: request.scale, folder });
}

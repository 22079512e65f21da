// Every import that is not already a design ends here: images, web captures and, once their readers
// are in, design files; each becomes a design document and an import report.

import type { ClassEngine } from "../document/class-engine";
import { capturedFontFaces } from "./capture/fonts";
import type { Capture } from "./capture/types";
import { captureToScene, type CaptureResource } from "../interop/capture-scene";
import { OUTSIDE_FILE_LIMITS, tooLargeSentence } from "../interop/limits";
import { sceneGraphToDocument, type ImportedDesign } from "./convert/document";
import type { AssetSink } from "./convert/assets";
import { imageToDocument } from "./image";
import type { SceneGraph } from "../render/scene";

export { sceneGraphToDocument, imageToDocument };
export type { ImportedDesign, AssetSink };
export type { ImportReport } from "./convert/report";

export type ImportFormat = "fig" | "pen" | "svg" | "image";

export function importFormatOf(fileName: string): ImportFormat | null {
  const dot = fileName.lastIndexOf(".");
  if (dot < 0) return null;
  const ext = fileName.slice(dot + 1).toLowerCase();
  if (ext === "fig" || ext === "pen" || ext === "svg") return ext;
  if (["png", "jpg", "jpeg", "gif", "webp", "avif"].includes(ext)) return "image";
  return null;
}

/** The design-file readers are not part of this build; their formats say so by name. */
export class ImportUnavailableError extends Error {}

/** The most of an outside file a reader takes. */
export const MAX_IMPORT_BYTES = OUTSIDE_FILE_LIMITS.readBytes;

export const tooLarge = tooLargeSentence;

export async function readSceneGraph(bytes: Uint8Array, format: "fig" | "pen", name = format === "fig" ? "a .fig file" : "a .pen file"): Promise<SceneGraph> {
  if (format === "fig") {
    const { readFigScene } = await import("../interop/fig/read-scene");
    return readFigScene(bytes, { name });
  }
  if (format === "pen") {
    if (bytes.length > MAX_IMPORT_BYTES) throw new Error(tooLarge(name));
    const { readPenFile, settleTextSizes } = await import("../interop/pen");
    const scene = readPenFile(new TextDecoder().decode(bytes), name);
    settleTextSizes(scene);
    return scene;
  }
  throw new ImportUnavailableError(`Importing ${name} is not available yet.`);
}

export async function importDesign(bytes: Uint8Array, format: ImportFormat, sink: AssetSink, options: { title?: string; engine?: ClassEngine; name?: string } = {}): Promise<ImportedDesign> {
  if (format === "image") return imageToDocument(bytes, sink, { title: options.title });
  const name = options.name ?? options.title ?? `a .${format} file`;
  if (format === "svg") {
    if (bytes.length > MAX_IMPORT_BYTES) throw new Error(tooLarge(name));
    const { svgToDocument } = await import("../interop/svg-read/document");
    return svgToDocument(new TextDecoder().decode(bytes), sink, { title: options.title });
  }
  const scene = await readSceneGraph(bytes, format, name);
  return sceneGraphToDocument(scene, { sink, title: options.title, source: format, engine: options.engine });
}

/** What a capture brings along: the bytes of its images and font files by address. */
export interface WebCapture {
  capture: Capture;
  images?: Record<string, CaptureResource>;
  fonts?: Record<string, Uint8Array>;
}

function fontMime(bytes: Uint8Array): string {
  const magic = String.fromCharCode(...bytes.subarray(0, 4));
  return magic === "wOF2" ? "font/woff2" : magic === "wOFF" ? "font/woff" : magic === "OTTO" ? "font/otf" : "font/ttf";
}

export async function webCaptureToDocument(
  result: WebCapture,
  sink: AssetSink,
  options: { name?: string; systemFontFamily?: string; isFamilyAvailable?: (family: string) => boolean; engine?: ClassEngine } = {},
): Promise<ImportedDesign> {
  const { capture } = result;
  const files = capturedFontFaces(capture).faces.filter((f) => result.fonts?.[f.url]);
  const available = (family: string) => files.some((f) => f.family.toLowerCase() === family.toLowerCase()) || Boolean(options.isFamilyAvailable?.(family));
  const { graph, fontSmoothing } = await captureToScene(capture, result.images ?? {}, { name: options.name, systemFontFamily: options.systemFontFamily ?? "Inter", isFamilyAvailable: available });
  graph.documentColorSpace = "srgb";
  let host = "";
  try {
    host = new URL(capture.url).host;
  } catch {
    // An address that does not parse names nothing.
  }
  const title = options.name || capture.title || host || "Web page";
  const fontFile = async (family: string, weight: number, italic: boolean) => {
    const same = files.filter((f) => f.family.toLowerCase() === family.toLowerCase());
    const pick = same.find((f) => f.italic === italic && f.weight[0] <= weight && weight <= f.weight[1]) ?? same.find((f) => f.italic === italic) ?? same[0];
    const bytes = pick ? result.fonts?.[pick.url] : undefined;
    return bytes ? { bytes, mimeType: fontMime(bytes) } : null;
  };
  const imported = await sceneGraphToDocument(graph, { sink, title, engine: options.engine, fontFile, fontSmoothing });
  for (const limit of capture.limits ?? []) imported.report.lossy.push({ layer: title, what: limit });
  return imported;
}

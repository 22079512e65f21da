// Captured frames as design files: the captures become one render scene, one page per page name,
// and the scene goes to the writer of the format asked for.

import type { DesignDocument } from "../document/model";
import { frameFileName } from "../render/export/tables";
import { createScene, getPages, type SceneGraph, type SceneNode } from "../render/scene";
import { captureToScene } from "./capture-scene";
import { CAPTURE_EXPORT_MIME, type CaptureExportFormat, type ScreenCapture } from "./frame-capture";
import { frameSVG } from "./design-svg";

export const FRAME_EXPORT_TEXTS = {
  noScreens: "Choose at least one screen to export.",
} as const;

/** A file a design-file writer made; SVG files carry the route of their frame. */
export interface ExportedFile {
  path: string;
  mimeType: string;
  bytes: Uint8Array;
  route?: string;
}

export interface ScreenExportOptions {
  /** The design the captures come from: a frame drawn as SVG in it is written from its own markup. */
  doc?: DesignDocument;
  optimise?: boolean;
}

/** The captures as one scene: a page per page name (the first takes over the scene's own), each frame at its place. */
export async function capturesToSceneGraph(captures: readonly ScreenCapture[]): Promise<{ graph: SceneGraph; frames: SceneNode[] }> {
  const graph = createScene();
  const pages = new Map<string, SceneNode>();
  const frames: SceneNode[] = [];
  for (const screen of captures) {
    let page = pages.get(screen.page);
    if (!page) {
      if (pages.size === 0) {
        page = getPages(graph)[0] ?? graph.addPage(screen.page);
        page.name = screen.page;
      } else page = graph.addPage(screen.page);
      pages.set(screen.page, page);
    }
    const { frame } = await captureToScene(screen.capture, screen.images, { name: screen.name, transparent: true, svgVectors: true, into: { graph, parentId: page.id, x: screen.x, y: screen.y } });
    frames.push(frame);
  }
  return { graph, frames };
}

/** The files of the captured frames in the format: one SVG per frame, or one design file named after the base name. */
export async function exportScreens(captures: readonly ScreenCapture[], format: CaptureExportFormat, baseName: string, options: ScreenExportOptions = {}): Promise<ExportedFile[]> {
  if (captures.length === 0) throw new Error(FRAME_EXPORT_TEXTS.noScreens);
  const { graph, frames } = await capturesToSceneGraph(captures);
  if (format === "fig") {
    const { exportFigFile } = await import("./fig/write");
    return [{ path: `${baseName}.fig`, mimeType: CAPTURE_EXPORT_MIME.fig, bytes: await exportFigFile(graph) }];
  }
  if (format === "pen") {
    const { serializePenFile } = await import("./pen/write");
    return [{ path: `${baseName}.pen`, mimeType: CAPTURE_EXPORT_MIME.pen, bytes: new TextEncoder().encode(serializePenFile(graph)) }];
  }
  const { renderNodesToSVG } = await import("../render/svg/writer");
  const files: ExportedFile[] = [];
  captures.forEach((screen, i) => {
    const frame = frames[i];
    const own = options.doc ? frameSVG(options.doc, screen.route, { optimise: options.optimise }) : null;
    const text = own ?? renderNodesToSVG(graph, frame.parentId, [frame.id]);
    if (text === null) return;
    files.push({ path: frameFileName(screen, 1, "svg"), mimeType: CAPTURE_EXPORT_MIME.svg, bytes: new TextEncoder().encode(text), route: screen.route });
  });
  return files;
}
